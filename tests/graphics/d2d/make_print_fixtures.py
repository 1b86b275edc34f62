#!/usr/bin/env python3
"""Writes the print fixtures into a folder:
  pages.pdf    10 pages showing their number in large text (an embedded TrueType font), of varied
               sizes: A4 portrait and landscape, Letter, odd sizes and a page turned by /Rotate 90
  pages5.pdf   the first 5 of them
  truetype.pdf a page of text in an embedded TrueType font (Liberation Sans, with a Unicode cmap)
  type1.pdf    a page of text in the standard Type 1 font Times-Roman (not embedded)
  mixed.pdf    vector shapes, a gradient, a clip, an image and text on one page
"""
import os
import struct
import sys
import zlib

SIZES = [(595, 842), (842, 595), (612, 792), (595, 842), (400, 700),
         (595, 842), (842, 595), (612, 792), (300, 300), (595, 842)]
TURNED = 5  # 0-based page with /Rotate 90


def write_pdf(path, objects):
    pdf = b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(pdf))
        if isinstance(body, str):
            body = body.encode("latin-1")
        pdf += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(pdf)
    pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    pdf += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(pdf)


def stream(data, extra=""):
    if isinstance(data, str):
        data = data.encode("latin-1")
    packed = zlib.compress(data)
    return b"<< /Length %d /Filter /FlateDecode %s >>\nstream\n" % (len(packed), extra.encode()) + packed + b"\nendstream"


def pages_pdf(path, count, font_path):
    """Pages showing their number, in the embedded TrueType font (so that printed text reads back)."""
    program = open(font_path, "rb").read()
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", None, None, None, None]
    kids = []
    for i, (w, h) in enumerate(SIZES[:count]):
        kids.append("%d 0 R" % (len(objects) + 1))
        rotate = " /Rotate 90" if i == TURNED else ""
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d]%s /Resources << /Font << /F1 3 0 R >> >>"
                       " /Contents %d 0 R >>" % (w, h, rotate, len(objects) + 2))
        size = min(w, h) // 3
        text = "BT /F1 %d Tf %d %d Td (%d) Tj ET 0 0 1 rg 10 10 40 40 re f" % (size, w // 4, h // 2, i + 1)
        objects.append(stream(text))
    objects[1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), count)
    widths = " ".join(str(w) for w in advance_widths(program, range(32, 127)))
    objects[2] = ("<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FirstChar 32 /LastChar 126"
                  " /Encoding /WinAnsiEncoding /FontDescriptor 4 0 R /Widths [%s] >>" % widths)
    objects[3] = ("<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontBBox [-544 -303 1302 980]"
                  " /ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 729 /StemV 80 /FontFile2 5 0 R >>")
    objects[4] = stream(program, "/Length1 %d" % len(program))
    write_pdf(path, objects)


def advance_widths(program, codes):
    """The advances (1/1000 em) of the characters `codes` through the font's Unicode cmap."""
    def u16(o): return struct.unpack(">H", program[o:o + 2])[0]
    def u32(o): return struct.unpack(">I", program[o:o + 4])[0]
    tables = {program[12 + 16 * i:16 + 16 * i].decode("latin-1"): u32(20 + 16 * i) for i in range(u16(4))}
    units = u16(tables["head"] + 18)
    metrics = u16(tables["hhea"] + 34)
    cmap = tables["cmap"]
    sub = None
    for i in range(u16(cmap + 2)):
        platform, encoding, offset = u16(cmap + 4 + 8 * i), u16(cmap + 6 + 8 * i), u32(cmap + 8 + 8 * i)
        if platform == 3 and encoding == 1 and u16(cmap + offset) == 4:
            sub = cmap + offset
    segments = u16(sub + 6) // 2
    ends, starts = sub + 14, sub + 16 + 2 * segments
    deltas, ranges = starts + 2 * segments, starts + 4 * segments

    def glyph(c):
        for k in range(segments):
            if c <= u16(ends + 2 * k):
                if c < u16(starts + 2 * k):
                    return 0
                at = ranges + 2 * k
                if u16(at) == 0:
                    return (c + u16(deltas + 2 * k)) & 0xFFFF
                g = u16(at + u16(at) + 2 * (c - u16(starts + 2 * k)))
                return (g + u16(deltas + 2 * k)) & 0xFFFF if g else 0
        return 0
    widths = []
    for c in codes:
        g = min(glyph(c), metrics - 1)
        widths.append(round(u16(tables["hmtx"] + 4 * g) * 1000 / units))
    return widths


def truetype_pdf(path, font_path):
    program = open(font_path, "rb").read()
    text = "BT /F1 36 Tf 50 700 Td (Printing keeps words) Tj 0 -60 Td (Orvane sheets) Tj ET"
    widths = " ".join(str(w) for w in advance_widths(program, range(32, 127)))
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >>"
               " /Contents 4 0 R >>",
               stream(text),
               "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FirstChar 32 /LastChar 126"
               " /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R /Widths [%s] >>" % widths,
               "<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontBBox [-544 -303 1302 980]"
               " /ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 729 /StemV 80 /FontFile2 7 0 R >>",
               stream(program, "/Length1 %d" % len(program))]
    write_pdf(path, objects)


def type1_pdf(path):
    text = "BT /F1 36 Tf 50 700 Td (Standard fonts print) Tj ET"
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >>"
               " /Contents 4 0 R >>",
               stream(text),
               "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"]
    write_pdf(path, objects)


def mixed_pdf(path):
    w, h = 64, 48
    pixels = b"".join(bytes(((x * 4) % 256, (y * 5) % 256, ((x + y) * 2) % 256)) for y in range(h) for x in range(w))
    content = ("q 0.9 0.2 0.1 rg 50 600 200 150 re f Q "
               "q 0 0 1 RG 4 w 300 600 m 500 750 l 550 600 l s Q "
               "q 100 300 400 200 re W n /Sh sh Q "
               "q 200 0 0 150 300 80 cm /Im Do Q "
               "BT /F1 28 Tf 60 250 Td (Mixed page) Tj ET")
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >>"
               " /Shading << /Sh 6 0 R >> /XObject << /Im 7 0 R >> >> /Contents 4 0 R >>",
               stream(content),
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
               "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 0 500 0] /Extend [true true]"
               " /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 1] /N 1 >> >>",
               stream(pixels, "/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB"
                      " /BitsPerComponent 8" % (w, h))]
    write_pdf(path, objects)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    font = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
    pages_pdf(os.path.join(folder, "pages.pdf"), 10, font)
    pages_pdf(os.path.join(folder, "pages5.pdf"), 5, font)
    truetype_pdf(os.path.join(folder, "truetype.pdf"), font)
    type1_pdf(os.path.join(folder, "type1.pdf"))
    mixed_pdf(os.path.join(folder, "mixed.pdf"))


if __name__ == "__main__":
    main()
