#!/usr/bin/env python3
"""Makes the viewer control's test files in the folder given as argument (a build folder; nothing
here is committed), with ps2pdf, each checked by `qpdf --check`:

  rects.pdf   three pages of solid rectangles at known places: 400 x 500, 600 x 400 and a
              300 x 300 page turned by 90 degrees; rects.txt lists "PAGE X Y W H R G B" in
              points from the page's lower left corner, before the turn;
  text200.pdf 200 pages of text lines.
"""

import os
import subprocess
import sys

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


rects()
text_pages()
for name in ("rects.pdf", "text200.pdf"):
    run("qpdf", "--check", os.path.join(OUT, name))
with open(os.path.join(OUT, "manifest.txt"), "w") as f:
    f.write("rects.pdf\ntext200.pdf\n")
