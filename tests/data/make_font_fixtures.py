#!/usr/bin/env python3
"""Makes the PDF files of the font tests in the folder given as argument (a build folder; nothing
here is committed):

  mutool create: the standard 14 fonts; DejaVu (.ttf), URW (.otf) and URW (.t1) embedded; the CJK
    fonts of mutool for ja, zh-Hans, zh-Hant and ko, horizontal and vertical, with one character
    beyond U+FFFF;
  ghostscript: Type 1C subsets, one with a Differences encoding (also encrypted by qpdf, user
    password "user");
  by hand: Type 3 with Differences, Identity-H with a 10-byte CIDToGIDMap, W, W2 and DW2, Widths
    without LastChar, non-embedded Arial, Verdana and a symbolic TrueType, subset tags, ",Bold",
    no BaseFont, fonts in a form, a tiling pattern and an annotation appearance;
  hostile files: DescendantFonts naming the Type 0 font itself, CharProcs that is a number, a
    1 GiB Flate bomb as FontFile2 and as CIDToGIDMap, FirstChar -10 and 2^31.

Every content stream shows one string per line; NAME.strings lists them, one line each:
"PAGE RESOURCE HEX" (page from 1, the font's resource name, the string's bytes). manifest.txt
lists the files, one "NAME GROUP" line each (groups: mutool, gs, encrypted, handmade, hostile).
"""

import os
import shutil
import subprocess
import sys
import zlib

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
DEJAVU_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
URW_OTF = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"
URW_T1 = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1"
URW_SANS_T1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"

STANDARD_14 = [
    "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
    "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique",
    "Symbol", "ZapfDingbats",
]


class Page:
    """One page's text: (resource, bytes) per Tj, one per content line."""

    def __init__(self):
        self.strings = []

    def show(self, resource, data):
        self.strings.append((resource, data))
        return self

    def content(self, x=10, top=780):
        lines = []
        y = top
        for resource, data in self.strings:
            lines.append("BT /%s 12 Tf %d %d Td <%s> Tj ET" % (resource, x, y, data.hex().upper()))
            y -= 16
        return "\n".join(lines) + "\n"


def write_strings(path, pages):
    with open(path, "w") as out:
        for number, page in enumerate(pages, 1):
            for resource, data in page.strings:
                out.write("%d %s %s\n" % (number, resource, data.hex().upper()))


class PdfWriter:
    """A classic PDF file from numbered object bodies (bytes)."""

    def __init__(self):
        self.objects = {}

    def add(self, number, body):
        self.objects[number] = body if isinstance(body, bytes) else body.encode("latin-1")

    def stream(self, number, dictionary, data, flate=False):
        if flate:
            data = zlib.compress(data)
            dictionary += " /Filter /FlateDecode"
        self.add(number, b"<< " + dictionary.encode("latin-1") + b" /Length %d >>\nstream\n" % len(data) +
                 data + b"\nendstream")

    def raw_stream(self, number, dictionary, data):
        self.add(number, b"<< " + dictionary.encode("latin-1") + b" /Length %d >>\nstream\n" % len(data) +
                 data + b"\nendstream")

    def save(self, path):
        size = max(self.objects) + 1
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        for number in sorted(self.objects):
            offsets[number] = len(out)
            out += b"%d 0 obj\n" % number + self.objects[number] + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n" % size
        out += b"0000000000 65535 f \n"
        for number in range(1, size):
            if number in offsets:
                out += b"%010d 00000 n \n" % offsets[number]
            else:
                out += b"0000000000 00000 f \n"
        out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
        with open(path, "wb") as f:
            f.write(out)


def run(args, **kwargs):
    subprocess.run(args, check=True, **kwargs)


def mutool_file(work, name, specs, pages):
    """specs: %%Font / %%CJKFont lines; one page text per page (they share the font lines)."""
    texts = []
    for index, page in enumerate(pages):
        path = os.path.join(work, "%s.page%d.txt" % (name, index))
        with open(path, "w") as f:
            f.write("%%MediaBox 0 0 612 792\n")
            for spec in specs:
                f.write(spec + "\n")
            f.write(page.content())
        texts.append(path)
    run(["mutool", "create", "-o", os.path.join(work, name + ".pdf")] + texts)
    for path in texts:
        os.remove(path)
    write_strings(os.path.join(work, name + ".strings"), pages)


