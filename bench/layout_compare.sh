#!/usr/bin/env bash
# Layout documents side by side with their peers, in one run: the 200-sheet booklet of a
# 400-page file drawn at 96 dpi by layout_bench beside `pdftoppm -r 96` of the same sheets composed
# by make_layout_fixtures.py; a 2,000-page package opened and loaded beside `unzip -p` of its parts
# with `xmllint --noout` of layout.xml (targets: ours at most 1.0x). A missing peer fails.
# Usage: bench/layout_compare.sh [build dir, default build-rel]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
for tool in pdftoppm unzip xmllint /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake --build "$build" --target layout_bench orvane >/dev/null
work=$(mktemp -d /tmp/layout-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 tests/layout/make_layout_fixtures.py sources "$work"
"$build/samples/orvane" layout-doc make "$work/pages400.pdf" --provider booklet -o "$work/booklet.lpk" >"$work/pages.jsonl"
/usr/bin/python3 - "$work/pages.jsonl" "$work/layout.json" <<'PY'
import json, sys
pages = [json.loads(line) for line in open(sys.argv[1])]
json.dump({"pages": pages}, open(sys.argv[2], "w"))
PY
/usr/bin/python3 tests/layout/make_layout_fixtures.py expect "$work/layout.json" "$work/pages400.pdf" "$work/expected.pdf"
seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); echo "$end - $start" | bc; }
peer_draw=$(seconds pdftoppm -r 96 "$work/expected.pdf" "$work/peer")
rm -f "$work"/peer*
TQ_LAYOUT_BENCH_PACKAGE="$work/big.lpk" "$build/bench/layout_bench" "$work/pages400.pdf" \
  --benchmark_format=json >"$work/bench.json"
ours_draw=$(/usr/bin/python3 -c "import json,sys; b=json.load(open(sys.argv[1]))['benchmarks']; print([x for x in b if 'Booklet' in x['name']][0]['real_time']/1000)" "$work/bench.json")
ours_open=$(/usr/bin/python3 -c "import json,sys; b=json.load(open(sys.argv[1]))['benchmarks']; print([x for x in b if 'Package' in x['name']][0]['real_time']/1000)" "$work/bench.json")
peer_open=$(seconds bash -c "unzip -p '$work/big.lpk' >/dev/null && unzip -p '$work/big.lpk' layout.xml >'$work/layout.xml' && xmllint --noout '$work/layout.xml'")
echo "load: $(cut -d' ' -f1 /proc/loadavg)"
echo "booklet 200 sheets at 96 dpi: ours ${ours_draw}s, pdftoppm ${peer_draw}s ($(echo "scale=2; $ours_draw / $peer_draw" | bc)x)"
echo "2,000-page package open and load: ours ${ours_open}s, unzip + xmllint ${peer_open}s ($(echo "scale=2; $ours_open / $peer_open" | bc)x)"
