#!/usr/bin/env python3
"""Builds the PDF files of the colour tests into OUTDIR (a build folder; nothing is committed).

  make_colour_fixtures.py OUTDIR

tints.pdf      one 8 x 8 pt page per fill: Separation and DeviceN spaces (1, 2, 4 and 6
               colorants) with tint functions of types 0, 2 and 4 over DeviceRGB and DeviceGray
               alternates, each page filled with one colour of its space
tint_images.pdf  one 16 x 16 pt page per image: DeviceN images of 2, 4, 6 and 8 colorants, 16 x 16
               pixels of random samples drawn 1:1
shadings.pdf   one 1020 x 4 pt page per axial DeviceRGB shading from x = 10 to x = 1010, extended
               both ways: exponential functions (N 1, 2, 0.5), stitching functions of 1 and 3
               exponential parts, a sampled function and an array of three functions (a part of
               N 0.5 starts with an infinite slope: its colours differ little, so that a pixel's
               width there stays within a level)
manifest.txt   one line per page: "tint FILE PAGE CS-OBJECT COMPONENTS...",
               "image FILE PAGE CS-OBJECT IMAGE-OBJECT WIDTH HEIGHT" or "shading FILE PAGE OBJECT"
"""
import os
import random
import sys


class Pdf:
    """Objects numbered from 1 as they are added; pages collected for the page tree (object 2)."""

    def __init__(self):
        self.objects = [None, None]  # catalog and page tree, written at the end
        self.pages = []

    def add(self, body):
        self.objects.append(body if isinstance(body, bytes) else body.encode())
        return len(self.objects)

    def stream(self, entries, data):
        return self.add(b"<< " + entries.encode() + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")

    def page(self, width, height, resources, content):
        contents = self.stream("", content.encode())
        self.pages.append(self.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %g %g] /Resources %s "
                                   "/Contents %d 0 R >>" % (width, height, resources, contents)))
        return len(self.pages) - 1

    def write(self, path):
        self.objects[0] = b"<< /Type /Catalog /Pages 2 0 R >>"
        kids = " ".join("%d 0 R" % p for p in self.pages)
        self.objects[1] = ("<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, len(self.pages))).encode()
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for i, body in enumerate(self.objects):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
        at = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1)
        for offset in offsets:
            out += b"%010d 00000 n \n" % offset
        out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(self.objects) + 1, at)
        with open(path, "wb") as f:
            f.write(out)


def sampled(pdf, sizes, outputs, rng):
    count = outputs
    for s in sizes:
        count *= s
    data = bytes(rng.randrange(256) for _ in range(count))
    return pdf.stream("/FunctionType 0 /Domain [%s] /Range [%s] /Size [%s] /BitsPerSample 8"
                      % (" ".join(["0 1"] * len(sizes)), " ".join(["0 1"] * outputs),
                         " ".join(str(s) for s in sizes)), data)


def calculator(pdf, inputs, outputs, program):
    return pdf.stream("/FunctionType 4 /Domain [%s] /Range [%s]" % (" ".join(["0 1"] * inputs),
                                                                       " ".join(["0 1"] * outputs)),
                      program.encode())


def colourant_names(n):
    return "[%s]" % " ".join("/Ink%d" % i for i in range(n))


# Calculator programs: n inputs to the alternate's components.
AVERAGE_TO_GRAY = "{ %s %d div 1 exch sub }"
PAIRS_TO_RGB = ("{ add 2 div 1 exch sub 5 1 roll add 2 div 1 exch sub 4 1 roll "
                "add 2 div 1 exch sub 3 1 roll }")
TWO_TO_RGB = "{ 2 copy add 2 div 1 exch sub 3 1 roll 1 exch sub exch 1 exch sub exch 3 -1 roll }"


def tint_spaces(pdf, rng):
    """(colour-space object, colorants) pairs covering the function types and alternates."""
    spaces = []

    def add(text, n):
        spaces.append((pdf.add(text), n))

    add("[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.2 0.5 0.9] /N 1 >>]", 1)
    add("[/Separation /Spot /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0.1] /N 2 >>]", 1)
    add("[/Separation /Spot /DeviceRGB %d 0 R]" % sampled(pdf, [5], 3, rng), 1)
    add("[/Separation /Spot /DeviceGray %d 0 R]" % calculator(pdf, 1, 1, "{ 1 exch sub dup mul }"), 1)
    add("[/DeviceN %s /DeviceRGB %d 0 R]" % (colourant_names(2), calculator(pdf, 2, 3, TWO_TO_RGB)), 2)
    add("[/DeviceN %s /DeviceGray %d 0 R]" % (colourant_names(2), sampled(pdf, [3, 3], 1, rng)), 2)
    add("[/DeviceN %s /DeviceRGB %d 0 R]" % (colourant_names(4), sampled(pdf, [2, 2, 2, 2], 3, rng)), 4)
    add("[/DeviceN %s /DeviceGray %d 0 R]" % (colourant_names(6),
                                              calculator(pdf, 6, 1, AVERAGE_TO_GRAY % ("add " * 5, 6))), 6)
    add("[/DeviceN %s /DeviceRGB %d 0 R]" % (colourant_names(6), calculator(pdf, 6, 3, PAIRS_TO_RGB)), 6)
    return spaces


