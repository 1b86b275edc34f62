#!/usr/bin/env bash
# Input through the viewer control against the peers, side by side in one run (medians of 5):
# - control_input_bench's pinch through 20 scales from 1 to 4 over page 1 of the rectangles fixture,
#   redrawn at each, against `mutool draw` of that page at the 20 matching resolutions (target: ours
#   at most 1.0x) and `pdftoppm` of it cropped to the 800 x 1000 view (at most 0.5x);
# - its 1,000-step pan of the 200-page text file, redrawn at each step, against `mutool draw` of
#   the pages each step shows (at most 0.3x);
# - input routing alone: the median per pointer event, printed beside them.
# The pan's peer writes its pages to /dev/null. A missing peer fails.
# Usage: bench/control_input_compare.sh [build dir, default build-rel]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
for tool in hyperfine mutool pdftoppm ps2pdf qpdf python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON >/dev/null
# The control reads its page from the resource packages.
cmake --build "$build" --target control_input_bench tq_resources >/dev/null
work="$build/control-input-files"
rm -rf "$work" && mkdir -p "$work"
python3 tests/data/make_control_fixtures.py "$work" >/dev/null
rects="$work/rects.pdf"
text="$work/text200.pdf"

# The 20 resolutions of the pinch, and the pages the pan shows: 20 DIPs a step from the top, an
# 800 x 1000 view over 612 x 792 point pages at 96 dpi with the viewer's gap between pages.
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
dpis = ["%.3f" % (96 * 4 ** (i / 19)) for i in range(20)]
open(work + "/dpis.txt", "w").write(" ".join(dpis) + "\n")
page, gap, view, step = 792 * 96 / 72, 10, 1000, 20
pages = []
for i in range(1, 1001):
    top = i * step
    first = int(top // (page + gap))
    last = int((top + view) // (page + gap))
    pages += [str(p + 1) for p in range(first, min(last, 199) + 1)]
open(work + "/pan_pages.txt", "w").write(",".join(pages) + "\n")
PY
read -r -a dpis <"$work/dpis.txt"
mutool_pinch="$work/mutool_pinch.sh"
pdftoppm_pinch="$work/pdftoppm_pinch.sh"
{
  echo "set -e"
  for dpi in "${dpis[@]}"; do echo "mutool draw -q -r $dpi -o $work/m.ppm $rects 1"; done
} >"$mutool_pinch"
{
  echo "set -e"
  for dpi in "${dpis[@]}"; do echo "pdftoppm -r $dpi -f 1 -l 1 -x 0 -y 0 -W 800 -H 1000 $rects $work/p"; done
} >"$pdftoppm_pinch"
json="$work/hyperfine.json"
hyperfine -N --runs 5 --warmup 1 --export-json "$json" \
  -n mutool-pinch "bash $mutool_pinch" \
  -n pdftoppm-pinch "bash $pdftoppm_pinch" \
  -n mutool-pan "mutool draw -q -r 96 -F ppm -o /dev/null $text $(cat "$work/pan_pages.txt")" >/dev/null
bench="$work/bench.json"
TQ_CONTROL_BENCH_PAGE="$rects" TQ_CONTROL_BENCH_FILE="$text" "$build/bench/control_input_bench" \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=json >"$bench"
python3 - "$json" "$bench" <<'PY'
import json, sys
peers = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
ours = {}
for b in json.load(open(sys.argv[2]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9}[b["time_unit"]]
        ours[b["run_name"].split("/")[0]] = b["real_time"] * scale
ok = True
for name, peer, limit in (("BM_PinchTwentyScales", "mutool-pinch", 1.0), ("BM_PinchTwentyScales", "pdftoppm-pinch", 0.5),
                          ("BM_PanThousandSteps", "mutool-pan", 0.3)):
    ratio = ours[name] / peers[peer]
    ok &= ratio <= limit
    print("%s %.1f ms, %s %.1f ms: %.2fx (target <= %.1fx)" % (name, ours[name] * 1e3, peer, peers[peer] * 1e3,
                                                              ratio, limit))
print("input routing: %.2f us per pointer event (median)" % (ours["BM_RoutePointerMove"] * 1e6))
sys.exit(0 if ok else 1)
PY
