#!/usr/bin/env bash
# A page of 2,000 shapes made, rebuilt, written, saved and drawn from its rich content at 150 dpi
# (shape_page_bench, median of 5), and a page of 20 shapes of each code of the other families,
# each beside `mutool draw -r 150` of the same saved page (hyperfine,
# median of 5, to PNM on tmpfs). The ratio is ours / peer (target 1.0 or below); the shares of
# making and saving alone are printed too. Timings on a shared machine are noisy.
# usage: shape_page_compare.sh SHAPE_PAGE_BENCH
set -euo pipefail
bench="$(realpath "${1:?usage: shape_page_compare.sh SHAPE_PAGE_BENCH}")"
work="$(mktemp -d -p /dev/shm shape-page.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work"' EXIT

TQ_BENCH_SHAPES_OUT="$work/shapes.pdf" TQ_BENCH_FAMILIES_OUT="$work/families.pdf" "$bench" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv >"$work/ours.csv" 2>/dev/null
qpdf --check "$work/shapes.pdf" >/dev/null
hyperfine -N -w 1 -r 5 --export-json "$work/peer.json" \
  "mutool draw -q -r 150 -o $work/page.ppm $work/shapes.pdf" >/dev/null 2>&1
qpdf --check "$work/families.pdf" >/dev/null
hyperfine -N -w 1 -r 5 --export-json "$work/families.json" \
  "mutool draw -q -r 150 -o $work/families.ppm $work/families.pdf" >/dev/null 2>&1
python3 - "$work/ours.csv" "$work/peer.json" "$work/families.json" <<'PY'
import csv, json, statistics, sys
rows = {r["name"]: float(r["real_time"]) for r in csv.DictReader(l for l in open(sys.argv[1]) if l.startswith(("name", '"')))}
whole = rows["BM_BuildSaveAndDrawShapePage_median"]
save = rows["BM_BuildAndSaveShapePage_median"]
peer = statistics.median(json.load(open(sys.argv[2]))["results"][0]["times"]) * 1000
print("%-44s %9s %9s %6s" % ("work", "ours-ms", "peer-ms", "ratio"))
print("%-44s %9.1f %9.1f %6.2f" % ("2,000 shapes: make, save, draw at 150 dpi", whole, peer, whole / peer))
print("%-44s %9.1f" % ("  of which make, rebuild and save", save))
families = rows["BM_BuildSaveAndDrawFamilyPage_median"]
peer2 = statistics.median(json.load(open(sys.argv[3]))["results"][0]["times"]) * 1000
print("%-44s %9.1f %9.1f %6.2f" % ("arrows, callouts, balloons: 20 of each code", families, peer2, families / peer2))
PY
