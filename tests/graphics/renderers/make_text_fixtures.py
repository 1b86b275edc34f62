#!/usr/bin/python3
"""Makes the PDF files of the text-drawing tests, one feature per file, in the folder given as
argument (a build folder; nothing here is committed):

  truetype, type1c, cidtype0c, type1, cidtype2, identity_v: one embedded font kind each, made
    from the Debian fonts (DejaVu, URW base35, Droid Sans Fallback);
  render_modes: Tr 0 to 7 with different fill and stroke colours, the clip modes clipping a
    rectangle painted after ET;
  spacing: Tz, Tc, Tw, TJ adjustments and Ts;
  type3, type3_masks: Type 3 fonts with a skewed FontMatrix, whose glyphs are d1 paths and a d0
    coloured glyph, or d1 image masks (an XObject and an inline image);
  overlap: a TrueType font whose glyph is two overlapping contours drawn in the same direction,
    filled and as a text clip;
  standard14: fonts that are not embedded (Helvetica, Times-Bold, Courier-Oblique), drawn from
    the substitutes.

fonttools reads the programs (CFF tables, glyph ids). names.txt lists the files, one a line.
"""

import io
import os
import sys
import zlib

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
NIMBUS_OTF = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"
NIMBUS_T1 = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1"
DROID = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"


class Writer:
    def __init__(self):
        self.objects = {}

    def add(self, number, body):
        self.objects[number] = body.encode("latin-1") if isinstance(body, str) else body

    def stream(self, number, dictionary, data, flate=True):
        if flate:
            data = zlib.compress(data, 9)
            dictionary += " /Filter /FlateDecode"
        self.objects[number] = b"<< " + dictionary.encode() + b" /Length %d >>\nstream\n" % len(data) + \
            data + b"\nendstream"

    def page(self, resources, content, width=300, height=200):
        self.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
        self.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        self.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources %s /Contents 4 0 R >>"
                 % (width, height, resources))
        self.stream(4, "", content.encode("latin-1"))

    def save(self, path):
        out = io.BytesIO()
        out.write(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        for number in sorted(self.objects):
            offsets[number] = out.tell()
            out.write(b"%d 0 obj\n" % number + self.objects[number] + b"\nendobj\n")
        xref = out.tell()
        size = max(self.objects) + 1
        out.write(b"xref\n0 %d\n0000000000 65535 f \n" % size)
        for number in range(1, size):
            if number in offsets:
                out.write(b"%010d 00000 n \n" % offsets[number])
            else:
                out.write(b"0000000000 65535 f \n")
        out.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref))
        with open(path, "wb") as f:
            f.write(out.getvalue())


def read(path):
    with open(path, "rb") as f:
        return f.read()


def descriptor(name, file_key, file_ref, flags=32):
    return ("<< /Type /FontDescriptor /FontName /%s /Flags %d /FontBBox [-1000 -500 2000 1200] "
            "/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /%s %s >>"
            % (name, flags, file_key, file_ref))


def widths_of(font_path, text):
    font = TTFont(font_path)
    cmap = font.getBestCmap()
    scale = 1000.0 / font["head"].unitsPerEm
    return [int(round(font["hmtx"][cmap[ord(c)]][0] * scale)) for c in text]


def simple_widths(font_path, first=32, last=126):
    font = TTFont(font_path)
    cmap = font.getBestCmap()
    scale = 1000.0 / font["head"].unitsPerEm
    metrics = font["hmtx"]
    out = []
    for code in range(first, last + 1):
        glyph = cmap.get(code)
        out.append(int(round(metrics[glyph][0] * scale)) if glyph else 0)
    return " ".join(str(w) for w in out)


LINES = "BT /F1 %d Tf 20 %d Td (%s) Tj ET\n"


def sample_lines(text="Hamburgefonstiv"):
    return "".join(LINES % (size, y, text) for size, y in ((10, 170), (18, 140), (32, 95), (48, 35)))


def make_truetype(work):
    w = Writer()
    w.stream(10, "", read(DEJAVU))
    w.add(11, descriptor("DejaVuSans", "FontFile2", "10 0 R"))
    w.add(12, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 "
              "/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor 11 0 R >>" % simple_widths(DEJAVU))
    w.page("<< /Font << /F1 12 0 R >> >>", sample_lines())
    w.save(os.path.join(work, "truetype.pdf"))


