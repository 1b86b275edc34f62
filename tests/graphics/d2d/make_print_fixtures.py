#!/usr/bin/env python3
"""Writes the print fixtures into a folder:
  pages.pdf    10 pages showing their number in large text (an embedded TrueType font), of varied
               sizes: A4 portrait and landscape, Letter, odd sizes and a page turned by /Rotate 90
  pages5.pdf   the first 5 of them
  truetype.pdf a page of text in an embedded TrueType font (Liberation Sans, with a Unicode cmap)
  type1.pdf    a page of text in the standard Type 1 font Times-Roman (not embedded)
  mixed.pdf    vector shapes, a gradient, a clip, an image and text on one page
  meshes.pdf   a page of four mesh shadings: free-form and lattice triangles, Coons and tensor
               patches, each in a quarter of the page, two painted by sh and two as shading patterns
  meshes_hostile.pdf  broken meshes a page each: 10^6 patches, coordinates decoded past the float
               range, 0 and 33 bits a coordinate
  groups.pdf   transparency groups over a two-coloured backdrop: one under Multiply, one under Screen
               at opacity 0.5, one under a luminosity soft mask, and two overlapping squares under Multiply alone
  groups_deep.pdf  1000 transparency groups each drawing the next under Multiply at opacity 0.9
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


def bits(fields):
    """Packs (value, width) pairs, most significant bit first, padding the last byte."""
    out, acc, n = bytearray(), 0, 0
    for value, width in fields:
        acc = (acc << width) | (value & ((1 << width) - 1))
        n += width
        while n >= 8:
            n -= 8
            out.append((acc >> n) & 0xFF)
    if n:
        out.append((acc << (8 - n)) & 0xFF)
    return bytes(out)


def mesh_stream(kind, data, extra=""):
    return stream(data, "/ShadingType %d /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 %s"
                  "/Decode [0 400 0 400 0 1 0 1 0 1] %s" % (kind, "" if kind == 5 else "/BitsPerFlag 8 ", extra))


def coord(v):
    return (round(v / 400 * 65535), 16)


def colour(c):
    return [(round(x * 255), 8) for x in c]


def patch_points(x0, y0, w, h, bulge):
    """The 12 boundary points of a patch over the box, its top and right edges bowed by `bulge`."""
    x1, y1 = x0 + w, y0 + h
    return [(x0, y0), (x0, y0 + h / 3), (x0, y0 + 2 * h / 3), (x0, y1),
            (x0 + w / 3, y1 + bulge), (x0 + 2 * w / 3, y1 + bulge), (x1, y1),
            (x1 + bulge, y1 - h / 3), (x1 + bulge, y0 + h / 3), (x1, y0),
            (x0 + 2 * w / 3, y0), (x0 + w / 3, y0)]


def meshes_pdf(path):
    red, green, blue, yellow, white = (1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0), (1, 1, 1)
    # Free-form triangles over the top left quarter.
    tri = [(0, (20, 220), red), (0, (180, 230), green), (0, (100, 380), blue),
           (0, (20, 220), red), (0, (100, 380), blue), (0, (20, 380), yellow)]
    free = bits(sum([[(f, 8), coord(x), coord(y)] + colour(c) for f, (x, y), c in tri], []))
    # A 3 x 3 lattice over the top right quarter.
    lattice = bits(sum([[coord(220 + 80 * i + (10 if i == 1 and j == 1 else 0)), coord(220 + 80 * j)] +
                        colour(((i / 2), (j / 2), 1 - i / 2)) for j in range(3) for i in range(3)], []))
    corners = colour(red) + colour(green) + colour(blue) + colour(white)
    coons = bits([(0, 8)] + sum([[coord(x), coord(y)] for x, y in patch_points(20, 20, 160, 150, 15)], []) + corners)
    inner = [(260, 60), (260, 140), (340, 150), (320, 70)]
    tensor = bits([(0, 8)] + sum([[coord(x), coord(y)] for x, y in patch_points(220, 20, 160, 150, -10) + inner],
                                 []) + colour(yellow) + colour(blue) + colour(red) + colour(green))
    content = ("q /S4 sh Q q /S5 sh Q "
               "q /Pattern cs /P6 scn 0 0 200 200 re f Q q /Pattern cs /P7 scn 200 0 200 200 re f Q")
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /Shading << /S4 5 0 R /S5 6 0 R >>"
               " /Pattern << /P6 9 0 R /P7 10 0 R >> >> /Contents 4 0 R >>",
               stream(content),
               mesh_stream(4, free),
               mesh_stream(5, lattice, "/VerticesPerRow 3"),
               mesh_stream(6, coons),
               mesh_stream(7, tensor),
               "<< /PatternType 2 /Shading 7 0 R >>",
               "<< /PatternType 2 /Shading 8 0 R >>"]
    write_pdf(path, objects)


def meshes_hostile_pdf(path):
    # A million patches of one-bit coordinates and components: each after the first continues the
    # one before (flag 1) in 3 bytes, which compress to little.
    million = bits([(0, 2)] + [(i & 1, 1) for i in range(24)] + [(1, 1)] * 14) + b"\x55\xaa\x5a" * (10 ** 6 - 1)
    patch = bits([(0, 8)] + [(i * 997 & 0xFFFF, 16) for i in range(24)] + [(200, 8)] * 12)
    meshes = [
        "/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 1 /BitsPerComponent 1 /BitsPerFlag 2 "
        "/Decode [0 400 0 400 0 1 0 1 0 1]",
        "/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 "
        "/Decode [-1e39 1e39 0 1e300 0 1 0 1 0 1]",
        "/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 0 /BitsPerComponent 8 /BitsPerFlag 8 "
        "/Decode [0 400 0 400 0 1 0 1 0 1]",
        "/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 33 /BitsPerComponent 8 /BitsPerFlag 8 "
        "/Decode [0 400 0 400 0 1 0 1 0 1]",
    ]
    count = len(meshes)
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % (3 + 3 * i) for i in range(count)),
                                                           count)]
    for i, extra in enumerate(meshes):
        page = 3 + 3 * i
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /Shading << /S %d 0 R >> >>"
                       " /Contents %d 0 R >>" % (page + 2, page + 1))
        objects.append(stream("0 0 1 rg 10 10 50 50 re f q /S sh Q"))
        objects.append(stream(million if i == 0 else patch, extra))
    write_pdf(path, objects)


def group_form(box, content, extra=""):
    return stream(content, "/Type /XObject /Subtype /Form /BBox [%s] /Group << /S /Transparency >> %s"
                  % (" ".join(str(v) for v in box), extra))


def groups_pdf(path):
    # The backdrop is blue on the left and yellow on the right, so that each mode shows on both;
    # the groups overlap shapes of their own, which compose normally inside them. Edges lie on
    # multiples of 6 points, whole pixels at 72 and 300 dpi.
    content = ("0.1 0.5 1 rg 0 0 198 396 re f 1 0.9 0.2 rg 198 0 198 396 re f "
               "q /Mul gs 1 0 0 1 126 228 cm /G1 Do Q "
               "q /Scr gs 1 0 0 1 126 36 cm /G2 Do Q "
               "q 1 0 0 1 18 18 cm /Masked gs /G3 Do Q "
               "q /Mul gs 0.2 0.8 0.3 rg 300 330 60 48 re f 0.8 0.3 0.8 rg 330 300 48 48 re f Q")
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 396 396] /Resources << /ExtGState << /Mul 5 0 R"
               " /Scr 6 0 R /Masked 7 0 R >> /XObject << /G1 8 0 R /G2 9 0 R /G3 10 0 R >> >> /Contents 4 0 R >>",
               stream(content),
               "<< /Type /ExtGState /BM /Multiply >>",
               "<< /Type /ExtGState /BM /Screen /ca 0.5 /CA 0.5 >>",
               "<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 11 0 R >> >>",
               group_form([0, 0, 144, 144], "1 0.2 0.2 rg 0 0 144 144 re f 0.2 1 0.2 rg 42 42 60 60 re f"),
               group_form([0, 0, 144, 144], "0.9 0.1 0.6 rg 0 0 144 102 re f 0.3 0.3 0.3 rg 72 72 m 144 144 l"
                          " 0 144 l f"),
               group_form([0, 0, 102, 102], "0.8 0.2 0 rg 0 0 102 102 re f"),
               # The mask, in the group's space: white on the left, grey 0.5 on the right.
               group_form([0, 0, 102, 102], "1 g 0 0 54 102 re f 0.5 g 54 0 48 102 re f")]
    write_pdf(path, objects)


def groups_deep_pdf(path, depth=1000):
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /XObject << /F 6 0 R >>"
               " /ExtGState << /M 5 0 R >> >> /Contents 4 0 R >>",
               stream("/M gs /F Do"),
               "<< /Type /ExtGState /BM /Multiply /ca 0.9 /CA 0.9 >>"]
    for i in range(depth):
        inner = "/F Do" if i + 1 < depth else ""
        resources = ("/Resources << /XObject << /F %d 0 R >> /ExtGState << /M 5 0 R >> >>" % (len(objects) + 2)
                     if inner else "")
        objects.append(group_form([0, 0, 400, 400], "%.3f 0.5 0.5 rg 10 10 380 380 re f /M gs 1 0 0 1 0.2 0.2 cm %s"
                                  % ((i % 10) / 10, inner), resources))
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
    meshes_pdf(os.path.join(folder, "meshes.pdf"))
    meshes_hostile_pdf(os.path.join(folder, "meshes_hostile.pdf"))
    groups_pdf(os.path.join(folder, "groups.pdf"))
    groups_deep_pdf(os.path.join(folder, "groups_deep.pdf"))


if __name__ == "__main__":
    main()
