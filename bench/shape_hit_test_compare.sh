#!/usr/bin/env bash
# The shape hit tests beside Cairo on the same outlines and points (shape_hit_test_bench, median
# of 5): per kind (0 to 2 the rounded rectangle, the ellipse and the curve, then the codes of the
# arrows, callouts, balloons and decorative figures) and the total over those codes. The ratio is
# ours / Cairo (target 1.0 or below); the hit counts of both are printed beside it (they differ
# by the points near an edge, which the shapes widen by the tolerance). Timings on a shared
# machine are noisy.
# usage: shape_hit_test_compare.sh SHAPE_HIT_TEST_BENCH
set -euo pipefail
bench="$(realpath "${1:?usage: shape_hit_test_compare.sh SHAPE_HIT_TEST_BENCH}")"
work="$(mktemp -d -p /dev/shm shape-hit.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=false --benchmark_format=csv \
  >"$work/runs.csv" 2>/dev/null
python3 - "$work/runs.csv" <<'PY'
import csv, statistics, sys
times, hits = {}, {}
lines = [l for l in open(sys.argv[1]) if l.startswith(("name", '"'))]
for row in csv.DictReader(lines):
    name = row["name"]
    if name.endswith(("_mean", "_median", "_stddev", "_cv")):
        continue
    name = name.split("/iterations:")[0].split("/repeats:")[0]
    times.setdefault(name, []).append(float(row["real_time"]))
    if row.get("hits"):
        hits[name] = int(float(row["hits"]))
def median(name):
    return statistics.median(times[name]) if name in times else None
kinds = sorted({int(n.split("/")[1]) for n in times if n.startswith("BM_ShapeHitTest/")})
print("%-10s %9s %9s %6s %9s %9s" % ("kind", "ours-ms", "cairo-ms", "ratio", "ours-hit", "cairo-hit"))
worst = []
def line(label, ours, peer):
    a, b = median(ours), median(peer)
    if a is None or b is None:
        return
    print("%-10s %9.2f %9.2f %6.2f %9d %9d" % (label, a, b, a / b, hits.get(ours, 0), hits.get(peer, 0)))
    return a / b
for kind in kinds:
    ratio = line(str(kind), "BM_ShapeHitTest/%d" % kind, "BM_CairoHitTest/%d" % kind)
    if ratio is not None and kind >= 50:
        worst.append((ratio, kind))
line("families", "BM_ShapeHitTestFamilies", "BM_CairoHitTestFamilies")
over = sorted(w for w in worst if w[0] > 1.0)
print("family codes above 1.0: %s" % (", ".join("%d (%.2f)" % (k, r) for r, k in reversed(over)) or "none"))
PY
