#!/usr/bin/env bash
# Scrolling the 200-page text file page by page through the control's canvas, each picture
# finished, against the peers drawing the pages shown, side by side in one hyperfine run (median
# of 5): `orvane control --call` with one Canvas.SetScrollY line per page (each page's top, from
# Canvas.GetPageRect) in an 800 x 1000 view at 96 dpi, against `mutool draw -r 96` of pages 1-200
# (target: ours at most 1.0x). Then canvas_scroll_bench in process. A missing peer fails.
# Usage: bench/canvas_scroll_compare.sh [build dir, default build-rel]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
for tool in hyperfine mutool ps2pdf python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target canvas_scroll_bench orvane >/dev/null
work="$build/canvas-scroll-files"
rm -rf "$work" && mkdir -p "$work"
python3 tests/data/make_control_fixtures.py "$work" >/dev/null
pdf="$work/text200.pdf"
orvane="$build/samples/orvane"
# The pages' tops as the canvas lays them out, then one scroll line per page.
for page in $(seq 0 199); do echo "Canvas.GetPageRect $page"; done >"$work/rects.txt"
"$orvane" control "$pdf" --size 800x1000 --dpi 96 --call "$work/rects.txt" |
  python3 -c '
import json, sys
for line in sys.stdin:
    answer = json.loads(line)
    if answer.get("call") == "Canvas.GetPageRect":
        print("Canvas.SetScrollY %d" % int(answer["result"]["y"]))
' >"$work/scroll.txt"
[ "$(wc -l <"$work/scroll.txt")" -eq 200 ] || { echo "the page tops could not be read" >&2; exit 1; }
json="$work/hyperfine.json"
hyperfine -N --runs 5 --warmup 1 --export-json "$json" \
  -n orvane "$orvane control $pdf --size 800x1000 --dpi 96 --call $work/scroll.txt" \
  -n mutool "mutool draw -q -r 96 -o $work/mutool%d.ppm $pdf 1-200" >/dev/null
status=0
python3 - "$json" <<'PY' || status=$?
import json, sys
runs = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
ratio = runs["orvane"] / runs["mutool"]
print("orvane control scroll %.1f ms, mutool %.1f ms: %.2fx (target <= 1.0x)"
      % (runs["orvane"] * 1e3, runs["mutool"] * 1e3, ratio))
sys.exit(0 if ratio <= 1.0 else 1)
PY
TQ_CONTROL_BENCH_FILE="$pdf" "$build/bench/canvas_scroll_bench" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true
exit $status
