#!/usr/bin/env bash
# Parsing and styling a 10 MB HTML page with 2,000 rules side by side with its peers, in one run:
# xmllint --html --noout on the page plus tinycss2 on its stylesheet (target: ours at most 1.0x
# their sum), then html_style_bench on the same file. A missing peer fails.
# Usage: bench/html_style_compare.sh [build dir, default build-rel]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
for tool in xmllint python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
/usr/bin/python3 -c "import tinycss2" || { echo "missing peer: python3-tinycss2" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target html_style_bench >/dev/null
work="$build/html-style-files"
mkdir -p "$work"
python3 - "$work/page.html" "$work/page.css" <<'PY'
import sys
rules = []
for i in range(2000):
    rules.append(f".c{i} p, div.c{i} > span, #e{i} {{margin: 1em 2px; color: #{100 + i % 900}; "
                 "font: italic bold 12px/1.5 Georgia, serif}")
css = "\n".join(rules)
body, i = [], 0
size = 0
while size < 10 << 20:
    line = (f'<div class="c{i % 2000} box"><p id="e{i % 2000}">Paragraph <b>number</b> {i}</p>'
            '<span style="padding: 2pt">and a span</span></div>\n')
    body.append(line)
    size += len(line)
    i += 1
open(sys.argv[1], "w").write("<!DOCTYPE html><html><head><style>\n" + css + "\n</style></head><body>\n" +
                             "".join(body) + "</body></html>\n")
open(sys.argv[2], "w").write(css)
PY
now() { date +%s.%N; }
t0=$(now)
xmllint --html --noout "$work/page.html" 2>/dev/null || true
/usr/bin/python3 -c "import sys, tinycss2; tinycss2.parse_stylesheet(open(sys.argv[1]).read())" "$work/page.css"
t1=$(now)
TQ_BENCH_HTML="$work/page.html" "$build/bench/html_style_bench" --benchmark_format=json >"$work/bench.json"
ours=$(python3 -c "import json,sys; b=json.load(open(sys.argv[1]))['benchmarks'][0]; print(b['real_time']/1000)" "$work/bench.json")
python3 - "$t0" "$t1" "$ours" <<'PY'
import sys
t0, t1, ours = map(float, sys.argv[1:])
peers = t1 - t0
print(f"xmllint --html + tinycss2: {peers:.3f} s; parse and style: {ours:.3f} s; ratio {ours / peers:.2f} (target <= 1.0)")
PY
