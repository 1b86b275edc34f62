#!/usr/bin/env bash
# `orvane rewrite … redact` of one area per page of a 200-page text file against mutool applying
# the same Redact annotation on every page (mutool run), side by side: mean wall time over enough
# runs to fill a second each, and the ratio engine / peer. Each page holds 60 lines of
# Helvetica text, a fill and a stroke crossing the area.
# usage: redaction_compare.sh ORVANE [WORKDIR]
set -euo pipefail
orvane="${1:?usage: redaction_compare.sh ORVANE [WORKDIR]}"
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
line = b"(The quick brown fox jumps over the lazy dog 0123456789) Tj T* "
for i in range(pages):
    content = b"BT 12 TL 40 760 Td /F1 10 Tf " + line * 60 + b"ET 100 300 300 40 re f 2 w 80 250 m 450 250 l S"
    pdf.add(10 + 2 * i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
                        ">> >> /Contents %d 0 R >>" % (11 + 2 * i))
    pdf.stream(11 + 2 * i, b"", content)
open(sys.argv[1], "wb").write(pdf.build(b"/Root 1 0 R"))
PY

cat > "$work/redact.js" <<'JS'
var doc = new PDFDocument(scriptArgs[0]);
var n = doc.countPages();
for (var i = 0; i < n; ++i) {
  var page = doc.loadPage(i);
  var b = page.bound();
  var annot = page.createAnnotation("Redact");
  annot.setRect([150, b[3] - 700, 220, b[3] - 230]);
  annot.update();
  page.applyRedactions();
}
doc.save(scriptArgs[1]);
JS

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

engine="$(mean_ms "$orvane" rewrite "$work/pages200.pdf" "$work/orvane.pdf" redact --area 150,230,70,470)"
peer="$(mean_ms mutool run "$work/redact.js" "$work/pages200.pdf" "$work/mutool.pdf")"
printf "%-22s %10s %10s %7s\n" file "orvane ms" "mutool ms" ratio
printf "%-22s %10s %10s %7.2f\n" pages200.pdf "$engine" "$peer" "$(python3 -c "print($engine / $peer)")"