def make_mutool(work, manifest):
    page = Page()
    specs = []
    for index, font in enumerate(STANDARD_14):
        resource = "S%d" % index
        specs.append("%%%%Font %s %s" % (resource, font))
        page.show(resource, b"Hello, World! \x80 \xe9" if font not in ("Symbol", "ZapfDingbats") else b"abc \x41\x42")
    mutool_file(work, "standard14", specs, [page])
    manifest.append(("standard14", "mutool"))

    page = Page()
    specs = ["%%Font TT " + DEJAVU, "%%Font OT " + URW_OTF, "%%Font T1 " + URW_T1]
    for resource in ("TT", "OT", "T1"):
        page.show(resource, b"Hello fine World")
        page.show(resource, b"quick \xe9t\xe9")
    mutool_file(work, "embedded", specs, [page])
    manifest.append(("embedded", "mutool"))

    # One file per CJK font: mutool shares one font between resources of the same language.
    samples = {
        "ja": "\u3042\u3044\u65e5\u672c\U0002000b",
        "zh-Hans": "\u4e2d\u6587\u6c49\u5b57",
        "zh-Hant": "\u4e2d\u6587\u6f22\u5b57",
        "ko": "\ud55c\uad6d\uc5b4",
    }
    for language, text in samples.items():
        for mode in ("H", "V"):
            name = "cjk_%s_%s" % (language.replace("-", "_"), mode)
            page = Page()
            page.show("C", text.encode("utf-16-be"))
            page.show("C", "AB1".encode("utf-16-be"))
            mutool_file(work, name, ["%%%%CJKFont C %s %s serif" % (language, mode)], [page])
            manifest.append((name, "mutool"))


