#!/usr/bin/env bash
# Re-encoding the Flate streams of a 100 MB file side by side with qpdf, in one run:
# `qpdf --recompress-flate --compression-level=6 IN OUT` and `orvane shrink IN OUT --streams 0x10`
# (target: ours at most 1.0x), then shrink_bench in process. A missing peer fails.
# Usage: bench/shrink_compare.sh [build dir, default build-rel] [repetitions, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-3}
for tool in qpdf python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target shrink_bench orvane >/dev/null
work="$build/shrink-files"
rm -rf "$work" && mkdir -p "$work"
# 3,000 pages, each with a content stream of text stored at deflate level 1: about 100 MB.
python3 - "$work/in.pdf" <<'PY'
import sys, zlib
pages = 3000
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b""]
kids = []
for p in range(pages):
    page = 3 + 2 * p
    kids.append(b"%d 0 R" % page)
    lines = []
    size = 0
    line = 0
    while size < 256 * 1024:
        text = b"BT /F1 10 Tf 40 %d Td (Page %d line %d) Tj ET\n" % (700 - line % 60, p, line * 7919 % 10007)
        lines.append(text)
        size += len(text)
        line += 1
    data = zlib.compress(b"".join(lines), 1)
    objs.append(b"<< /Type /Page /Parent 2 0 R /Contents %d 0 R >>" % (page + 1))
    objs.append(b"<< /Filter /FlateDecode /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")
objs[1] = b"<< /Type /Pages /Kids [%s] /Count %d /MediaBox [0 0 612 792] >>" % (b" ".join(kids), pages)
out = bytearray(b"%PDF-1.7\n"); offs = []
for i, o in enumerate(objs):
    offs.append(len(out)); out += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
x = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1) + b"".join(b"%010d 00000 n \n" % o for o in offs)
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, x)
open(sys.argv[1], "wb").write(out)
PY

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
size=$(( $(stat -c %s "$work/in.pdf") / 1000000 ))
peer=$(run_ms qpdf --recompress-flate --compression-level=6 "$work/in.pdf" "$work/qpdf.pdf")
ours=$(run_ms "$build/samples/orvane" shrink "$work/in.pdf" "$work/ours.pdf" --streams 0x10)
echo "recompress ${size} MB: qpdf ${peer} ms, orvane ${ours} ms (target: orvane <= 1.0x qpdf)"
"$build/bench/shrink_bench"
