#!/usr/bin/env bash
# Times the engine's DCT, JPX and JBIG2 decoding (image_filters_bench) against the command-line
# decoders of the same libraries (djpeg, opj_decompress, jbig2dec) on the same files, and prints
# the ratios (target: at most 1.2). A tool's time is its run on the file less its run on an
# empty job (start-up and library loading), so that the tiny JBIG2 pages compare fairly. The
# tools write their pixels to a file and the engine into a memory stream that it reuses: both
# deliver the decoded image, and neither pays for faulting in fresh pages.
# Needs ghostscript, libjpeg-turbo-progs, libopenjp2-tools, jbig2dec and python3.
# Usage: bench/image_filters_compare.sh <build dir configured with -DTQ_BUILD_BENCH=ON> [repetitions]
set -euo pipefail
build=${1:?build directory}
reps=${2:-20}
bench="$build/bench/image_filters_bench"
[ -x "$bench" ] || { echo "no $bench: build the image_filters_bench target" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
fixtures="$here/../../shared/fixtures/jbig2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# An A4 page at 150 dpi with shadings and text: the photo for the JPEG and JPEG 2000 codecs.
cat > "$work/photo.ps" <<'PS'
%!PS
<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 595 842] /Extend [true true]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [0.9 0.2 0.1] /C1 [0.1 0.4 0.9] /N 1.3 >> >> shfill
0 1 40 { dup 14 mul 30 add exch 7 mul 100 add 40 exch 0 360 arc 0.2 0.8 0.3 setrgbcolor stroke } for
/Times-Roman findfont 14 scalefont setfont
800 -20 40 { 300 exch moveto (Shaded photo stand-in with text 0123456789) show } for
showpage
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r150 -sPAPERSIZE=a4 -sOutputFile="$work/photo.ppm" "$work/photo.ps"
cjpeg -quality 85 -outfile "$work/photo.jpg" "$work/photo.ppm"
cjpeg -quality 85 -progressive -outfile "$work/photo-progressive.jpg" "$work/photo.ppm"
opj_compress -i "$work/photo.ppm" -o "$work/photo.jp2" -r 20 >/dev/null

# The JBIG2 image streams of the shared fixtures (raw, with a direct /Length) and their globals.
python3 - "$fixtures" "$work" <<'PY'
import os, re, sys
src, dst = sys.argv[1], sys.argv[2]
def stream(pdf, num):
    at = pdf.find(b"\n%d 0 obj" % num)
    length = int(re.search(rb"/Length (\d+)", pdf[at:]).group(1))
    start = pdf.find(b"stream", at) + 6
    start += pdf[start:start + 2].find(b"\n") + 1
    return pdf[start:start + length]
for name in sorted(os.listdir(src)):
    pdf = open(os.path.join(src, name), "rb").read()
    filt = pdf.find(b"/JBIG2Decode")
    obj = int(pdf[pdf.rfind(b"\n", 0, pdf.rfind(b" 0 obj", 0, filt)) + 1:].split()[0])
    kind = name[len("bitmap-"):-len(".pdf")]
    open(os.path.join(dst, kind + ".jb2"), "wb").write(stream(pdf, obj))
    g = re.search(rb"/JBIG2Globals (\d+) 0 R", pdf[filt:pdf.find(b"stream", filt)])
    open(os.path.join(dst, kind + ".globals.jb2"), "wb").write(stream(pdf, int(g.group(1))) if g else b"")
PY

# Milliseconds per run of a command, the best of several rounds of $reps runs.
time_cmd() {
  python3 - "$reps" "$@" <<'PY'
import subprocess, sys, time
reps, cmd = int(sys.argv[1]), sys.argv[2:]
best = None
for _ in range(3):
    t = time.perf_counter()
    for _ in range(reps):
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ms = (time.perf_counter() - t) * 1000 / reps
    best = ms if best is None else min(best, ms)
print(best)
PY
}

TQ_BENCH_IMAGES="$work" "$bench" --benchmark_format=json >"$work/bench.json" 2>/dev/null

rows=()
peer() { # name, command for the file, command for the empty job
  local name=$1 full=$2 empty=$3
  local a b
  a=$(time_cmd $full)
  b=$(time_cmd $empty)
  rows+=("$name $a $b")
}
peer DctDecodeBaseline "djpeg -pnm -outfile $work/out.pnm $work/photo.jpg" "djpeg -version"
peer DctDecodeProgressive "djpeg -pnm -outfile $work/out.pnm $work/photo-progressive.jpg" "djpeg -version"
peer JpxDecode "opj_decompress -i $work/photo.jp2 -o $work/out.raw" "opj_decompress -h"
i=0
for kind in composite-and-xnor-text halftone mmr p32-eof refine symbol; do
  if [ -s "$work/$kind.globals.jb2" ]; then
    files="$work/$kind.globals.jb2 $work/$kind.jb2"
  else
    files="$work/$kind.jb2"
  fi
  peer "Jbig2Decode/$i" "jbig2dec -q -e -t pbm -o $work/out.pbm $files" "jbig2dec --version"
  i=$((i + 1))
done

printf '%s\n' "${rows[@]}" | python3 -c "
import json, sys
bench = {b['name']: b for b in json.load(open('$work/bench.json'))['benchmarks']}
scale = {'ms': 1.0, 'us': 1e-3, 'ns': 1e-6}
print(f\"{'benchmark':28} {'engine ms':>10} {'tool ms':>10} {'ratio':>6}\")
for line in sys.stdin:
    name, full, empty = line.split()
    b = bench.get(name)
    if not b or b.get('error_occurred'):
        print(f'{name:28} not measured'); continue
    ours = b['real_time'] * scale[b['time_unit']]
    tool = max(float(full) - float(empty), 1e-3)
    ratio = ours / tool
    print(f\"{name:28} {ours:10.3f} {tool:10.3f} {ratio:6.2f}{'' if ratio <= 1.2 else '  (above 1.2)'}\")
"
