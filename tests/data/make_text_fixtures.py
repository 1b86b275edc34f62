#!/usr/bin/env python3
"""Makes the PDF files of the text extraction tests in the folder given as argument (a build
folder; nothing here is committed):

  born.pdf      ghostscript from PostScript: URW Type 1 fonts, paragraphs with the fi and fl
                ligatures, two pages;
  cairo.pdf     born.pdf rewritten by pdftocairo (Type 1C subsets);
  truetype.pdf  DejaVu Sans subset by pyftsubset, as a simple TrueType font and as an Identity-H
                font with a ToUnicode map;
  vertical.pdf  CJK text in Identity-V (Droid Sans Fallback subset);
  type3.pdf     a Type 3 font drawing its glyphs as boxes, named by standard glyph names;
  rotate90.pdf  a page with /Rotate 90;
  invisible.pdf text in render mode 3 under visible text;
  forms.pdf     a form XObject that draws itself and text in forms nested three deep;
  rtl.pdf       an Arabic line stored in logical order, drawn right to left;
  failing.pdf   three pages, the second of which names a filter no reader knows;
  bzip2.pdf, fontconfig.pdf  the manuals Debian ships (bzip2-doc, fontconfig), decompressed.

manifest.txt lists the files, one per line.
"""

import gzip
import os
import shutil
import subprocess
import sys
import zlib

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
DROID = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"
MANUALS = {"bzip2.pdf": "/usr/share/doc/bzip2/manual.pdf.gz",
           "fontconfig.pdf": "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz"}

PARAGRAPHS = [
    "The office staff filed the final figures before the fiscal deadline.",
    "A flock of flamingos flew over the flat fields of the fjord.",
    "Efficient workflows reflect careful planning and fluent communication.",
    "Fifty-five files were found in the folder, each flagged for review.",
    "The quick brown fox jumps over the lazy dog near the riverbank.",
    "Specifications define interfaces, while implementations fulfil them.",
]


def run(argv, **kwargs):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)


class Writer:
    """A PDF file built object by object; streams are written compressed."""

    def __init__(self):
        self.objects = {}

    def add(self, number, body):
        self.objects[number] = body.encode("latin-1") if isinstance(body, str) else body

    def stream(self, number, entries, data, compress=True):
        if isinstance(data, str):
            data = data.encode("latin-1")
        if compress:
            data = zlib.compress(data)
            entries += " /Filter /FlateDecode"
        self.add(number, b"<< " + entries.encode("latin-1") + b" /Length %d >>\nstream\n" % len(data) + data +
                 b"\nendstream")

    def save(self, path, root=1):
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        for number in sorted(self.objects):
            offsets[number] = len(out)
            out += b"%d 0 obj\n" % number + self.objects[number] + b"\nendobj\n"
        size = max(self.objects) + 1
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % size
        for number in range(1, size):
            if number in offsets:
                out += b"%010d 00000 n \n" % offsets[number]
            else:
                out += b"0000000000 65535 f \n"
        out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, root, xref)
        with open(path, "wb") as f:
            f.write(out)