def make_gs(work, manifest):
    ps = r"""%!PS
/NimbusSans-Regular findfont dup length dict begin
  { 1 index /FID ne { def } { pop pop } ifelse } forall
  /Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for
  Encoding 65 /Aring put Encoding 66 /eacute put Encoding 67 /germandbls put
  Encoding 68 /fi put Encoding 69 /Euro put Encoding 70 /A put
  currentdict
end /SansCustom exch definefont pop
/SansCustom findfont 24 scalefont setfont
72 700 moveto (ABCDEF) show
72 670 moveto (FEDCBA) show
/NimbusRoman-Regular findfont 24 scalefont setfont
72 640 moveto (Hello Subset) show
72 610 moveto (quick brown) show
showpage
"""
    path = os.path.join(work, "gs_type1c.pdf")
    run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-dCompressFonts=true",
         "-dSubsetFonts=true", "-sOutputFile=" + path, "-"], input=ps.encode())
    manifest.append(("gs_type1c", "gs"))
    # The same, AES-256 encrypted with the user password "user".
    run(["qpdf", "--encrypt", "user", "owner", "256", "--", path, os.path.join(work, "encrypted_type1c.pdf")])
    manifest.append(("encrypted_type1c", "encrypted"))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def page_objects(w, kids, count):
    w.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    w.add(2, "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % k for k in kids), count))


def make_handmade(work, manifest):
    w = PdfWriter()
    page1 = Page()
    page2 = Page()
    fonts = {}

    # Type 3 with Differences: codes 65 and 66 are /square and /triangle.
    w.stream(20, "", b"1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f")
    w.stream(21, "", b"1000 0 0 0 1000 1000 d1 0 0 m 1000 0 l 500 1000 l f")
    w.add(22, "<< /Type /Font /Subtype /Type3 /Name /Shapes /FontBBox [0 0 1000 1000] "
              "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /square 20 0 R /triangle 21 0 R >> "
              "/Encoding << /Type /Encoding /Differences [65 /square /triangle] >> "
              "/FirstChar 65 /LastChar 66 /Widths [1000 800] /Resources << >> >>")
    fonts["T3"] = 22
    page1.show("T3", b"ABAB")

    # Identity-H over the embedded DejaVu Sans with a 10-byte CIDToGIDMap (CIDs 0 to 4), W.
    w.stream(30, "", read(DEJAVU), flate=True)
    w.stream(31, "", bytes([0, 0, 0, 36, 0, 37, 0, 38, 0, 39]), flate=True)
    w.add(32, "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
              "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 30 0 R >>")
    w.add(33, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans "
              "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
              "/FontDescriptor 32 0 R /DW 1000 /W [1 [500 600] 10 20 700 36 [684 686 698]] /CIDToGIDMap 31 0 R >>")
    w.add(34, "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H "
              "/DescendantFonts [33 0 R] >>")
    fonts["IH"] = 34
    page1.show("IH", bytes([0, 1, 0, 2, 0, 3, 0, 36, 0, 37, 0, 80]))

    # Identity-V with W2 and DW2 over the same program.
    w.add(35, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans "
              "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
              "/FontDescriptor 32 0 R /DW 1000 /DW2 [880 -1000] /W2 [36 [-900 342 880] 40 50 -800 300 880] "
              "/CIDToGIDMap /Identity >>")
    w.add(36, "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-V "
              "/DescendantFonts [35 0 R] >>")
    fonts["IV"] = 36
    page1.show("IV", bytes([0, 36, 0, 40, 0, 60]))

    # Embedded TrueType whose Widths has no LastChar; a subset tag on its name.
    w.stream(40, "", read(DEJAVU_BOLD), flate=True)
    w.add(41, "<< /Type /FontDescriptor /FontName /ABCDEF+DejaVuSans-Bold /Flags 32 "
              "/FontBBox [-1069 -415 1975 1174] /ItalicAngle 0 /Ascent 928 /Descent -236 /StemV 120 "
              "/FontFile2 40 0 R >>")
    w.add(42, "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+DejaVuSans-Bold /FirstChar 32 "
              "/Widths [348 456 521] /Encoding /WinAnsiEncoding /FontDescriptor 41 0 R >>")
    fonts["TB"] = 42
    page1.show("TB", b"Bold text")

    # Non-embedded TrueType fonts: Arial, Verdana, a symbolic one, Arial,Bold.
    w.add(50, "<< /Type /FontDescriptor /FontName /Arial /Flags 32 /FontBBox [-665 -325 2000 1040] "
              "/ItalicAngle 0 /Ascent 905 /Descent -212 /StemV 80 >>")
    w.add(51, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /LastChar 126 "
              "/Encoding /WinAnsiEncoding /FontDescriptor 50 0 R >>")
    fonts["AR"] = 51
    page1.show("AR", b"Arial text")
    w.add(52, "<< /Type /FontDescriptor /FontName /Verdana /Flags 32 /FontBBox [-560 -303 1523 1000] "
              "/ItalicAngle 0 /Ascent 1005 /Descent -209 /StemV 92 >>")
    w.add(53, "<< /Type /Font /Subtype /TrueType /BaseFont /Verdana /Encoding /WinAnsiEncoding "
              "/FontDescriptor 52 0 R >>")
    fonts["VE"] = 53
    page1.show("VE", b"Verdana text")
    w.add(54, "<< /Type /FontDescriptor /FontName /OrvaneSymbols /Flags 4 /FontBBox [0 -200 1000 800] "
              "/ItalicAngle 0 /Ascent 800 /Descent -200 /StemV 80 >>")
    w.add(55, "<< /Type /Font /Subtype /TrueType /BaseFont /OrvaneSymbols /FontDescriptor 54 0 R >>")
    fonts["SY"] = 55
    page1.show("SY", b"\x41\x42\x43")
    w.add(56, "<< /Type /FontDescriptor /FontName /Arial,Bold /Flags 32 /FontBBox [-628 -376 2000 1056] "
              "/ItalicAngle 0 /Ascent 905 /Descent -212 /StemV 136 >>")
    w.add(57, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /Encoding /WinAnsiEncoding "
              "/FontDescriptor 56 0 R >>")
    fonts["AB"] = 57
    page1.show("AB", b"Arial bold")

    # An embedded Type 1 with a subset tag.
    t1 = read(URW_SANS_T1)
    w.stream(60, "/Length1 %d /Length2 0 /Length3 0" % len(t1), t1, flate=True)
    w.add(61, "<< /Type /FontDescriptor /FontName /QWERTY+NimbusSans-Regular /Flags 32 "
              "/FontBBox [-203 -307 1000 1023] /ItalicAngle 0 /Ascent 729 /Descent -218 /StemV 85 "
              "/FontFile 60 0 R >>")
    w.add(62, "<< /Type /Font /Subtype /Type1 /BaseFont /QWERTY+NimbusSans-Regular "
              "/Encoding /WinAnsiEncoding /FontDescriptor 61 0 R >>")
    fonts["T1"] = 62
    page1.show("T1", b"Type 1 text")

    # No BaseFont; Helvetica with Differences and no base encoding.
    w.add(63, "<< /Type /Font /Subtype /Type1 /Encoding /WinAnsiEncoding >>")
    fonts["NB"] = 63
    page1.show("NB", b"No name")
    w.add(64, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
              "/Encoding << /Type /Encoding /Differences [39 /quoteright /uni20AC /u1F600] >> >>")
    fonts["HD"] = 64
    page1.show("HD", b"'()")

    page1_resources = "<< /Font << %s >> >>" % " ".join("/%s %d 0 R" % (k, v) for k, v in fonts.items())
    w.add(10, page1_resources)
    w.stream(11, "", page1.content().encode("latin-1"))
    w.add(12, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 10 0 R /Contents 11 0 R >>")

    # Page 2: a font only in a form, one only in a tiling pattern, one only in an annotation's
    # appearance, and the Type 3 font again (already reported on page 1).
    w.add(70, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>")
    w.add(71, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>")
    w.add(72, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier-Bold /Encoding /WinAnsiEncoding >>")
    form = Page().show("FT", b"In a form")
    w.stream(73, "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /FT 70 0 R >> >>",
             form.content().encode())
    pattern = Page().show("FS", b"abc")
    w.stream(74, "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 100 100] /XStep 100 "
             "/YStep 100 /Resources << /Font << /FS 71 0 R >> >>", pattern.content(top=50).encode())
    appearance = Page().show("FA", b"Note")
    w.stream(75, "/Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /FA 72 0 R >> >>",
             appearance.content(x=2, top=5).encode())
    w.add(76, "<< /Type /Annot /Subtype /FreeText /Rect [100 100 200 120] /Contents (Note) "
              "/DA (/Helv 12 Tf 0 g) /AP << /N 75 0 R >> >>")
    page2.show("T3", b"BA")
    w.add(13, "<< /Font << /T3 22 0 R >> /XObject << /Fm 73 0 R >> /Pattern << /P0 74 0 R >> >>")
    w.stream(14, "", (page2.content() + "/Fm Do\n/Pattern cs /P0 scn 0 0 300 300 re f\n").encode())
    w.add(15, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 13 0 R /Contents 14 0 R "
              "/Annots [76 0 R] >>")

    page_objects(w, [12, 15], 2)
    w.save(os.path.join(work, "handmade.pdf"))
    # The strings of the form, pattern and appearance follow those of their page.
    page2.strings += form.strings + pattern.strings + appearance.strings
    write_strings(os.path.join(work, "handmade.strings"), [page1, page2])
    manifest.append(("handmade", "handmade"))


def bomb_stream(size):
    """Flate data that inflates to `size` zero bytes."""
    compressor = zlib.compressobj(9)
    chunk = bytes(1 << 20)
    parts = []
    for _ in range(size >> 20):
        parts.append(compressor.compress(chunk))
    parts.append(compressor.flush())
    return b"".join(parts)


def single_page(w, fonts, page):
    w.add(10, "<< /Font << %s >> >>" % " ".join("/%s %d 0 R" % (k, v) for k, v in fonts.items()))
    w.stream(11, "", page.content().encode("latin-1"))
    w.add(12, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 10 0 R /Contents 11 0 R >>")
    page_objects(w, [12], 1)


def make_hostile(work, manifest):
    # DescendantFonts naming the Type 0 font itself.
    w = PdfWriter()
    w.add(20, "<< /Type /Font /Subtype /Type0 /BaseFont /Loop /Encoding /Identity-H "
              "/DescendantFonts [20 0 R] >>")
    page = Page().show("L", b"\x00\x41")
    single_page(w, {"L": 20}, page)
    w.save(os.path.join(work, "hostile_descendant_self.pdf"))
    write_strings(os.path.join(work, "hostile_descendant_self.strings"), [page])
    manifest.append(("hostile_descendant_self", "hostile"))

    # CharProcs that is a number.
    w = PdfWriter()
    w.add(20, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
              "/CharProcs 5 /Encoding << /Differences [65 /square] >> /FirstChar 65 /LastChar 65 "
              "/Widths [1000] >>")
    page = Page().show("N", b"A")
    single_page(w, {"N": 20}, page)
    w.save(os.path.join(work, "hostile_charprocs_number.pdf"))
    write_strings(os.path.join(work, "hostile_charprocs_number.strings"), [page])
    manifest.append(("hostile_charprocs_number", "hostile"))

    # A 1 GiB Flate bomb as FontFile2 and as CIDToGIDMap.
    w = PdfWriter()
    w.raw_stream(30, "/Filter /FlateDecode", bomb_stream(1 << 30))
    w.add(31, "<< /Type /FontDescriptor /FontName /Bomb /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
              "/Ascent 800 /Descent -200 /StemV 80 /FontFile2 30 0 R >>")
    w.add(32, "<< /Type /Font /Subtype /TrueType /BaseFont /Bomb /FirstChar 65 /LastChar 65 /Widths [600] "
              "/Encoding /WinAnsiEncoding /FontDescriptor 31 0 R >>")
    w.add(33, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /BombCID "
              "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
              "/FontDescriptor 31 0 R /CIDToGIDMap 30 0 R >>")
    w.add(34, "<< /Type /Font /Subtype /Type0 /BaseFont /BombCID /Encoding /Identity-H /DescendantFonts [33 0 R] >>")
    page = Page().show("B", b"A").show("C", b"\x00\x41")
    single_page(w, {"B": 32, "C": 34}, page)
    w.save(os.path.join(work, "hostile_flate_bomb.pdf"))
    write_strings(os.path.join(work, "hostile_flate_bomb.strings"), [page])
    manifest.append(("hostile_flate_bomb", "hostile"))

    # FirstChar -10 and 2^31.
    w = PdfWriter()
    w.add(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar -10 /LastChar 70 "
              "/Widths [%s] /Encoding /WinAnsiEncoding >>" % " ".join(["500"] * 81))
    w.add(21, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /FirstChar 2147483648 "
              "/LastChar 2147483650 /Widths [500 500 500] /Encoding /WinAnsiEncoding >>")
    page = Page().show("M", b"AB").show("P", b"AB")
    single_page(w, {"M": 20, "P": 21}, page)
    w.save(os.path.join(work, "hostile_firstchar.pdf"))
    write_strings(os.path.join(work, "hostile_firstchar.strings"), [page])
    manifest.append(("hostile_firstchar", "hostile"))

    # A page between two others whose resources cannot be read (an array nested past any limit):
    # the fonts of the later page are listed all the same.
    w = PdfWriter()
    w.add(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    w.add(21, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>")
    first, last = Page().show("H", b"A"), Page().show("C", b"B")
    w.stream(11, "", first.content().encode("latin-1"))
    w.stream(13, "", last.content().encode("latin-1"))
    w.add(12, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /H 20 0 R >> >> "
              "/Contents 11 0 R >>")
    w.add(14, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 15 0 R >>")
    w.add(15, "<< /Font << /D " + "[" * 200000 + " >> >>")
    w.add(16, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /C 21 0 R >> >> "
              "/Contents 13 0 R >>")
    page_objects(w, [12, 14, 16], 3)
    w.save(os.path.join(work, "hostile_page_between.pdf"))
    write_strings(os.path.join(work, "hostile_page_between.strings"), [first, Page(), last])
    manifest.append(("hostile_page_between", "hostile"))


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_font_fixtures.py OUTDIR\n")
        return 2
    out = sys.argv[1]
    for tool in ("mutool", "gs", "qpdf"):
        if not shutil.which(tool):
            sys.stderr.write("make_font_fixtures.py: %s is missing (scripts/install-deps.sh)\n" % tool)
            return 1
    # Built in a scratch folder and swapped in at the end: an interrupted run leaves no half set.
    work = out + ".tmp"
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    manifest = []
    make_mutool(work, manifest)
    make_gs(work, manifest)
    make_handmade(work, manifest)
    make_hostile(work, manifest)
    with open(os.path.join(work, "manifest.txt"), "w") as f:
        for name, group in manifest:
            f.write("%s %s\n" % (name, group))
    shutil.rmtree(out, ignore_errors=True)
    os.rename(work, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
