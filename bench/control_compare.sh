#!/usr/bin/env bash
# The viewer control's first picture against the peers, side by side in one hyperfine run (median
# of 5): `orvane control` of page 1 of the rectangles fixture at 96 dpi in an 800 x 1000 view
# against `mutool draw -r 96` (target: ours at most 1.0x) and `pdftoppm -r 96` (at most 0.5x) of
# that page, each writing P6; then control_bench in process: a one-screen scroll redraw of the 200-page text file
# against its first picture (at most 0.3x, cached pages reused). A missing peer fails.
# Usage: bench/control_compare.sh [build dir, default build-rel]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
for tool in hyperfine mutool pdftoppm ps2pdf qpdf python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target control_bench orvane >/dev/null
work="$build/control-files"
rm -rf "$work" && mkdir -p "$work"
python3 tests/data/make_control_fixtures.py "$work" >/dev/null
pdf="$work/rects.pdf"
orvane="$build/samples/orvane"
json="$work/hyperfine.json"
hyperfine -N --runs 5 --warmup 1 --export-json "$json" \
  -n orvane "$orvane control $pdf --size 800x1000 --dpi 96 -o $work/control.ppm" \
  -n mutool "mutool draw -q -r 96 -o $work/mutool.ppm $pdf 1" \
  -n pdftoppm "pdftoppm -r 96 -f 1 -l 1 $pdf $work/pdftoppm" >/dev/null
status=0
python3 - "$json" <<'PY' || status=$?
import json, sys
runs = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
ours = runs["orvane"]
ok = True
for peer, limit in (("mutool", 1.0), ("pdftoppm", 0.5)):
    ratio = ours / runs[peer]
    ok &= ratio <= limit
    print("orvane control %.1f ms, %s %.1f ms: %.2fx (target <= %.1fx)" % (ours * 1e3, peer, runs[peer] * 1e3, ratio, limit))
sys.exit(0 if ok else 1)
PY
TQ_CONTROL_BENCH_FILE="$work/text200.pdf" "$build/bench/control_bench" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true
exit $status