def page_tree(writer, pages, first=3):
    """Catalog 1, Pages 2; `pages` are (content number, resources, extra entries)."""
    kids = []
    number = first
    for content, resources, extra in pages:
        writer.add(number, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents %d 0 R %s >>"
                   % (resources, content, extra))
        kids.append("%d 0 R" % number)
        number += 1
    writer.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    writer.add(2, "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), len(kids)))


def literal(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def helvetica_lines(lines, x=72, top=720, size=12, leading=16):
    out = ["BT /F1 %d Tf %d TL %d %d Td" % (size, leading, x, top)]
    for line in lines:
        out.append("%s Tj T*" % literal(line))
    out.append("ET")
    return "\n".join(out) + "\n"


HELVETICA = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def make_born(folder):
    ps = ["%!PS", "/Times-Roman findfont 12 scalefont setfont"]
    for page in range(2):
        y = 720
        ps.append("/Helvetica-Bold findfont 16 scalefont setfont 72 %d moveto (Chapter %d) show" % (y + 30, page + 1))
        ps.append("/Times-Roman findfont 12 scalefont setfont")
        for paragraph in PARAGRAPHS:
            ps.append("72 %d moveto" % y)
            # Ligatures drawn as the ligature glyphs, the rest as text.
            pieces = []
            i = 0
            while i < len(paragraph):
                if paragraph[i:i + 2] in ("fi", "fl"):
                    pieces.append("/%s glyphshow" % paragraph[i:i + 2])
                    i += 2
                else:
                    j = i
                    while j < len(paragraph) and paragraph[j:j + 2] not in ("fi", "fl"):
                        j += 1
                    pieces.append("%s show" % literal(paragraph[i:j]))
                    i = j
            ps.append(" ".join(pieces))
            y -= 18
        ps.append("showpage")
    source = os.path.join(folder, "born.ps")
    with open(source, "w") as f:
        f.write("\n".join(ps) + "\n")
    run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/prepress",
         "-dEmbedAllFonts=true", "-o", os.path.join(folder, "born.pdf"),
         source])
    run(["pdftocairo", "-pdf", os.path.join(folder, "born.pdf"), os.path.join(folder, "cairo.pdf")])


def subset(font, folder, name, text, extra=()):
    out = os.path.join(folder, name)
    run(["pyftsubset", font, "--text=" + text, "--retain-gids", "--output-file=" + out, *extra])
    with open(out, "rb") as f:
        return f.read()


def to_unicode(pairs):
    """A ToUnicode map of two-byte codes."""
    lines = ["/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def",
             "1 begincodespacerange <0000> <FFFF> endcodespacerange"]
    pairs = sorted(pairs.items())
    for start in range(0, len(pairs), 100):
        chunk = pairs[start:start + 100]
        lines.append("%d beginbfchar" % len(chunk))
        for code, text in chunk:
            lines.append("<%04X> <%s>" % (code, "".join("%04X" % ord(c) for c in text)))
        lines.append("endbfchar")
    lines.append("endcmap CMapName currentdict /CMap defineresource pop end end")
    return "\n".join(lines)


def composite_font(writer, first, program, family, text, vertical=False):
    """Objects first .. first + 4: Type 0 font over a CIDFontType2 with retained glyph ids; returns
    a function giving the codes of a string."""
    from fontTools.ttLib import TTFont
    font = TTFont(program)
    cmap = font.getBestCmap()
    glyph_order = font.getGlyphOrder()
    hmtx = font["hmtx"]
    scale = 1000.0 / font["head"].unitsPerEm
    gid = {c: glyph_order.index(cmap[ord(c)]) for c in set(text) if ord(c) in cmap}
    widths = " ".join("%d [%d]" % (g, round(hmtx[cmap[ord(c)]][0] * scale)) for c, g in sorted(gid.items(), key=lambda x: x[1]))
    data = subset(program, os.path.dirname(writer.path), family + ".ttf", text)
    writer.add(first, "<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding /%s /DescendantFonts [%d 0 R] "
               "/ToUnicode %d 0 R >>" % (family, "Identity-V" if vertical else "Identity-H", first + 1, first + 2))
    writer.add(first + 1, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /%s /CIDSystemInfo << /Registry (Adobe) "
               "/Ordering (Identity) /Supplement 0 >> /W [%s] /CIDToGIDMap /Identity /FontDescriptor %d 0 R >>"
               % (family, widths, first + 3))
    writer.stream(first + 2, "", to_unicode({g: c for c, g in gid.items()}))
    writer.add(first + 3, "<< /Type /FontDescriptor /FontName /%s /Flags 4 /FontBBox [-1000 -300 2000 1100] "
               "/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /FontFile2 %d 0 R >>"
               % (family, first + 4))
    writer.stream(first + 4, "/Length1 %d" % len(data), data)
    return lambda s: "<" + "".join("%04X" % gid[c] for c in s) + ">"


