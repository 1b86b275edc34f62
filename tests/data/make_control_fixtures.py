#!/usr/bin/env python3
"""Makes the viewer control's test files in the folder given as argument (a build folder; nothing
here is committed), with ps2pdf, each checked by `qpdf --check`:

  rects.pdf   three pages of solid rectangles at known places: 400 x 500, 600 x 400 and a
              300 x 300 page turned by 90 degrees; rects.txt lists "PAGE X Y W H R G B" in
              points from the page's lower left corner, before the turn;
  text200.pdf 200 pages of text lines;
  words.pdf   one page of known words in four lines at known places, for text selection;
  editor.pdf  (raw writer of pdf_fixtures.py) one page with a multiline text field "name" holding "ab",
              a read-only text field "fixed" holding "kept" and one free-text annotation;
  annots.pdf  (raw writer) one 612 x 792 page with an annotation of each kind the viewer's live notes
              show: text, highlight, underline, strike-out, line, square, circle, polyline, ink, stamp.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdf_fixtures import Pdf  # noqa: E402

OUT = sys.argv[1]
os.makedirs(OUT, exist_ok=True)

PAGES = [
    ((400, 500), 0, [(50, 60, 100, 80, (1, 0, 0)), (200, 300, 120, 150, (0, 0, 1))]),
    ((600, 400), 0, [(20, 20, 560, 40, (0, 0.5, 0)), (300, 200, 50, 150, (1, 0.5, 0))]),
    ((300, 300), 90, [(30, 200, 240, 60, (0.5, 0, 0.5))]),
]


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def rects():
    ps = ["%!PS-Adobe-3.0"]
    lines = []
    for index, ((w, h), turn, boxes) in enumerate(PAGES):
        ps.append("<< /PageSize [%d %d] >> setpagedevice" % (w, h))
        if turn:
            ps.append("[ {ThisPage} << /Rotate %d >> /PUT pdfmark" % turn)
        for (x, y, bw, bh, (r, g, b)) in boxes:
            ps.append("%g %g %g setrgbcolor %d %d %d %d rectfill" % (r, g, b, x, y, bw, bh))
            lines.append("%d %d %d %d %d %d %d %d" % (index + 1, x, y, bw, bh, round(r * 255), round(g * 255),
                                                     round(b * 255)))
        ps.append("showpage")
    path = os.path.join(OUT, "rects.ps")
    with open(path, "w") as f:
        f.write("\n".join(ps) + "\n")
    run("ps2pdf", "-dAutoRotatePages=/None", path, os.path.join(OUT, "rects.pdf"))
    with open(os.path.join(OUT, "rects.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def text_pages():
    ps = ["%!PS-Adobe-3.0", "<< /PageSize [612 792] >> setpagedevice", "/Helvetica findfont 12 scalefont setfont"]
    for page in range(1, 201):
        for line in range(40):
            ps.append("72 %d moveto (Page %d, line %d: the quick brown fox jumps over the lazy dog.) show"
                      % (740 - line * 17, page, line + 1))
        ps.append("showpage")
    path = os.path.join(OUT, "text200.ps")
    with open(path, "w") as f:
        f.write("\n".join(ps) + "\n")
    run("ps2pdf", "-dAutoRotatePages=/None", path, os.path.join(OUT, "text200.pdf"))


WORD_LINES = [
    (72, 700, "alpha bravo charlie delta"),
    (72, 660, "echo foxtrot golf hotel"),
    (72, 620, "india juliet kilo lima"),
    (72, 580, "mike november oscar papa"),
]


def words():
    ps = ["%!PS-Adobe-3.0", "<< /PageSize [612 792] >> setpagedevice", "/Helvetica findfont 20 scalefont setfont"]
    for x, y, line in WORD_LINES:
        ps.append("%d %d moveto (%s) show" % (x, y, line))
    ps.append("showpage")
    path = os.path.join(OUT, "words.ps")
    with open(path, "w") as f:
        f.write("\n".join(ps) + "\n")
    run("ps2pdf", "-dAutoRotatePages=/None", path, os.path.join(OUT, "words.pdf"))


def editor():
    pdf = Pdf()
    helv = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /AcroForm 9 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>")
    pdf.add(3, helv)
    pdf.add(4, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>"
            b" /Contents 5 0 R /Annots [6 0 R 7 0 R 8 0 R] >>")
    pdf.stream(5, b"", b"BT /F1 12 Tf 72 740 Td (Fields) Tj ET\n")
    field = (b"<< /Type /Annot /Subtype /Widget /F 4 /P 4 0 R /Rect [%s] /T (%s) /FT /Tx %s"
             b" /DA (/Helv 12 Tf 0 g) /MK << /BG [1] /BC [0] >> /V (%s) >>")
    pdf.add(6, field % (b"72 600 300 640", b"name", b"/Ff 4096", b"ab"))
    pdf.add(7, field % (b"72 540 300 564", b"fixed", b"/Ff 1", b"kept"))
    pdf.add(8, b"<< /Type /Annot /Subtype /FreeText /F 4 /P 4 0 R /Rect [72 400 300 460] /Contents (note)"
            b" /DA (/Helv 12 Tf 0 g) /NM (free) >>")
    pdf.add(9, b"<< /Fields [6 0 R 7 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 3 0 R >> >> >>")
    with open(os.path.join(OUT, "editor.pdf"), "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))


def annots():
    pdf = Pdf()
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    kinds = [
        b"/Subtype /Text /Rect [40 700 60 720] /Contents (text) /Name /Note",
        b"/Subtype /Highlight /Rect [100 700 200 716] /QuadPoints [100 716 200 716 100 700 200 700] /C [1 1 0]",
        b"/Subtype /Underline /Rect [220 700 320 716] /QuadPoints [220 716 320 716 220 700 320 700] /C [0 0 1]",
        b"/Subtype /StrikeOut /Rect [340 700 440 716] /QuadPoints [340 716 440 716 340 700 440 700] /C [1 0 0]",
        b"/Subtype /Line /Rect [40 560 240 660] /L [50 570 230 650] /C [0 0.5 0] /BS << /W 2 >>",
        b"/Subtype /Square /Rect [300 560 400 660] /C [0 0 1] /IC [0.8 0.8 1]",
        b"/Subtype /Circle /Rect [440 560 540 660] /C [1 0 0]",
        b"/Subtype /PolyLine /Rect [40 400 240 500] /Vertices [50 410 140 490 230 410] /C [0.5 0 0.5]",
        b"/Subtype /Ink /Rect [300 400 400 500] /InkList [[310 410 350 490 390 410]] /C [0 0 0]",
        b"/Subtype /Stamp /Rect [440 400 560 460] /Name /Approved /C [0 0.6 0]",
    ]
    first = 5
    refs = b" ".join(b"%d 0 R" % (first + i) for i in range(len(kinds)))
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [%s] >>" % refs)
    pdf.stream(4, b"", b"0.9 g 0 0 612 792 re f\n")
    for i, kind in enumerate(kinds):
        pdf.add(first + i, b"<< /Type /Annot %s /F 4 /P 3 0 R /NM (a%d) >>" % (kind, i))
    with open(os.path.join(OUT, "annots.pdf"), "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))


rects()
text_pages()
words()
editor()
annots()
NAMES = ("rects.pdf", "text200.pdf", "words.pdf", "editor.pdf", "annots.pdf")
for name in NAMES:
    run("qpdf", "--check", os.path.join(OUT, name))
with open(os.path.join(OUT, "manifest.txt"), "w") as f:
    f.write("\n".join(NAMES) + "\n")
