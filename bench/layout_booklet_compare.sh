#!/usr/bin/env bash
# A 200-sheet booklet of the layout script's 400-page source at 96 dpi, side by side in one run:
# pdftoppm -r 96 on the sheets the script composes from the placements `orvane layout-doc make`
# prints, and layout_booklet_bench drawing the same sheets through the layout viewable (target:
# ours at most 1.0x). A missing peer fails.
# Usage: bench/layout_booklet_compare.sh [build dir, default build-rel] [repetitions, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-3}
for tool in pdftoppm /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target layout_booklet_bench orvane >/dev/null
work="$build/layout-booklet"
rm -rf "$work" && mkdir -p "$work"
/usr/bin/python3 tests/layout/make_layout_fixtures.py sources "$work"
"$build/samples/orvane" layout-doc make "$work/pages400.pdf" --provider booklet --set Order=2 \
  -o "$work/booklet.lpk" >"$work/pages.jsonl"
/usr/bin/python3 - "$work/pages.jsonl" "$work/layout.json" <<'PY'
import json, sys
pages = [json.loads(line) for line in open(sys.argv[1])]
json.dump({"pages": [{"width": p["width"], "height": p["height"],
                      "placeholders": [{k: ph[k] for k in ("pg", "rc", "mx")} for ph in p["placeholders"]]}
                     for p in pages]}, open(sys.argv[2], "w"))
PY
/usr/bin/python3 tests/layout/make_layout_fixtures.py expect "$work/layout.json" "$work/pages400.pdf" "$work/expected.pdf"

run_ms() {
  local start end total=0
  for _ in $(seq "$reps"); do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    total=$(( total + end - start ))
  done
  echo $(( total / 1000000 / reps ))
}
# The peer writes its pages into memory where it can, so that the disk is not what is timed.
out=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
peer=$(run_ms pdftoppm -r 96 "$work/expected.pdf" "$out/poppler")
rm -rf "$out"
ours=$(TQ_LAYOUT_SOURCE="$work/pages400.pdf" "$build/bench/layout_booklet_bench" --benchmark_format=csv 2>/dev/null |
  awk -F, '/BM_BookletSheetsAt96Dpi/ {printf "%d", $3}')
echo "pdftoppm -r 96 (200 sheets): ${peer} ms; layout viewable: ${ours} ms; ratio $(/usr/bin/python3 -c "print(f'{$ours / max($peer, 1):.2f}')")x"
rm -rf "$work"