def make_truetype(folder):
    from fontTools.ttLib import TTFont
    writer = Writer()
    writer.path = os.path.join(folder, "truetype.pdf")
    text = "".join(PARAGRAPHS[:3])
    latin = "".join(sorted(set(text + " ")))
    font = TTFont(DEJAVU)
    cmap = font.getBestCmap()
    scale = 1000.0 / font["head"].unitsPerEm
    widths = " ".join(str(round(font["hmtx"][cmap[c]][0] * scale)) if c in cmap else "0" for c in range(32, 127))
    data = subset(DEJAVU, folder, "dejavu-simple.ttf", latin, ("--notdef-outline",))
    writer.add(5, "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+DejaVuSans /FirstChar 32 /LastChar 126 "
               "/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>" % widths)
    writer.add(6, "<< /Type /FontDescriptor /FontName /ABCDEF+DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
               "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 7 0 R >>")
    writer.stream(7, "/Length1 %d" % len(data), data)
    codes = composite_font(writer, 10, DEJAVU, "DejaVuSans-Identity", "".join(PARAGRAPHS[3:]))
    content = ["BT /F1 11 Tf 14 TL 72 720 Td"]
    for line in PARAGRAPHS[:3]:
        content.append("%s Tj T*" % literal(line))
    content.append("/F2 11 Tf 0 -20 Td")
    for line in PARAGRAPHS[3:]:
        content.append("%s Tj T*" % codes(line))
    content.append("ET")
    writer.stream(4, "", "\n".join(content) + "\n")
    page_tree(writer, [(4, "<< /Font << /F1 5 0 R /F2 10 0 R >> >>", "")], first=3)
    writer.save(writer.path)


def make_vertical(folder):
    writer = Writer()
    writer.path = os.path.join(folder, "vertical.pdf")
    columns = ["縦書きの文章です", "日本語のテキスト", "中文竖排文字测试"]
    codes = composite_font(writer, 10, DROID, "DroidSansFallback", "".join(columns), vertical=True)
    content = ["BT /F1 20 Tf"]
    x = 500
    for column in columns:
        content.append("1 0 0 1 %d 720 Tm %s Tj" % (x, codes(column)))
        x -= 40
    content.append("ET")
    writer.stream(4, "", "\n".join(content) + "\n")
    page_tree(writer, [(4, "<< /Font << /F1 10 0 R >> >>", "")])
    writer.save(writer.path)


def make_rtl(folder):
    writer = Writer()
    writer.path = os.path.join(folder, "rtl.pdf")
    word = "\u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645"
    codes = composite_font(writer, 10, DEJAVU, "DejaVuSans-Arabic", word + "abc")
    from fontTools.ttLib import TTFont
    font = TTFont(DEJAVU)
    cmap = font.getBestCmap()
    # Each letter placed right to left, stored in logical order.
    content = ["BT /F1 16 Tf"]
    x = 400.0
    for c in word:
        advance = font["hmtx"][cmap[ord(c)]][0] * 16.0 / font["head"].unitsPerEm
        x -= advance
        content.append("1 0 0 1 %.3f 700 Tm %s Tj" % (x, codes(c)))
    content.append("1 0 0 1 72 660 Tm %s Tj ET" % codes("abc"))
    writer.stream(4, "", "\n".join(content) + "\n")
    page_tree(writer, [(4, "<< /Font << /F1 10 0 R >> >>", "")])
    writer.save(writer.path)


