#!/usr/bin/env bash
# Figure outline hit tests beside Cairo on the same path and points (figure_hit_test_bench): 10^6
# FigureNearPoint calls with a tolerance of 3 beside cairo_in_stroke of a round stroke 6 wide,
# three repetitions of each. Prints the median and the lowest and highest run of each side, the
# hit counts (they differ by the points on the edge of the tolerance) and the ratio ours / Cairo
# (target 1.0 or below). Each repetition takes minutes on Cairo's side.
# usage: figure_hit_test_compare.sh FIGURE_HIT_TEST_BENCH   (a release build with TQ_BUILD_BENCH=ON)
set -euo pipefail
bench="$(realpath "${1:?usage: figure_hit_test_compare.sh FIGURE_HIT_TEST_BENCH}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=false --benchmark_format=csv \
  >"$work/runs.csv" 2>/dev/null
python3 - "$work/runs.csv" <<'PY'
import csv, os, statistics, sys
times, hits = {}, {}
lines = [l for l in open(sys.argv[1]) if l.startswith(("name", '"'))]
for row in csv.DictReader(lines):
    name = row["name"]
    if name.endswith(("_mean", "_median", "_stddev", "_cv")):
        continue
    name = name.split("/iterations:")[0]
    times.setdefault(name, []).append(float(row["real_time"]))
    if row.get("hits"):
        hits[name] = int(float(row["hits"]))
print("load average %.1f %.1f %.1f; median ms (lowest-highest) of 3 runs" % os.getloadavg())
for name in ("BM_FigureNearPoint", "BM_CairoInStroke"):
    t = times[name]
    print("%-20s %9.0f (%.0f-%.0f)  hits %d" % (name, statistics.median(t), min(t), max(t), hits.get(name, 0)))
ratio = statistics.median(times["BM_FigureNearPoint"]) / statistics.median(times["BM_CairoInStroke"])
print("FigureNearPoint / cairo_in_stroke %.3f (target <= 1.0)" % ratio)
PY
