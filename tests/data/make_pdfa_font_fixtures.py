#!/usr/bin/python3
"""Builds the documents of the PDF/A font repair tests, one font each on one page.

  make_pdfa_font_fixtures.py OUTDIR [ORVANE]

Raw PDF objects around Debian's fonts, fontTools' fontBuilder and pyftsubset, and `mutool create`;
with ORVANE, also a subset CIDFontType2 font written by the engine (`orvane write-text`).
OUTDIR/manifest.txt lists one file per line: its name and the font's kind.

  helvetica_winansi    non-embedded Helvetica, WinAnsiEncoding
  helvetica_diff       non-embedded Helvetica, Differences
  helvetica_mutool     non-embedded Helvetica, WinAnsiEncoding, as `mutool create` writes it
  dejavu_exact         DejaVuSans (TrueType, WinAnsi), Widths as the program's advances
  dejavu_off04         the same, Widths 0.4/1000 em wider
  dejavu_off5          the same, Widths 5/1000 em wider
  dejavu_diff          DejaVuSans with a Differences encoding
  dejavu_descriptor    a direct descriptor without Ascent and StemV, Metadata on FontFile2
  ttf256               a fontBuilder font of 256 units per em, Widths 5/1000 em wider
  cid2_subset          a subset CIDFontType2 font (DroidSansFallbackFull) the engine wrote
  cid0_cff             CIDFontType0, Identity-H, CIDFontType0C of a pyftsubset cut of Noto Sans CJK JP
  cid0_otf             the same cut as FontFile3 /OpenType
  cid0_bare            the CIDFontType0C font without a ToUnicode map
  cmap_name            an embedded CMap whose CMapName entry differs from its data
"""
import os
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdf_fixtures import Pdf  # noqa: E402

from fontTools.fontBuilder import FontBuilder  # noqa: E402
from fontTools.pens.ttGlyphPen import TTGlyphPen  # noqa: E402
from fontTools.ttLib import TTFont  # noqa: E402

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
LIBERATION_SANS = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
DROID = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"
NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"

LATIN = "Hello PDF/A fonts: AVWA fig 0123 fraction"
CJK = "日本語のテキスト AB"


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def page_file(font_objects, content, extra=()):
    """Objects 1-4 (catalog, pages, page, content) with font 5 as /F1, and the caller's from 5 on."""
    pdf = Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 300] /Resources << /Font << /F1 5 0 R >> >> "
               "/Contents 4 0 R >>")
    pdf.stream(4, b"", content)
    for number, body in font_objects:
        if isinstance(body, tuple):
            pdf.stream(number, body[0], body[1], flate=body[2] if len(body) > 2 else True)
        else:
            pdf.add(number, body)
    for number, body in extra:
        pdf.add(number, body)
    return pdf.build(b"/Root 1 0 R")


def latin_content(text=LATIN):
    return ("BT /F1 24 Tf 20 200 Td (%s) Tj ET BT /F1 12 Tf 20 100 Td (%s) Tj ET" %
            (escape(text), escape(text))).encode("latin-1")