def make_type3(folder):
    writer = Writer()
    procs = []
    names = "abcdefghijklmnopqrstuvwxyz"
    for k, name in enumerate(names):
        writer.stream(20 + k, "", "%d 0 0 0 %d 700 d1 40 0 %d 650 re f" % (500 + 10 * k, 500 + 10 * k, 420 + 10 * k))
        procs.append("/%s %d 0 R" % (name, 20 + k))
    widths = " ".join(str(500 + 10 * k) for k in range(26))
    writer.add(5, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 800 700] "
               "/CharProcs << %s >> /Encoding << /Type /Encoding /Differences [97 %s] >> /FirstChar 97 "
               "/LastChar 122 /Widths [%s] /Resources << >> >>" % (" ".join(procs), " ".join("/" + n for n in names),
                                                                   widths))
    lines = ["the type three font draws boxes", "every glyph has its own width", "and standard glyph names"]
    content = ["BT /F1 14 Tf 18 TL 72 700 Td"] + ["%s Tj T*" % literal(l) for l in lines] + ["ET"]
    writer.stream(4, "", "\n".join(content) + "\n")
    page_tree(writer, [(4, "<< /Font << /F1 5 0 R >> >>", "")])
    writer.save(os.path.join(folder, "type3.pdf"))


def make_simple(folder, name, content, extra_objects=(), page_extra="", xobjects=""):
    writer = Writer()
    writer.add(5, HELVETICA)
    for number, body in extra_objects:
        if isinstance(body, tuple):
            writer.stream(number, body[0], body[1])
        else:
            writer.add(number, body)
    writer.stream(4, "", content)
    page_tree(writer, [(4, "<< /Font << /F1 5 0 R >> /XObject << %s >> >>" % xobjects, page_extra)])
    writer.save(os.path.join(folder, name))


def make_pages(folder):
    make_simple(folder, "rotate90.pdf", helvetica_lines(PARAGRAPHS), page_extra="/Rotate 90")
    make_simple(folder, "invisible.pdf",
                helvetica_lines(PARAGRAPHS[:3]) + "BT 3 Tr /F1 12 Tf 72 400 Td (Hidden words under the page) Tj ET\n")
    resources = "/Resources << /Font << /F1 5 0 R >> /XObject << /Self 20 0 R >> >>"
    make_simple(folder, "forms.pdf", "/Self Do\nq 1 0 0 1 0 -300 cm /Outer Do Q\n", [
        (20, ("/Type /XObject /Subtype /Form /BBox [0 0 612 792] " + resources,
              helvetica_lines(["This form draws itself once."]) + "/Self Do\n")),
        (21, ("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Matrix [1 0 0 1 0 -40] "
              "/Resources << /Font << /F1 5 0 R >> /XObject << /Innermost 23 0 R >> >>",
              helvetica_lines(["Text two forms deep."], top=600) + "/Innermost Do\n")),
        (22, ("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Matrix [1 0 0 1 20 -40] "
              "/Resources << /Font << /F1 5 0 R >> /XObject << /Inner 21 0 R >> >>",
              helvetica_lines(["Text one form deep."], top=620) + "/Inner Do\n")),
        (23, ("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>",
              helvetica_lines(["Text three forms deep."], top=560))),
    ], xobjects="/Self 20 0 R /Outer 22 0 R")


def make_failing(folder):
    writer = Writer()
    writer.add(5, HELVETICA)
    pages = []
    for k, words in enumerate(["First page", "Second page", "Third page"]):
        if k == 1:
            writer.add(10 + k, b"<< /Filter /NoSuchFilter /Length 4 >>\nstream\nabcd\nendstream")
        else:
            writer.stream(10 + k, "", helvetica_lines([words]))
        pages.append((10 + k, "<< /Font << /F1 5 0 R >> >>", ""))
    page_tree(writer, pages, first=20)
    writer.save(os.path.join(folder, "failing.pdf"))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    make_born(folder)
    make_truetype(folder)
    make_vertical(folder)
    make_rtl(folder)
    make_type3(folder)
    make_pages(folder)
    make_failing(folder)
    names = ["born.pdf", "cairo.pdf", "truetype.pdf", "vertical.pdf", "type3.pdf", "rotate90.pdf", "invisible.pdf",
             "forms.pdf", "rtl.pdf", "failing.pdf"]
    for name, source in MANUALS.items():
        if os.path.exists(source):
            with gzip.open(source, "rb") as f, open(os.path.join(folder, name), "wb") as out:
                shutil.copyfileobj(f, out)
            names.append(name)
    with open(os.path.join(folder, "manifest.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
