#!/usr/bin/env python3
"""Makes the PDF files of the picture, content-box and image-writing checks in the folder given
as argument (nothing here is committed). Every file passes `qpdf --check`.

  pictures.pdf   page 1: one image drawn three times (plain, turned a quarter, skewed), a form
                 with its own Matrix drawing the image and itself, the form drawn twice, and an
                 image the resources name and nothing draws; page 2 (MediaBox not at the
                 origin) shares the image
  vector.pdf     rectilinear pages: filled and stroked rectangles of several line widths, a
                 clip, nested q/Q with scaling, an extra Q first; page 3 adds curves, a form, an acute
                 miter join and a square cap
  replace.pdf    one page drawing image 5 (a 2 × 2 grey image) over 200 × 160 points
"""

import os
import sys
import zlib

OUT = sys.argv[1]


class Pdf:
    def __init__(self):
        self.objects = {}

    def add(self, num, body):
        self.objects[num] = body.encode("latin-1") if isinstance(body, str) else body

    def stream(self, num, entries, data, flate=False):
        if isinstance(data, str):
            data = data.encode("latin-1")
        if flate:
            data = zlib.compress(data)
            entries += "/Filter/FlateDecode"
        self.add(num, b"<<" + entries.encode("latin-1") + b"/Length %d>>stream\n" % len(data) + data +
                 b"\nendstream")

    def write(self, name):
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        top = max(self.objects)
        offsets = {}
        for num in sorted(self.objects):
            offsets[num] = len(out)
            out += b"%d 0 obj\n" % num + self.objects[num] + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (top + 1)
        for num in range(1, top + 1):
            out += (b"%010d 00000 n \n" % offsets[num]) if num in offsets else b"0000000000 65535 f \n"
        out += b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (top + 1, xref)
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(out)


def grey_image(pdf, num, width, height):
    data = bytes((x * 255 // max(1, width - 1) + y * 7) & 0xFF for y in range(height) for x in range(width))
    pdf.stream(num, "/Type/XObject/Subtype/Image/Width %d/Height %d/BitsPerComponent 8/ColorSpace/DeviceGray"
               % (width, height), data, flate=True)


def pictures():
    pdf = Pdf()
    pdf.add(1, "<</Type/Catalog/Pages 2 0 R>>")
    pdf.add(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>")
    pdf.add(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 300]/Resources 10 0 R/Contents 5 0 R>>")
    pdf.add(4, "<</Type/Page/Parent 2 0 R/MediaBox[-50 -20 150 180]/Resources<</XObject<</Im 11 0 R>>>>"
               "/Contents 6 0 R>>")
    pdf.stream(5, "", "q 100 0 0 50 10 20 cm /Im Do Q\n"
                      "q 0 60 -80 0 300 30 cm /Im Do Q\n"
                      "q 1 0 0 1 0 0 cm q 40 10 20 60 150 150 cm /Im Do Q Q\n"
                      "q 0.5 0 0 0.5 20 200 cm /Fm Do Q\n"
                      "q 1 0 0 1 250 200 cm /Fm Do Q\n")
    pdf.stream(6, "", "q 50 0 0 30 60 70 cm /Im Do Q\n")
    pdf.add(10, "<</XObject<</Im 11 0 R/Fm 12 0 R/Spare 13 0 R>>>>")
    grey_image(pdf, 11, 8, 6)
    pdf.stream(12, "/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Matrix[1 0 0 1 5 5]"
                   "/Resources<</XObject<</Im 11 0 R/Fm 12 0 R>>>>",
               "q 30 0 0 20 10 10 cm /Im Do Q /Fm Do 0 g 60 60 10 10 re f\n")
    grey_image(pdf, 13, 4, 4)
    pdf.write("pictures.pdf")


def vector():
    pdf = Pdf()
    pdf.add(1, "<</Type/Catalog/Pages 2 0 R>>")
    pdf.add(2, "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3>>")
    pdf.add(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Contents 6 0 R>>")
    pdf.add(4, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Contents 7 0 R>>")
    pdf.add(5, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Resources<</XObject<</Fm 9 0 R>>>>"
               "/Contents 8 0 R>>")
    # Line widths 6 and 2, butt caps and miter joins: a stroked rectangle reaches half the
    # width beyond its path.
    pdf.stream(6, "", "Q 0 0 1 rg 40 50 100 60 re f\n6 w 1 0 0 RG 60 150 120 80 re S\n"
                      "q 2 0 0 2 0 0 cm 2 w 0 g 100 20 20 10 re S Q\n")
    pdf.stream(7, "", "q 20 20 100 100 re W n 0 g 0 0 200 200 re f Q\n"
                      "q 1 0 0 1 150 150 cm 0.5 g 10 10 50 40 re f 4 w 0 G 0 0 m 80 0 l 80 60 l S Q\n")
    # An acute miter join and a square cap on a diagonal reach beyond half the width.
    pdf.stream(8, "", "0 g 30 30 m 80 200 160 -10 250 120 c 250 30 l f\n"
                      "q 1 0 0 1 20 210 cm /Fm Do Q\n"
                      "8 w 0 G 150 260 m 250 260 l 150 285 l S 2 J 200 160 m 260 220 l S\n")
    pdf.stream(9, "/Type/XObject/Subtype/Form/BBox[0 0 80 60]", "0 0 1 rg 10 10 40 30 re f\n")
    pdf.write("vector.pdf")


def replace():
    pdf = Pdf()
    pdf.add(1, "<</Type/Catalog/Pages 2 0 R>>")
    pdf.add(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
    pdf.add(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 160]/Resources<</XObject<</Im 5 0 R>>>>"
               "/Contents 4 0 R>>")
    pdf.stream(4, "", "q 200 0 0 160 0 0 cm /Im Do Q\n")
    grey_image(pdf, 5, 2, 2)
    pdf.write("replace.pdf")


def main():
    os.makedirs(OUT, exist_ok=True)
    pictures()
    vector()
    replace()


if __name__ == "__main__":
    main()