def bare_cff(path):
    return TTFont(path).reader["CFF "]


def make_type1c(work):
    w = Writer()
    w.stream(10, "/Subtype /Type1C", bare_cff(NIMBUS_OTF))
    w.add(11, descriptor("NimbusSans-Regular", "FontFile3", "10 0 R"))
    w.add(12, "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FirstChar 32 /LastChar 126 "
              "/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor 11 0 R >>" % simple_widths(NIMBUS_OTF))
    w.page("<< /Font << /F1 12 0 R >> >>", sample_lines())
    w.save(os.path.join(work, "type1c.pdf"))


def glyph_codes(font_path, text):
    font = TTFont(font_path)
    cmap = font.getBestCmap()
    order = font.getGlyphOrder()
    return [order.index(cmap[ord(c)]) for c in text]


def cid_lines(codes, sizes=((10, 170), (18, 140), (32, 95), (48, 35)), x=20):
    hexed = "".join("%04X" % c for c in codes)
    return "".join("BT /F1 %d Tf %d %d Td <%s> Tj ET\n" % (size, x, y, hexed) for size, y in sizes)


def make_cidtype0c(work):
    # A name-keyed CFF program under a CIDFontType0: CIDs are glyph indices.
    w = Writer()
    text = "Hamburgefonstiv"
    w.stream(10, "/Subtype /CIDFontType0C", bare_cff(NIMBUS_OTF))
    w.add(11, descriptor("NimbusSans-Regular", "FontFile3", "10 0 R"))
    codes = glyph_codes(NIMBUS_OTF, text)
    widths = widths_of(NIMBUS_OTF, text)
    w_array = " ".join("%d [%d]" % (c, wd) for c, wd in zip(codes, widths))
    w.add(12, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /NimbusSans-Regular "
              "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
              "/FontDescriptor 11 0 R /DW 500 /W [%s] >>" % w_array)
    w.add(13, "<< /Type /Font /Subtype /Type0 /BaseFont /NimbusSans-Regular /Encoding /Identity-H "
              "/DescendantFonts [12 0 R] >>")
    w.page("<< /Font << /F1 13 0 R >> >>", cid_lines(codes))
    w.save(os.path.join(work, "cidtype0c.pdf"))


def make_type1(work):
    w = Writer()
    program = read(NIMBUS_T1)
    # The clear part ends at eexec; the rest is the encrypted part (the .t1 files carry no
    # trailing zeros).
    clear = program.index(b"eexec") + len(b"eexec") + 1
    w.stream(10, "/Length1 %d /Length2 %d /Length3 0" % (clear, len(program) - clear), program)
    w.add(11, descriptor("NimbusRoman-Regular", "FontFile", "10 0 R"))
    widths = {}
    with open(NIMBUS_T1[:-3] + ".afm") as afm:
        for line in afm:
            if line.startswith("C "):
                fields = dict(f.strip().split(" ", 1) for f in line.split(";") if f.strip())
                widths[int(fields["C"])] = int(float(fields["WX"]))
    w.add(12, "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusRoman-Regular /Encoding /WinAnsiEncoding "
              "/FirstChar 32 /LastChar 126 /Widths [%s] /FontDescriptor 11 0 R >>"
          % " ".join(str(widths.get(c, 0)) for c in range(32, 127)))
    w.page("<< /Font << /F1 12 0 R >> >>", sample_lines())
    w.save(os.path.join(work, "type1.pdf"))


def make_cid_truetype(work, name, encoding, font_path, text, content):
    w = Writer()
    w.stream(10, "", read(font_path))
    w.add(11, descriptor("Embedded", "FontFile2", "10 0 R", flags=4))
    codes = glyph_codes(font_path, text)
    w.add(12, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Embedded "
              "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
              "/FontDescriptor 11 0 R /DW 1000 /CIDToGIDMap /Identity >>")
    w.add(13, "<< /Type /Font /Subtype /Type0 /BaseFont /Embedded /Encoding /%s /DescendantFonts [12 0 R] >>"
          % encoding)
    w.page("<< /Font << /F1 13 0 R >> >>", content(codes))
    w.save(os.path.join(work, name + ".pdf"))


