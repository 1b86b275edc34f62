#!/usr/bin/env bash
# Times Group 4 decoding of one 300 dpi text page by libtiff (`tiffcp -c none`) and by the
# engine's fax filter (filters_bench, CcittG4Decode) on the same data, and prints the ratio.
# Needs ghostscript, libtiff-tools and python3.
# Usage: bench/ccitt_peer_compare.sh <build dir configured with -DTQ_BUILD_BENCH=ON> [repetitions]
set -euo pipefail
build=${1:?build directory}
reps=${2:-50}
bench="$build/bench/filters_bench"
[ -x "$bench" ] || { echo "no $bench: build the filters_bench target" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A page of text lines in several sizes, rendered to one Group 4 strip.
cat > "$work/page.ps" <<'PS'
%!PS
/Times-Roman findfont 11 scalefont setfont
760 -13 40 { 40 exch moveto
  (The quick brown fox jumps over the lazy dog; 0123456789 PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS.) show
} for
/Helvetica-Bold findfont 30 scalefont setfont 60 790 moveto (Quarterly report) show
showpage
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -sPAPERSIZE=a4 -sOutputFile="$work/gs.tif" "$work/page.ps"
tiffcp -c g4 -r 100000 "$work/gs.tif" "$work/page.tif"
columns=$(python3 - "$work/page.tif" "$work/page.g4" <<'PY'
import struct, sys
blob = open(sys.argv[1], "rb").read()
e = "<" if blob[:2] == b"II" else ">"
(ifd,) = struct.unpack(e + "I", blob[4:8])
(count,) = struct.unpack(e + "H", blob[ifd:ifd + 2])
tags = {}
for i in range(count):
    tag, kind, n, raw = struct.unpack(e + "HHI4s", blob[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
    tags[tag] = struct.unpack(e + ("H" if kind == 3 else "I"), raw[:2] if kind == 3 else raw)[0]
open(sys.argv[2], "wb").write(blob[tags[273]:tags[273] + tags[279]])
print(tags[256])
PY
)

# tiffcp's time less that of copying the uncompressed page (process start, file reading and
# writing), so that what remains is libtiff's decoding.
time_copy() {
  local start end
  start=$(date +%s%N)
  for _ in $(seq "$reps"); do tiffcp -c none "$1" "$work/out.tif"; done
  end=$(date +%s%N)
  python3 -c "print(($end - $start) / 1e6 / $reps)"
}
tiffcp -c none "$work/page.tif" "$work/plain.tif"
decode_ms=$(time_copy "$work/page.tif")
copy_ms=$(time_copy "$work/plain.tif")
peer_ms=$(python3 -c "print(max($decode_ms - $copy_ms, 0.001))")

ours_ms=$(TQ_BENCH_G4="$work/page.g4" TQ_BENCH_G4_COLUMNS="$columns" "$bench" \
  --benchmark_filter='^CcittG4Decode$' --benchmark_format=json 2>/dev/null |
  python3 -c "import json,sys; b=json.load(sys.stdin)['benchmarks'][0]; print(b['real_time'])")

python3 - "$peer_ms" "$ours_ms" "$columns" "$(stat -c %s "$work/page.g4")" <<'PY'
import sys
peer, ours, columns, size = float(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4]
print(f"page: {columns} columns, {size} bytes of Group 4 data")
print(f"libtiff (tiffcp -c none less a plain copy): {peer:.2f} ms per page")
print(f"engine fax filter:                          {ours:.2f} ms per page")
print(f"engine / libtiff: {ours / peer:.2f} (target: at most 1.5)")
PY
