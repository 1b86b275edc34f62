#!/usr/bin/env python3
"""Builds the text pages of the OCR class tests, with tesseract's reading of each.

  make_ocr_fixtures.py OUTDIR

For each page: NAME.png, a few lines of text set in a standard font, rendered by pdftoppm at
300 dpi as 8-bit grey (the PNG says 300 dpi); NAME.tsv, what `tesseract NAME.png - -l eng
--dpi 300 tsv` reads in it. manifest.txt names the pages, one a line.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdf_fixtures import Pdf  # noqa: E402

DPI = 300

# (name, font, size, leading, lines)
PAGES = [
    ("ocr_sans", "Helvetica", 20, 26, ["The quick brown fox jumps over", "the lazy dog, 1234 times.",
                                       "Pack my box with five dozen", "liquor jugs: 42% (yes)!"]),
    ("ocr_serif", "Times-Roman", 16, 22, ["Sphinx of black quartz, judge my vow.",
                                          "How vexingly quick daft zebras jump;",
                                          "invoice 2026-12-31 totals 1,250.75 EUR"]),
]


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def page_pdf(font, size, leading, lines):
    ops = ["BT /F1 %d Tf %d TL 36 %d Td" % (size, leading, 40 + leading * len(lines))]
    ops += ["(%s) Tj T*" % escape(line) for line in lines]
    ops.append("ET")
    height = 80 + leading * len(lines)
    pdf = Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 440 %d] /Resources << /Font << /F1 4 0 R >> >>"
               " /Contents 5 0 R >>" % height)
    pdf.add(4, "<< /Type /Font /Subtype /Type1 /BaseFont /%s >>" % font)
    pdf.stream(5, b"", "\n".join(ops).encode())
    return pdf.build(b"/Root 1 0 R")


def read_pgm(path):
    data = open(path, "rb").read()
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    assert fields[0] == b"P5" and fields[3] == b"255", "pdftoppm -gray writes 8-bit PGM"
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height]


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def write_grey_png(path, width, height, samples, dpi):
    rows = b"".join(b"\0" + samples[y * width:(y + 1) * width] for y in range(height))
    per_metre = round(dpi / 0.0254)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
           + chunk(b"pHYs", struct.pack(">IIB", per_metre, per_metre, 1))
           + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    names = []
    with tempfile.TemporaryDirectory() as work:
        for name, font, size, leading, lines in PAGES:
            pdf = os.path.join(work, name + ".pdf")
            with open(pdf, "wb") as f:
                f.write(page_pdf(font, size, leading, lines))
            stem = os.path.join(work, name)
            subprocess.run(["pdftoppm", "-r", str(DPI), "-gray", "-singlefile", pdf, stem], check=True)
            width, height, samples = read_pgm(stem + ".pgm")
            png = os.path.join(out, name + ".png")
            write_grey_png(png, width, height, samples, DPI)
            tsv = subprocess.run(["tesseract", png, "-", "-l", "eng", "--dpi", str(DPI), "tsv"], check=True,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
            with open(os.path.join(out, name + ".tsv"), "wb") as f:
                f.write(tsv)
            names.append(name)
    with open(os.path.join(out, "manifest.txt"), "w") as f:
        f.write("".join(n + "\n" for n in names))


if __name__ == "__main__":
    main()