def make_cidtype2(work):
    make_cid_truetype(work, "cidtype2", "Identity-H", DROID, "\u6587\u5b57\u5217\u8868\u793a",
                      lambda codes: cid_lines(codes))


def make_identity_v(work):
    sizes = ((14, 190), (24, 190), (36, 190))
    make_cid_truetype(work, "identity_v", "Identity-V", DROID, "\u6587\u5b57\u5217\u8868",
                      lambda codes: "".join(
                          "BT /F1 %d Tf %d %d Td <%s> Tj ET\n" % (size, 40 + 80 * i, y, "".join("%04X" % c for c in codes))
                          for i, (size, y) in enumerate(sizes)))


def truetype_widths_and_font(w):
    w.stream(10, "", read(DEJAVU))
    w.add(11, descriptor("DejaVuSans", "FontFile2", "10 0 R"))
    w.add(12, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 "
              "/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor 11 0 R >>" % simple_widths(DEJAVU))


def make_render_modes(work):
    w = Writer()
    truetype_widths_and_font(w)
    content = "1 0 0 rg 0 0 1 RG 1.5 w\n"
    # Text that follows mode 3 in the same object starts where the invisible text ends.
    content += "BT /F1 20 Tf 150 180 Td 3 Tr (abc) Tj 0 Tr (def) Tj ET\n"
    for mode in range(8):
        y = 180 - 22 * mode
        # The clip modes leave a clip behind: a rectangle painted after ET shows through it.
        content += "q BT /F1 20 Tf %d Tr 10 %d Td (Mode%d) Tj ET\n" % (mode, y, mode)
        if mode >= 4:
            content += "0 0.6 0 rg 0 %d 300 24 re f\n" % (y - 6)
        content += "Q\n"
    w.page("<< /Font << /F1 12 0 R >> >>", content, height=200)
    w.save(os.path.join(work, "render_modes.pdf"))


def make_spacing(work):
    w = Writer()
    truetype_widths_and_font(w)
    # The text state outlives ET: each line keeps its settings to itself with q and Q.
    lines = ["50 Tz (Scaled to half) Tj", "150 Tz (Scaled up) Tj", "3 Tc (Spaced out) Tj",
             "12 Tw (word space here) Tj", "[(W) 120 (A) -400 (V) 80 (E)] TJ",
             "(Base) Tj 6 Ts (up) Tj -4 Ts (down) Tj", "14 TL (Line one) Tj T* (two) ' 2 1 (three) \" T* (four) Tj"]
    content = "".join("q BT /F1 16 Tf 10 %d Td %s ET Q\n" % (205 - 22 * i, line) for i, line in enumerate(lines))
    w.page("<< /Font << /F1 12 0 R >> >>", content, height=220)
    w.save(os.path.join(work, "spacing.pdf"))


def type3_font(w, procedures, names):
    """A Type 3 font (object 25) with a skewed FontMatrix over glyph space 0..100; `procedures`
    are the glyph streams, `names` their glyph names for the codes from 65."""
    for i, data in enumerate(procedures):
        w.stream(30 + i, "", data)
    charprocs = " ".join("/%s %d 0 R" % (name, 30 + i) for i, name in enumerate(names))
    w.add(25, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] "
              "/FontMatrix [0.01 0.002 -0.003 0.01 0 0] /CharProcs << %s >> "
              "/Encoding << /Type /Encoding /Differences [65 %s] >> "
              "/FirstChar 65 /LastChar %d /Widths [%s] "
              "/Resources << /XObject << /M 20 0 R >> >> >>"
          % (charprocs, " ".join("/" + n for n in names), 64 + len(names), " ".join(["110"] * len(names))))


def type3_page(w, text):
    content = ("0.2 0.4 0.8 rg BT /T3 40 Tf 20 120 Td (%s) Tj ET\n"
               "0.8 0.2 0.2 rg BT /T3 24 Tf 20 40 Td (%s) Tj ET\n" % (text, text[::-1]))
    w.page("<< /Font << /T3 25 0 R >> >>", content)


