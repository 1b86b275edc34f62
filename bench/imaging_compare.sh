#!/usr/bin/env bash
# Sets the imaging library (imaging_bench) beside the usual tools on a 4000 x 3000 photo: decoding a
# quality-90 JPEG against `djpeg -outfile /dev/null`, a PNG against `pngtopnm`, a Deflate TIFF against
# `tifftopnm`; encoding PNG against `pnmtopng` (and the file sizes), JPEG at quality 90 against
# `cjpeg -quality 90`; reducing one megapixel to 256 dithered colours against ImageMagick on one
# thread; and the peak memory of one PNG decode against the bitmap's size. Prints one line a task
# with the ratio and its target. Timings on a shared machine are noisy: take the best of several.
# Needs imagemagick, netpbm, libjpeg-turbo-progs, libtiff-tools, python3 and /usr/bin/time.
# Decodes run under the default cache budget, under which the decoded photo stays in memory, with
# the budget raised, and (JPEG and PNG) with the budget at its least, under which a bitmap past 8 MB
# keeps its pixels in a temporary file. A JPEG turned into a BMP file is set beside `djpeg -bmp`.
# Usage: bench/imaging_compare.sh <build dir configured with -DTQ_BUILD_BENCH=ON> [repetitions]
set -euo pipefail
build=${1:?build directory}
reps=${2:-5}
bench="$build/bench/imaging_bench"
[ -x "$bench" ] || { echo "no $bench: build the imaging_bench target" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MAGICK_THREAD_LIMIT=1 TQ_IMAGING_DIR="$work"

# A photo-like image: smooth gradients with noise.
convert -size 4000x3000 gradient:orange-navy -attenuate 0.4 +noise Gaussian -depth 8 "rgb:$work/photo.rgb"
convert -size 4000x3000 -depth 8 "rgb:$work/photo.rgb" "$work/photo.ppm"
cjpeg -quality 90 -outfile "$work/photo.jpg" "$work/photo.ppm"
pnmtopng "$work/photo.ppm" > "$work/photo.png"
convert "$work/photo.ppm" -compress Zip "$work/photo.tif"
convert -size 1000x1000 -depth 8 "rgb:$work/photo.rgb[1000x1000+0+0]" "$work/mega.ppm"

best() { # the fastest of $reps runs of the command, in seconds
  python3 - "$reps" "$@" <<'PY'
import subprocess, sys, time
reps, cmd = int(sys.argv[1]), sys.argv[2:]
times = []
for _ in range(reps):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    times.append(time.perf_counter() - start)
print(min(times))
PY
}
peer() { best sh -c "$1"; }

"$bench" --benchmark_repetitions="$reps" --benchmark_format=json > "$work/ours.json" 2>/dev/null || true
ours() { # the fastest of our repetitions of benchmark $1 in seconds, or its counter $2 ("nan" when skipped)
  python3 - "$work/ours.json" "$1" "${2:-}" <<'PY'
import json, sys
runs = [r for r in json.load(open(sys.argv[1]))["benchmarks"]
        if r.get("run_name", r["name"]) == sys.argv[2] and r.get("run_type") != "aggregate" and not r.get("error_occurred")]
if not runs: print("nan")
elif sys.argv[3]: print(runs[0][sys.argv[3]])
else: print(min(r["real_time"] for r in runs) / 1000)
PY
}

djpeg_t=$(peer "djpeg -outfile /dev/null '$work/photo.jpg'")
djpeg_bmp_t=$(peer "djpeg -bmp -outfile /dev/null '$work/photo.jpg'")
pngtopnm_t=$(peer "pngtopnm '$work/photo.png' > /dev/null")
tifftopnm_t=$(peer "tifftopnm '$work/photo.tif' > /dev/null")
pnmtopng_t=$(peer "pnmtopng '$work/photo.ppm' > '$work/peer.png'")
cjpeg_t=$(peer "cjpeg -quality 90 -outfile /dev/null '$work/photo.ppm'")
magick_q=$(peer "convert '$work/mega.ppm' -dither FloydSteinberg -colors 256 '$work/q.ppm'")
magick_copy=$(peer "convert '$work/mega.ppm' '$work/same.ppm'")
peer_png_size=$(stat -c %s "$work/peer.png")
our_png_size=$(ours BM_EncodePng bytes)

# Peak memory of one PNG decode (bitmap in memory, and in a temporary file): the decode run less a
# run that only reads the file into memory.
rss() { /usr/bin/time -f %M "$bench" --benchmark_filter="$1" --benchmark_min_time=0 --benchmark_repetitions=1 \
  >/dev/null 2>"$work/rss" || true; tail -1 "$work/rss"; }
decode_kb=$(rss '^BM_DecodePngInMemory$')
filed_kb=$(rss '^BM_DecodePngFiled$')
idle_kb=$(rss '^BM_ReadPngFile$')

python3 - "$(ours BM_DecodeJpeg90)" "$djpeg_t" "$(ours BM_DecodePng)" "$pngtopnm_t" \
  "$(ours BM_DecodeDeflateTiff)" "$tifftopnm_t" "$(ours BM_EncodePng)" "$pnmtopng_t" \
  "$(ours BM_EncodeJpeg90)" "$cjpeg_t" "$(ours BM_Quantize256)" "$magick_q" "$magick_copy" \
  "${our_png_size:-nan}" "$peer_png_size" "$decode_kb" "$idle_kb" \
  "$(ours BM_DecodeJpeg90InMemory)" "$(ours BM_DecodePngInMemory)" "$(ours BM_DecodeDeflateTiffInMemory)" \
  "$filed_kb" "$(ours BM_JpegToBmp)" "$djpeg_bmp_t" "$(ours BM_DecodeJpeg90Filed)" <<'PY'
import math, sys
v = [float(x) if x not in ("", "nan") else math.nan for x in sys.argv[1:]]
rows = [("decode JPEG q90", v[0], v[1], "djpeg", 1.1), ("decode PNG", v[2], v[3], "pngtopnm", 1.0),
        ("decode Deflate TIFF", v[4], v[5], "tifftopnm", 1.0), ("encode PNG", v[6], v[7], "pnmtopng", 1.0),
        ("encode JPEG q90", v[8], v[9], "cjpeg", 1.1)]
# The decodes again with the budget raised, and the JPEG with its bitmap in a temporary file.
rows[1:1] = [("decode JPEG q90, budget raised", v[17], v[1], "djpeg", 1.1),
             ("decode JPEG q90, bitmap in a temporary file", v[23], v[1], "djpeg", 2.5),
             ("JPEG to BMP", v[21], v[22], "djpeg -bmp", 1.2)]
rows[5:5] = [("decode PNG, budget raised", v[18], v[3], "pngtopnm", 1.0)]
rows[7:7] = [("decode Deflate TIFF, budget raised", v[19], v[5], "tifftopnm", 1.0)]
for name, ours, peer, tool, target in rows:
    print(f"{name}: ours {ours * 1000:.1f} ms, {tool} {peer * 1000:.1f} ms, ratio {ours / peer:.2f} (target <= {target})")
magick = max(v[11] - v[12], 1e-9)
print(f"quantize 1 Mpixel to 256 colours: ours {v[10] * 1000:.1f} ms, ImageMagick {magick * 1000:.1f} ms "
      f"({v[11] * 1000:.1f} - {v[12] * 1000:.1f}), ratio {v[10] / magick:.2f} (target <= 0.5)")
print(f"PNG size: ours {v[13]:.0f} bytes, pnmtopng {v[14]:.0f} bytes, ratio {v[13] / v[14]:.3f} (target <= 1.05)")
bitmap_mb = 4000 * 3000 * 3 / 2**20
extra = (v[15] - v[16]) / 1024 - bitmap_mb
print(f"PNG decode peak memory, bitmap in memory: {(v[15] - v[16]) / 1024:.1f} MB over reading the file, "
      f"bitmap {bitmap_mb:.1f} MB, extra {extra:.1f} MB (target <= 16)")
print(f"PNG decode peak memory, bitmap in a temporary file: {(v[20] - v[16]) / 1024:.1f} MB over reading the file")
PY
