#!/usr/bin/env bash
# Makes the PDF files of the file-level tests, the fuzzer seeds and the opening benchmark in
# the folder given as argument (a build folder; nothing here is committed):
#   real files written by ghostscript, pdftocairo and qpdf (object streams, linearized),
#   incremental updates, hybrid files, damaged variants, page trees and hostile files
#   (pdf_fixtures.py), and beside every well-formed file what qpdf reports about it
#   (NAME.expect and NAME.streams/). manifest.txt lists every file with its group and traits.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: make_fixtures.sh OUTDIR" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
out="$1"
for tool in gs qpdf mutool pdftocairo python3; do
  command -v "$tool" >/dev/null || { echo "make_fixtures.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

# Build into a scratch folder and swap it in at the end, so that an interrupted run never
# leaves a half-made set behind.
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
work="$out.tmp"
: >"$work/manifest.txt"

# A PostScript program of N pages: text in an embedded font, line art, a small RGB image,
# and a title for the document information.
pages_ps() {
  cat <<EOF
%!PS
[ /Title (Revision 0) /Author (Fixtures) /DOCINFO pdfmark
/NimbusSans-Regular findfont 24 scalefont setfont
1 1 $1 { /n exch def
  72 700 moveto (Page ) show n 4 string cvs show
  newpath 100 100 moveto 300 300 lineto n 10 mod 50 mul 120 lineto stroke
  gsave 100 400 translate 64 64 scale
  8 8 8 [8 0 0 8 0 0] {<00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff>} false 3 colorimage
  grestore showpage } for
EOF
}

gs_pdf() {
  pages_ps "$1" | gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dCompatibilityLevel=1.7 \
    -dAutoFilterColorImages=false -dColorImageFilter=/FlateEncode -sOutputFile="$2" -
}

# Real files. Ghostscript writes classic tables with stream lengths in objects after the stream.
gs_pdf 5 "$work/gs_classic.pdf"
gs_pdf 200 "$work/gs_200_pages.pdf"
pdftocairo -pdf "$work/gs_classic.pdf" "$work/cairo.pdf"
qpdf --object-streams=generate "$work/gs_classic.pdf" "$work/qpdf_objstm.pdf"
qpdf --linearize "$work/gs_classic.pdf" "$work/qpdf_linearized.pdf"
qpdf --linearize --object-streams=generate "$work/gs_classic.pdf" "$work/qpdf_linearized_objstm.pdf"
cat >>"$work/manifest.txt" <<EOF
gs_classic.pdf good xref=table revisions=1 linearized=0 title0=Revision_0
gs_200_pages.pdf good xref=table revisions=1 linearized=0
cairo.pdf good xref=table revisions=1 linearized=0
qpdf_objstm.pdf good xref=stream revisions=1 linearized=0
qpdf_linearized.pdf good xref=table linearized=1
qpdf_linearized_objstm.pdf good xref=stream linearized=1
EOF

python3 "$here/pdf_fixtures.py" synth "$work"
python3 "$here/pdf_fixtures.py" derive "$work"

# What qpdf says about every file that it reads without complaint.
python3 "$here/pdf_fixtures.py" expect "$work" $(awk '$2 == "good" { print $1 }' "$work/manifest.txt")

rm -rf "$out"
mv "$work" "$out"