def make_type3(work):
    # Uncoloured (d1) path glyphs and a coloured (d0) one, under a skewed FontMatrix.
    w = Writer()
    w.stream(20, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ImageMask true /BitsPerComponent 1",
             b"\x00", flate=False)
    type3_font(w, [b"100 0 0 0 100 100 d1 0 0 m 100 0 l 50 100 l f",
                   b"100 0 0 0 100 100 d1 0 0 100 100 re 25 25 m 25 75 l 75 75 l 75 25 l h f*",
                   b"100 0 d0 0 0 1 rg 10 10 80 80 re f 1 0 0 rg 30 30 40 40 re f"], ["tri", "frame", "colour"])
    type3_page(w, "ABC")
    w.save(os.path.join(work, "type3.pdf"))


def make_type3_masks(work):
    # d1 glyphs that are image masks: an XObject and an inline image.
    w = Writer()
    w.stream(20, "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /BitsPerComponent 1 "
                 "/Decode [1 0]", bytes([0xAA, 0x55] * 4), flate=False)
    inline = b"BI /W 8 /H 8 /IM true /BPC 1 ID " + bytes([0xFF, 0x81, 0xBD, 0xA5, 0xA5, 0xBD, 0x81, 0xFF]) + b" EI"
    type3_font(w, [b"100 0 0 0 100 100 d1 q 100 0 0 100 0 0 cm /M Do Q",
                   b"100 0 0 0 100 100 d1 q 100 0 0 100 0 0 cm " + inline + b" Q"], ["checker", "box"])
    type3_page(w, "AB")
    w.save(os.path.join(work, "type3_masks.pdf"))


def make_overlap(work):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder([".notdef", "X"])
    fb.setupCharacterMap({ord("X"): "X"})
    pen = TTGlyphPen(None)
    # Two squares in the same direction, overlapping in the middle.
    for x, y in ((100, 0), (400, 300)):
        pen.moveTo((x, y))
        pen.lineTo((x, y + 500))
        pen.lineTo((x + 500, y + 500))
        pen.lineTo((x + 500, y))
        pen.closePath()
    empty = TTGlyphPen(None).glyph()
    fb.setupGlyf({".notdef": empty, "X": pen.glyph()})
    fb.setupHorizontalMetrics({".notdef": (500, 0), "X": (1000, 100)})
    fb.setupHorizontalHeader(ascent=900, descent=-200)
    fb.setupNameTable({"familyName": "Overlap", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    data = io.BytesIO()
    fb.save(data)
    w = Writer()
    w.stream(10, "", data.getvalue())
    w.add(11, descriptor("Overlap", "FontFile2", "10 0 R", flags=4))
    w.add(12, "<< /Type /Font /Subtype /TrueType /BaseFont /Overlap /FirstChar 88 /LastChar 88 /Widths [1000] "
              "/FontDescriptor 11 0 R >>")
    # Filled, then (above) as a clip that a blue fill shows through.
    w.page("<< /Font << /F1 12 0 R >> >>",
           "BT /F1 120 Tf 40 40 Td (XX) Tj ET\n"
           "q BT /F1 120 Tf 7 Tr 40 240 Td (XX) Tj ET 0 0 1 rg 0 200 300 200 re f Q\n", height=400)
    w.save(os.path.join(work, "overlap.pdf"))


def make_standard14(work):
    w = Writer()
    names = ["Helvetica", "Times-Bold", "Courier-Oblique"]
    for i, name in enumerate(names):
        w.add(10 + i, "<< /Type /Font /Subtype /Type1 /BaseFont /%s /Encoding /WinAnsiEncoding >>" % name)
    content = "".join("BT /F%d 24 Tf 20 %d Td (Hamburgefonstiv) Tj ET\n" % (i, 150 - 55 * i)
                      for i in range(len(names)))
    w.page("<< /Font << %s >> >>" % " ".join("/F%d %d 0 R" % (i, 10 + i) for i in range(len(names))), content)
    w.save(os.path.join(work, "standard14.pdf"))


MAKERS = [make_truetype, make_type1c, make_cidtype0c, make_type1, make_cidtype2, make_identity_v,
          make_render_modes, make_spacing, make_type3, make_type3_masks, make_overlap, make_standard14]


def main():
    work = sys.argv[1]
    os.makedirs(work, exist_ok=True)
    names = []
    for make in MAKERS:
        make(work)
        names.append(make.__name__[len("make_"):])
    with open(os.path.join(work, "names.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
