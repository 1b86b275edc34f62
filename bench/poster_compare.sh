#!/usr/bin/env bash
# Posters of 20 pages side by side with mutool, in one run: each page of the same 20-page file on
# 2 x 2 tiles, `mutool poster -x 2 -y 2` against poster_bench (the public layout classes, then the
# tiles written as PDF) and against `orvane layout-doc make --public` followed by `orvane to-pdf`
# (target: ours at most 1.0x). A missing peer fails.
# Usage: bench/poster_compare.sh [build dir, default build-rel] [repetitions, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-5}
for tool in mutool /usr/bin/python3 bc; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake --build "$build" --target poster_bench orvane >/dev/null
work=$(mktemp -d /tmp/poster-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
# The benchmark's pages: large text, a filled square and a line on A4.
/usr/bin/python3 - "$work/pages.pdf" <<'PY'
import sys
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"", b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
kids = []
for p in range(20):
    page = 4 + 2 * p
    kids.append(b"%d 0 R" % page)
    text = b"BT /F1 96 Tf 72 400 Td (Page %d) Tj ET 0 0 1 rg 72 72 200 200 re f 0 g 300 600 m 500 800 l S" % (p + 1)
    objs.append(b"<< /Type /Page /Parent 2 0 R /Contents %d 0 R /Resources << /Font << /F1 3 0 R >> >> >>" % (page + 1))
    objs.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text))
objs[1] = b"<< /Type /Pages /Kids [%s] /Count 20 /MediaBox [0 0 595.3 841.9] >>" % b" ".join(kids)
out = bytearray(b"%PDF-1.7\n"); offs = []
for i, o in enumerate(objs):
    offs.append(len(out)); out += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
x = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1) + b"".join(b"%010d 00000 n \n" % o for o in offs)
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, x)
open(sys.argv[1], "wb").write(out)
PY
# The fastest of `reps` runs, in milliseconds.
best_ms() {
  local best="" start end ms
  for _ in $(seq "$reps"); do
    start=$(date +%s%N); "$@" >/dev/null 2>&1; end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}
cli() {
  local args=(--provider poster --page-set 9,1 --set SSz=595.3,841.9 --set SMg=0,0,0,0 --set GZW=0 --set CLW=0
              --set Sz=1190.6,1683.8)
  for p in $(seq 2 20); do
    args+=(--then poster --page-set "9,$p" --set SSz=595.3,841.9 --set SMg=0,0,0,0 --set GZW=0 --set CLW=0
           --set Sz=1190.6,1683.8)
  done
  "$build/samples/orvane" layout-doc make "$work/pages.pdf" "${args[@]}" --public -o "$work/poster.lpk" &&
    "$build/samples/orvane" to-pdf "$work/poster.lpk" -o "$work/ours.pdf"
}
peer=$(best_ms mutool poster -x 2 -y 2 "$work/pages.pdf" "$work/peer.pdf")
ours_cli=$(best_ms cli)
tiles=$(mutool info "$work/ours.pdf" 2>/dev/null | sed -n 's/^Pages: //p')
peer_tiles=$(mutool info "$work/peer.pdf" 2>/dev/null | sed -n 's/^Pages: //p')
"$build/bench/poster_bench" --benchmark_repetitions="$reps" --benchmark_format=json >"$work/bench.json"
ours_bench=$(/usr/bin/python3 -c "import json,sys; b=json.load(open(sys.argv[1]))['benchmarks']; print(round(min(x['real_time'] for x in b if x.get('run_type')=='iteration')))" "$work/bench.json")
echo "tiles: ours $tiles, mutool $peer_tiles"
echo "mutool poster -x 2 -y 2: ${peer} ms"
echo "poster_bench (public classes to PDF, in process): ${ours_bench} ms, ratio $(echo "scale=2; $ours_bench / $peer" | bc)x"
echo "orvane layout-doc make --public + to-pdf: ${ours_cli} ms, ratio $(echo "scale=2; $ours_cli / $peer" | bc)x"
