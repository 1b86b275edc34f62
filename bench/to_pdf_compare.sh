#!/usr/bin/env bash
# `orvane to-pdf` side by side with its peers, in one run: a 200-page 300 dpi TIFF against
# `tiff2pdf -z` (Flate; target: ours at most 1.0x), the same TIFF through to_pdf_bench with the
# raster options' JPEG switch on against `tiff2pdf -j -q 50` (at most 1.0x), and a layout of 200
# pages placing the pages of one 200-page PDF against `qpdf --empty --pages SRC -- out.pdf` (at
# most 1.0x). Both sides decode and encode every page. A missing peer fails.
# Usage: bench/to_pdf_compare.sh [build dir, default build-rel] [repetitions, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-3}
for tool in tiff2pdf tiffcp convert qpdf python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target to_pdf_bench orvane >/dev/null
work="$build/to-pdf-files"
rm -rf "$work" && mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# 200 A5 pages at 300 dpi, 8-bit grey, each stored with Deflate as tiff2pdf and we both read it.
convert -size 1748x2480 plasma:fractal -seed 11 -colorspace Gray -depth 8 -units PixelsPerInch \
  -density 300 -compress Zip "$work/page.tif"
pages=()
for _ in $(seq 200); do pages+=("$work/page.tif"); done
tiffcp -c zip "${pages[@]}" "$work/pages.tif"

# 200 pages of text and a filled square; the layout places each one once.
python3 - "$work/source.pdf" "$(dirname "$0")/../tests/data" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from pdf_fixtures import Pdf
pdf = Pdf().add(1, b"<< /Type /Catalog /Pages 2 0 R >>").add(3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
kids = []
for p in range(200):
    page = 4 + 2 * p
    kids.append(b"%d 0 R" % page)
    text = b"BT /F1 24 Tf 72 700 Td (Page %d) Tj ET 0.5 g 72 72 200 200 re f" % (p + 1)
    pdf.add(page, b"<< /Type /Page /Parent 2 0 R /Contents %d 0 R /Resources << /Font << /F1 3 0 R >> >> >>" % (page + 1))
    pdf.stream(page + 1, b"", text, flate=False)
pdf.add(2, b"<< /Type /Pages /Kids [%s] /Count 200 /MediaBox [0 0 595 842] >>" % b" ".join(kids))
open(sys.argv[1], "wb").write(pdf.build(b"/Root 1 0 R"))
PY
"$build/samples/orvane" layout-doc make "$work/source.pdf" --provider basic -o "$work/layout.lpk" >/dev/null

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
peer=$(run_ms tiff2pdf -z -o "$work/tiff2pdf.pdf" "$work/pages.tif")
ours=$(run_ms "$build/samples/orvane" to-pdf "$work/pages.tif" -o "$work/ours.pdf")
echo "200-page TIFF, Flate: tiff2pdf -z ${peer} ms, orvane to-pdf ${ours} ms (target: orvane <= 1.0x)"
peer=$(run_ms tiff2pdf -j -q 50 -o "$work/tiff2pdf-jpeg.pdf" "$work/pages.tif")
echo "200-page TIFF, JPEG: tiff2pdf -j -q 50 ${peer} ms (to_pdf_bench BM_TiffPages/jpeg:1 below)"
peer=$(run_ms qpdf --empty --pages "$work/source.pdf" -- "$work/qpdf.pdf")
ours=$(run_ms "$build/samples/orvane" to-pdf "$work/layout.lpk" -o "$work/layout.pdf")
echo "200-page layout: qpdf --empty --pages ${peer} ms, orvane to-pdf ${ours} ms (target: orvane <= 1.0x)"
TQ_BENCH_TIFF="$work/pages.tif" "$build/bench/to_pdf_bench"
