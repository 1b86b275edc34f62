#!/usr/bin/python3
"""Rich text drawn into appearances, read back by poppler and qpdf.

A page with a free text whose rich contents stand alone (no Contents) and a rich-text field is
written here; `orvane annots --rebuild FreeText` and `orvane fill --regenerate` draw them. Then:
the words `pdftotext -bbox` reads inside each rectangle are the rich text's words in reading
order, `pdffonts` lists a bold and an italic font, and `qpdf --check` passes.

  orvane_rich_appearances_vs_peers.py ORVANE
"""
import os
import re
import subprocess
import sys
import tempfile

FREE_TEXT_RECT = (40, 500, 340, 640)
FIELD_RECT = (40, 300, 340, 400)

FREE_TEXT_RC = ('<?xml version="1.0"?><body xmlns="http://www.w3.org/1999/xhtml" style="font-size:12pt">'
                '<p>Plain words then <b>bold words</b> and <i>slanted words</i></p>'
                '<p style="color:#c00000;font-size:16pt">A red larger paragraph</p>'
                '<p><span style="font-size:9pt">small closing line</span></p></body>')
FREE_TEXT_WORDS = ("Plain words then bold words and slanted words A red larger paragraph "
                   "small closing line").split()

FIELD_RV = ('<body xmlns="http://www.w3.org/1999/xhtml"><p>Amount <b>due</b> by <i>Friday</i></p>'
            '<p style="color:#0000ff">second paragraph here</p></body>')
FIELD_WORDS = "Amount due by Friday second paragraph here".split()


def pdf_string(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def write_pdf(path):
    rc = FREE_TEXT_RC.encode("utf-8")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 700] /Annots [5 0 R 7 0 R] >>",
        b"<< /Fields [7 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 8 0 R >> >> >>",
        ("<< /Type /Annot /Subtype /FreeText /Rect [%d %d %d %d] /DA (/Helv 12 Tf 0 g) /RC 6 0 R "
         "/BS << /W 1 >> >>" % FREE_TEXT_RECT).encode(),
        b"<< /Length %d >>\nstream\n" % len(rc) + rc + b"\nendstream",
        ("<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx /T (notes) /Ff %d /V (Amount due by Friday) "
         "/RV %s /DA (/Helv 11 Tf 0 g) /MK << /BC [0 0 0] >> /Rect [%d %d %d %d] >>"
         % ((1 << 25) | (1 << 12), pdf_string(FIELD_RV), *FIELD_RECT)).encode(),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ]
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def run(command, timeout=120):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    if result.returncode != 0:
        raise SystemExit("%s failed (%d): %s" % (" ".join(command), result.returncode,
                                                  result.stderr.decode(errors="replace")))
    return result.stdout.decode(errors="replace")


def words_inside(pdf, rect, page_height=700):
    """The words pdftotext reads whose boxes lie inside rect (PDF coordinates), in its order."""
    out = run(["pdftotext", "-bbox", pdf, "-"])
    x0, y0, x1, y1 = rect
    top, bottom = page_height - y1, page_height - y0
    found = []
    for m in re.finditer(r'<word xMin="([^"]+)" yMin="([^"]+)" xMax="([^"]+)" yMax="([^"]+)">([^<]*)</word>', out):
        wx0, wy0, wx1, wy1 = (float(m.group(i)) for i in range(1, 5))
        if x0 - 0.5 <= wx0 and wx1 <= x1 + 0.5 and top - 0.5 <= wy0 and wy1 <= bottom + 0.5:
            found.append(m.group(5))
    return found


def check(pdf, rect, expected, what):
    run(["qpdf", "--check", pdf])
    words = words_inside(pdf, rect)
    if words != expected:
        raise SystemExit("%s: pdftotext reads %r inside the rectangle, expected %r" % (what, words, expected))
    fonts = [line.split()[0] for line in run(["pdffonts", pdf]).splitlines()[2:] if line.strip()]
    if not any("Bold" in f for f in fonts) or not any("Italic" in f or "Oblique" in f for f in fonts):
        raise SystemExit("%s: pdffonts lists no bold and italic fonts: %r" % (what, fonts))
    return fonts


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "rich.pdf")
        write_pdf(source)
        rebuilt = os.path.join(folder, "rebuilt.pdf")
        listing = run([orvane, "annots", source, "--rebuild", "FreeText", "-o", rebuilt])
        if '"rebuilt": true' not in listing:
            raise SystemExit("the free text was not rebuilt: " + listing)
        check(rebuilt, FREE_TEXT_RECT, FREE_TEXT_WORDS, "free text")
        filled = os.path.join(folder, "filled.pdf")
        run([orvane, "fill", source, filled, "--regenerate"])
        check(filled, FIELD_RECT, FIELD_WORDS, "rich-text field")
    print("rich text appearances read inside their rectangles in bold and italic fonts")


if __name__ == "__main__":
    main()
