#!/usr/bin/env bash
# Whole-document text and glyph quads against the peers, side by side in one run:
#   text 0x500   BM_DocumentText/1280 against `pdftotext -raw` and `mutool draw -F txt`
#   text 0x3500  BM_DocumentText/13568 against `pdftotext -raw`
#   quads        BM_AllGlyphQuads against `mutool trace` with its output discarded
# plus BM_LongLine (one line of 200,000 glyphs with 0x3500). The peers' times are the mean wall
# time over enough runs to fill half a second; ratios are engine / peer.
# usage: text_compare.sh TEXT_BENCH FILE...
set -euo pipefail
bench="${1:?usage: text_compare.sh TEXT_BENCH FILE...}"
shift
[ $# -gt 0 ] || { echo "usage: text_compare.sh TEXT_BENCH FILE..." >&2; exit 2; }

peer_ms() {
  python3 - "$@" <<'PY'
import subprocess, sys, time
runs, start = 0, time.perf_counter()
while True:
    subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    runs += 1
    elapsed = time.perf_counter() - start
    if elapsed >= 0.5 and runs >= 3:
        break
print("%.3f" % (elapsed * 1000 / runs))
PY
}

engine_ms() {
  TQ_BENCH_TEXT="$1" "$bench" --benchmark_filter="^$2\$" --benchmark_min_time=0.5 --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; print("%.3f" % json.load(sys.stdin)["benchmarks"][0]["real_time"])'
}

printf "%-40s %9s %9s %9s %6s %6s %9s %9s %6s %9s %9s %6s\n" file 0x500 pdftotext mutool r_pt r_mu 0x3500 pdftotext \
  r_pt quads trace r_tr
for f in "$@"; do
  e500="$(engine_ms "$f" BM_DocumentText/1280)"
  e3500="$(engine_ms "$f" BM_DocumentText/13568)"
  equads="$(engine_ms "$f" BM_AllGlyphQuads)"
  pt="$(peer_ms pdftotext -raw "$f" /dev/null)"
  mu="$(peer_ms mutool draw -q -F txt -o /dev/null "$f")"
  tr="$(peer_ms mutool trace "$f")"
  python3 -c 'import sys
n, e5, e35, eq, pt, mu, tr = sys.argv[1], *map(float, sys.argv[2:])
n = n if len(n) <= 40 else "..." + n[-37:]
print("%-40s %9.2f %9.2f %9.2f %6.2f %6.2f %9.2f %9.2f %6.2f %9.2f %9.2f %6.2f" % (n, e5, pt, mu, e5 / pt, e5 / mu, e35, pt, e35 / pt, eq, tr, eq / tr))' \
    "$f" "$e500" "$e3500" "$equads" "$pt" "$mu" "$tr"
done
"$bench" --benchmark_filter=BM_LongLine --benchmark_min_time=0.5 2>/dev/null | grep BM_LongLine