def make_tints(outdir, manifest, rng):
    pdf = Pdf()
    for space, n in tint_spaces(pdf, rng):
        for _ in range(3):
            values = [round(rng.random(), 3) for _ in range(n)]
            text = " ".join("%g" % v for v in values)
            page = pdf.page(8, 8, "<< /ColorSpace << /CS0 %d 0 R >> >>" % space,
                            "/CS0 cs %s scn 0 0 8 8 re f" % text)
            manifest.append("tint tints.pdf %d %d %s" % (page, space, text))
    pdf.write(os.path.join(outdir, "tints.pdf"))


def make_tint_images(outdir, manifest, rng):
    pdf = Pdf()
    spaces = [
        (2, "/DeviceRGB", calculator(pdf, 2, 3, TWO_TO_RGB)),
        (4, "/DeviceRGB", sampled(pdf, [2, 2, 2, 2], 3, rng)),
        (6, "/DeviceGray", calculator(pdf, 6, 1, AVERAGE_TO_GRAY % ("add " * 5, 6))),
        (8, "/DeviceRGB", calculator(pdf, 8, 3, "{ pop pop " + PAIRS_TO_RGB[2:])),
    ]
    size = 16
    for n, alternate, function in spaces:
        space = pdf.add("[/DeviceN %s %s %d 0 R]" % (colourant_names(n), alternate, function))
        samples = bytes(rng.randrange(256) for _ in range(size * size * n))
        image = pdf.stream("/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace %d 0 R "
                           "/BitsPerComponent 8" % (size, size, space), samples)
        page = pdf.page(size, size, "<< /XObject << /Im0 %d 0 R >> >>" % image,
                        "q %d 0 0 %d 0 0 cm /Im0 Do Q" % (size, size))
        manifest.append("image tint_images.pdf %d %d %d %d %d" % (page, space, image, size, size))
    pdf.write(os.path.join(outdir, "tint_images.pdf"))


def make_shadings(outdir, manifest, rng):
    pdf = Pdf()

    def exponential(c0, c1, n):
        return "<< /FunctionType 2 /Domain [0 1] /C0 [%s] /C1 [%s] /N %g >>" % (c0, c1, n)

    functions = [
        exponential("1 0 0", "0 0 1", 1),
        exponential("0.9 0.8 0.1", "0.1 0.2 0.7", 2),
        exponential("0 0 0", "1 0.5 1", 0.5),
        "<< /FunctionType 3 /Domain [0 1] /Functions [%s] /Bounds [] /Encode [0 1] >>"
        % exponential("0 1 0", "1 0 1", 2),
        "<< /FunctionType 3 /Domain [0 1] /Functions [%s %s %s] /Bounds [0.3 0.6] /Encode [0 1 0 1 0 1] >>"
        % (exponential("1 1 0", "0 1 1", 1), exponential("0 1 1", "1 0 1", 2), exponential("1 0 1", "0.9 0.1 0.9", 0.5)),
        "%d 0 R" % sampled(pdf, [5], 3, rng),
        "[%s %s %s]" % (exponential("1", "0", 1), exponential("0", "1", 2), exponential("0.5", "0.2", 1)),
    ]
    for function in functions:
        shading = pdf.add("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 1010 0] /Extend [true true] "
                          "/Function %s >>" % function)
        page = pdf.page(1020, 4, "<< /Shading << /Sh0 %d 0 R >> >>" % shading, "/Sh0 sh")
        manifest.append("shading shadings.pdf %d %d" % (page, shading))
    pdf.write(os.path.join(outdir, "shadings.pdf"))


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    rng = random.Random(16)
    manifest = []
    make_tints(outdir, manifest, rng)
    make_tint_images(outdir, manifest, rng)
    make_shadings(outdir, manifest, rng)
    with open(os.path.join(outdir, "manifest.txt"), "w") as f:
        f.write("\n".join(manifest) + "\n")


if __name__ == "__main__":
    main()
