#!/usr/bin/env bash
# `orvane embed` of a 200-page file against ghostscript's pdfwrite with the prepress settings
# (which embeds the standard fonts too), side by side: mean wall time over enough runs to fill a
# second each, and the ratio engine / peer. The file shows Helvetica, Times-Roman and Arial, none
# embedded, on every page.
# usage: embed_compare.sh ORVANE [WORKDIR]
set -euo pipefail
orvane="${1:?usage: embed_compare.sh ORVANE [WORKDIR]}"
work="${2:-$(mktemp -d)}"
mkdir -p "$work"
here="$(cd "$(dirname "$0")" && pwd)"

python3 - "$work/pages200.pdf" "$here/../tests/data" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from pdf_fixtures import Pdf
pdf = Pdf()
pages = 200
kids = " ".join("%d 0 R" % (10 + 2 * i) for i in range(pages))
pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
pdf.add(2, "<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, pages))
pdf.add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
pdf.add(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>")
pdf.add(5, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding /FirstChar 32 "
           "/LastChar 126 /Widths [%s] /FontDescriptor 6 0 R >>" % " ".join(["556"] * 95))
pdf.add(6, "<< /Type /FontDescriptor /FontName /Arial /Flags 32 /FontBBox [-665 -325 2000 1040] "
           "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 >>")
line = b"(The quick brown fox jumps over the lazy dog 0123456789) Tj T* "
for i in range(pages):
    content = b"BT 12 TL 40 760 Td /F1 10 Tf " + line * 20 + b"/F2 10 Tf " + line * 20 + b"/F3 10 Tf " + line * 20 + b"ET"
    pdf.add(10 + 2 * i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
                        "/F2 4 0 R /F3 5 0 R >> >> /Contents %d 0 R >>" % (11 + 2 * i))
    pdf.stream(11 + 2 * i, b"", content)
open(sys.argv[1], "wb").write(pdf.build(b"/Root 1 0 R"))
PY

mean_ms() {
  python3 - "$@" <<'PY'
import subprocess, sys, time
runs, start = 0, time.perf_counter()
while True:
    subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    runs += 1
    elapsed = time.perf_counter() - start
    if elapsed >= 1.0 and runs >= 3:
        break
print("%.1f" % (elapsed * 1000 / runs))
PY
}

engine="$(mean_ms "$orvane" embed "$work/pages200.pdf" "$work/orvane.pdf")"
peer="$(mean_ms gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dPDFSETTINGS=/prepress -o "$work/gs.pdf" "$work/pages200.pdf")"
printf "%-22s %10s %10s %7s\n" file "orvane ms" "gs ms" ratio
printf "%-22s %10s %10s %7.2f\n" pages200.pdf "$engine" "$peer" "$(python3 -c "print($engine / $peer)")"