def helvetica(differences):
    encoding = ("<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /B /A] >>"
                if differences else "/WinAnsiEncoding")
    return page_file([(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding %s >>" % encoding)],
                     latin_content())


def truetype_widths(font, codes_to_names, extra):
    upem = font["head"].unitsPerEm
    widths = []
    for code in range(32, 127):
        name = codes_to_names.get(code)
        advance = font["hmtx"][name][0] if name else 0
        widths.append("%.4f" % (advance * 1000.0 / upem + (extra if name else 0)))
    return " ".join(widths)


def descriptor(font, name, file_ref, direct=False, complete=True, flags=32):
    upem = font["head"].unitsPerEm
    head = font["head"]
    box = "[%d %d %d %d]" % tuple(round(v * 1000 / upem) for v in (head.xMin, head.yMin, head.xMax, head.yMax))
    entries = "/Type /FontDescriptor /FontName /%s /Flags %d /FontBBox %s /ItalicAngle 0 /CapHeight 700 " % (
        name, flags, box)
    if complete:
        entries += "/Ascent %d /Descent %d /StemV 80 " % (round(font["hhea"].ascent * 1000 / upem),
                                                        round(font["hhea"].descent * 1000 / upem))
    else:
        entries += "/Descent %d " % round(font["hhea"].descent * 1000 / upem)
    return "<< " + entries + "/FontFile2 %s >>" % file_ref


def dejavu(extra=0.0, differences=False, direct_descriptor=False):
    font = TTFont(DEJAVU)
    cmap = font.getBestCmap()
    names = {code: cmap.get(code) for code in range(32, 127)}
    encoding = "/WinAnsiEncoding"
    if differences:
        # B and A change places, and a and b: the text shown is not the text written.
        names[65], names[66], names[97], names[98] = cmap[66], cmap[65], cmap[98], cmap[97]
        encoding = "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /B /A 97 /b /a] >>"
    data = open(DEJAVU, "rb").read()
    program = (b"/Length1 %d" % len(data), data)
    desc = descriptor(font, "DejaVuSans", "7 0 R", complete=not direct_descriptor)
    desc_entry = desc if direct_descriptor else "6 0 R"
    objects = [(5, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 "
                   "/Widths [%s] /Encoding %s /FontDescriptor %s >>" % (truetype_widths(font, names, extra), encoding,
                                                                       desc_entry))]
    if not direct_descriptor:
        objects.append((6, desc))
    if direct_descriptor:
        metadata = b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/"/>' \
                   b'<?xpacket end="w"?>'
        objects.append((8, (b"/Type /Metadata /Subtype /XML", metadata, False)))
        program = (program[0] + b" /Metadata 8 0 R", data)
    objects.append((7, program))
    return page_file(objects, latin_content())


def ttf256(path):
    """A font of 256 units per em whose Latin letters are boxes of distinct widths."""
    letters = [chr(c) for c in range(ord("A"), ord("Z") + 1)] + [chr(c) for c in range(ord("a"), ord("z") + 1)]
    order = [".notdef", "space"] + letters
    builder = FontBuilder(256, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({32: "space", **{ord(c): c for c in letters}})
    glyphs, metrics = {}, {}
    for index, name in enumerate(order):
        pen = TTGlyphPen(None)
        advance = 120 + (index * 7) % 97
        if name != "space":
            pen.moveTo((10, 0))
            pen.lineTo((10, 180))
            pen.lineTo((advance - 10, 180))
            pen.lineTo((advance - 10, 0))
            pen.closePath()
        glyphs[name] = pen.glyph()
        metrics[name] = (advance, 10 if name != "space" else 0)
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=200, descent=-56)
    builder.setupNameTable({"familyName": "Boxes256", "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=200, sTypoDescender=-56, usWinAscent=200, usWinDescent=56)
    builder.setupPost()
    builder.save(path)
    font = TTFont(path)
    cmap = font.getBestCmap()
    names = {code: cmap.get(code) for code in range(32, 127)}
    data = open(path, "rb").read()
    text = "Boxes of many widths"
    return page_file([(5, "<< /Type /Font /Subtype /TrueType /BaseFont /Boxes256 /FirstChar 32 /LastChar 126 "
                          "/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>" %
                       truetype_widths(font, names, 5.0)),
                      (6, descriptor(font, "Boxes256", "7 0 R")),
                      (7, (b"/Length1 %d" % len(data), data))], latin_content(text))


def cjk_cut(workdir):
    cut = os.path.join(workdir, "noto_cut.otf")
    subprocess.run(["pyftsubset", NOTO_CJK, "--font-number=0", "--text=" + CJK, "--layout-features=",
                    "--output-file=" + cut], check=True, capture_output=True)
    return cut


def cid0(cut, as_opentype, to_unicode_map=True):
    font = TTFont(cut)
    cmap = font.getBestCmap()
    order = font.getGlyphOrder()

    def cid_of(name):
        return 0 if name == ".notdef" else int(name[3:])

    runs = " ".join("%d [%d]" % (cid_of(name), font["hmtx"][name][0]) for name in order)
    codes = "".join("%04X" % cid_of(cmap[ord(c)]) for c in CJK)
    to_unicode = ["/CIDInit /ProcSet findresource begin 12 dict begin begincmap",
                  "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def",
                  "/CMapName /Adobe-Identity-UCS def /CMapType 2 def",
                  "1 begincodespacerange <0000> <FFFF> endcodespacerange"]
    pairs = sorted({cid_of(cmap[ord(c)]): ord(c) for c in CJK}.items())
    to_unicode.append("%d beginbfchar" % len(pairs))
    to_unicode += ["<%04X> <%04X>" % pair for pair in pairs]
    to_unicode += ["endbfchar", "endcmap CMapName currentdict /CMap defineresource pop end end"]
    if as_opentype:
        program = (b"/Subtype /OpenType", open(cut, "rb").read())
    else:
        program = (b"/Subtype /CIDFontType0C", font.reader["CFF "])
    content = ("BT /F1 12 Tf 20 200 Td <%s> Tj ET BT /F1 30 Tf 20 100 Td <%s> Tj ET" % (codes, codes)).encode()
    return page_file([
        (5, "<< /Type /Font /Subtype /Type0 /BaseFont /QWERTY+NotoSansCJKjp-Regular /Encoding /Identity-H "
            "/DescendantFonts [6 0 R]%s >>" % (" /ToUnicode 9 0 R" if to_unicode_map else "")),
        (6, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /QWERTY+NotoSansCJKjp-Regular /CIDSystemInfo "
            "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 1000 /W [%s] >>" % runs),
        (7, "<< /Type /FontDescriptor /FontName /QWERTY+NotoSansCJKjp-Regular /Flags 4 /FontBBox [-1002 -1048 2928 1808] "
            "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 733 /StemV 80 /FontFile3 8 0 R >>"),
        (8, program),
        (9, (b"", "\n".join(to_unicode).encode())),
    ], content)


def cmap_name():
    font = TTFont(DEJAVU)
    cmap = font.getBestCmap()
    order = font.getGlyphOrder()
    upem = font["head"].unitsPerEm
    text = "CMap names"
    glyphs = [font.getGlyphID(cmap[ord(c)]) for c in text]
    # Every glyph's width: with an identity CIDToGIDMap every CID below the glyph count shows one.
    runs = "0 [%s]" % " ".join("%.3f" % (font["hmtx"][name][0] * 1000 / upem) for name in order)
    cmap_text = "\n".join([
        "%!PS-Adobe-3.0 Resource-CMap", "/CIDInit /ProcSet findresource begin", "12 dict begin", "begincmap",
        "/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering (Identity) def /Supplement 0 def end def",
        "/CMapName   /UniJIS-UCS2-H def", "/CMapType 1 def", "1 begincodespacerange", "<0000> <FFFF>",
        "endcodespacerange", "1 begincidrange", "<0000> <FFFF> 0", "endcidrange", "endcmap",
        "CMapName currentdict /CMap defineresource pop", "end", "end"]).encode()
    to_unicode = "\n".join(["/CIDInit /ProcSet findresource begin 12 dict begin begincmap",
                            "/CMapName /Adobe-Identity-UCS def /CMapType 2 def",
                            "1 begincodespacerange <0000> <FFFF> endcodespacerange",
                            "%d beginbfchar" % len(set(zip(glyphs, text)))] +
                           ["<%04X> <%04X>" % (g, ord(c)) for g, c in sorted(set(zip(glyphs, text)))] +
                           ["endbfchar", "endcmap CMapName currentdict /CMap defineresource pop end end"]).encode()
    data = open(DEJAVU, "rb").read()
    content = ("BT /F1 24 Tf 20 200 Td <%s> Tj ET" % "".join("%04X" % g for g in glyphs)).encode()
    return page_file([
        (5, "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding 10 0 R /DescendantFonts [6 0 R] "
            "/ToUnicode 9 0 R >>"),
        (6, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
            "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /CIDToGIDMap /Identity /DW 0 /W [%s] >>" % runs),
        (7, descriptor(font, "DejaVuSans", "8 0 R", flags=4)),
        (8, (b"/Length1 %d" % len(data), data)),
        (9, (b"", to_unicode)),
        (10, (b"/Type /CMap /CMapName /Custom /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
              b"/Supplement 0 >>", cmap_text)),
    ], content)


def mutool_helvetica(workdir):
    page = os.path.join(workdir, "page.txt")
    out = os.path.join(workdir, "mutool.pdf")
    with open(page, "w") as f:
        f.write("%%MediaBox 0 0 500 300\n%%Font F1 Helvetica\n" + "BT /F1 24 Tf 20 200 Td (%s) Tj ET\n" % escape(LATIN))
    subprocess.run(["mutool", "create", "-o", out, page], check=True, capture_output=True)
    return open(out, "rb").read()


def cid2_subset(orvane, workdir, out):
    blank = os.path.join(workdir, "blank.pdf")
    pdf = Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 300] /Resources << >> >>")
    open(blank, "wb").write(pdf.build(b"/Root 1 0 R"))
    subprocess.run([orvane, "write-text", blank, out, "--font", DROID, "--text", "字体 中文 一二三"], check=True,
                   capture_output=True)


def narrow_stand_in():
    """A non-embedded narrow TrueType font: the installed face that stands in for it has regular
    advances (Liberation Sans), 82% of which are the widths."""
    font = TTFont(LIBERATION_SANS)
    upem = font["head"].unitsPerEm
    cmap = font.getBestCmap()
    widths = " ".join("%d" % round(font["hmtx"][cmap[code]][0] * 820.0 / upem) if code in cmap else "0"
                      for code in range(32, 127))
    return page_file([(5, "<< /Type /Font /Subtype /TrueType /BaseFont /ArialNarrow /Encoding /WinAnsiEncoding "
                          "/FirstChar 32 /LastChar 126 /Widths [%s] /FontDescriptor 6 0 R >>" % widths),
                      (6, "<< /Type /FontDescriptor /FontName /ArialNarrow /Flags 32 /FontBBox [-182 -307 1000 1086] "
                          "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 716 /StemV 78 >>")],
                     latin_content())


def main():
    outdir = sys.argv[1]
    orvane = sys.argv[2] if len(sys.argv) > 2 else None
    os.makedirs(outdir, exist_ok=True)
    files = {
        "helvetica_winansi": ("type1", helvetica(False)),
        "helvetica_diff": ("type1", helvetica(True)),
        "dejavu_exact": ("truetype", dejavu(0.0)),
        "dejavu_off04": ("truetype", dejavu(0.4)),
        "dejavu_off5": ("truetype", dejavu(5.0)),
        "dejavu_diff": ("truetype", dejavu(0.0, differences=True)),
        "dejavu_descriptor": ("truetype", dejavu(0.0, direct_descriptor=True)),
        "cmap_name": ("cid2", cmap_name()),
        "narrow_stand_in": ("truetype", narrow_stand_in()),
    }
    with tempfile.TemporaryDirectory() as work:
        files["ttf256"] = ("truetype", ttf256(os.path.join(work, "boxes256.ttf")))
        files["helvetica_mutool"] = ("type1", mutool_helvetica(work))
        cut = cjk_cut(work)
        files["cid0_cff"] = ("cid0", cid0(cut, False))
        files["cid0_otf"] = ("cid0", cid0(cut, True))
        files["cid0_bare"] = ("cid0", cid0(cut, False, to_unicode_map=False))
        if orvane:
            cid2_subset(orvane, work, os.path.join(outdir, "cid2_subset.pdf"))
    manifest = []
    for name, (kind, data) in files.items():
        with open(os.path.join(outdir, name + ".pdf"), "wb") as f:
            f.write(data)
        manifest.append("%s %s" % (name, kind))
    if orvane:
        manifest.append("cid2_subset cid2")
    with open(os.path.join(outdir, "manifest.txt"), "w") as f:
        f.write("\n".join(manifest) + "\n")


if __name__ == "__main__":
    main()
