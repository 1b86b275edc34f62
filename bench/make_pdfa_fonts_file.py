#!/usr/bin/python3
"""The 200-page file of the PDF/A font benchmarks: 10 simple and 4 composite fonts on every page.

  make_pdfa_fonts_file.py OUT.pdf

Simple: Helvetica, Times-Roman, Courier, Helvetica-Bold and Times-Bold (Type 1, not embedded),
Arial (TrueType, not embedded), DejaVuSans (embedded, Widths as its own), DejaVuSans-Bold (Widths
5/1000 em wider), DejaVuSerif (Differences) and DejaVuSansMono (embedded). Composite: DejaVuSans
and DejaVuSerif as CIDFontType2 over Identity-H, and a pyftsubset cut of Noto Sans CJK JP as
CIDFontType0 (CIDFontType0C and OpenType).
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "data"))
from pdf_fixtures import Pdf  # noqa: E402

from fontTools.ttLib import TTFont  # noqa: E402

DEJAVU = "/usr/share/fonts/truetype/dejavu/"
NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
CJK = "日本語のテキスト文字"
PAGES = 200
LINE = "The quick brown fox jumps over the lazy dog 0123456789"


def main():
    out = sys.argv[1]
    pdf = Pdf()
    fonts = []  # (resource name, object number)
    number = [100]

    def new(body, stream=None):
        n = number[0]
        number[0] += 1
        if stream is None:
            pdf.add(n, body)
        else:
            pdf.stream(n, body, stream)
        return n

    for base in ("Helvetica", "Times-Roman", "Courier", "Helvetica-Bold", "Times-Bold"):
        fonts.append(("S", new("<< /Type /Font /Subtype /Type1 /BaseFont /%s /Encoding /WinAnsiEncoding >>" % base)))
    descriptor = new("<< /Type /FontDescriptor /FontName /Arial /Flags 32 /FontBBox [-665 -325 2000 1040] "
                     "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 >>")
    fonts.append(("S", new("<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding "
                           "/FirstChar 32 /LastChar 126 /Widths [%s] /FontDescriptor %d 0 R >>" %
                           (" ".join(["556"] * 95), descriptor))))
    for file, extra, encoding in (("DejaVuSans.ttf", 0, "/WinAnsiEncoding"), ("DejaVuSans-Bold.ttf", 5, "/WinAnsiEncoding"),
                                  ("DejaVuSerif.ttf", 0, "<< /BaseEncoding /WinAnsiEncoding /Differences [65 /A] >>"),
                                  ("DejaVuSansMono.ttf", 0, "/WinAnsiEncoding")):
        path = DEJAVU + file
        font = TTFont(path)
        cmap, upem = font.getBestCmap(), font["head"].unitsPerEm
        widths = " ".join("%.3f" % (font["hmtx"][cmap[c]][0] * 1000 / upem + extra) if c in cmap else "0"
                          for c in range(32, 127))
        data = open(path, "rb").read()
        program = new(b"/Length1 %d" % len(data), data)
        name = file[:-4]
        desc = new("<< /Type /FontDescriptor /FontName /%s /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
                   "/Ascent 760 /Descent -240 /CapHeight 729 /StemV 80 /FontFile2 %d 0 R >>" % (name, program))
        fonts.append(("S", new("<< /Type /Font /Subtype /TrueType /BaseFont /%s /FirstChar 32 /LastChar 126 "
                               "/Widths [%s] /Encoding %s /FontDescriptor %d 0 R >>" % (name, widths, encoding, desc))))
    for file in ("DejaVuSans.ttf", "DejaVuSerif.ttf"):
        path = DEJAVU + file
        font = TTFont(path)
        upem = font["head"].unitsPerEm
        runs = "0 [%s]" % " ".join("%.3f" % (font["hmtx"][g][0] * 1000 / upem) for g in font.getGlyphOrder())
        data = open(path, "rb").read()
        program = new(b"/Length1 %d" % len(data), data)
        name = file[:-4]
        desc = new("<< /Type /FontDescriptor /FontName /%s /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
                   "/Ascent 760 /Descent -240 /CapHeight 729 /StemV 80 /FontFile2 %d 0 R >>" % (name, program))
        cid = new("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /%s /CIDSystemInfo << /Registry (Adobe) "
                  "/Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R /CIDToGIDMap /Identity /W [%s] >>" %
                  (name, desc, runs))
        codes = "".join("%04X" % font.getGlyphID(font.getBestCmap()[ord(c)]) for c in LINE)
        fonts.append(("C" + codes, new("<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding /Identity-H "
                                       "/DescendantFonts [%d 0 R] >>" % (name, cid))))
    with tempfile.TemporaryDirectory() as work:
        cut = os.path.join(work, "cut.otf")
        subprocess.run(["pyftsubset", NOTO_CJK, "--font-number=0", "--text=" + CJK, "--layout-features=",
                        "--output-file=" + cut], check=True, capture_output=True)
        font = TTFont(cut)
        cmap, order = font.getBestCmap(), font.getGlyphOrder()
        cid_of = lambda name: 0 if name == ".notdef" else int(name[3:])  # noqa: E731
        runs = " ".join("%d [%d]" % (cid_of(g), font["hmtx"][g][0]) for g in order)
        codes = "".join("%04X" % cid_of(cmap[ord(c)]) for c in CJK)
        for subtype, data in ((b"/Subtype /CIDFontType0C", font.reader["CFF "]), (b"/Subtype /OpenType", open(cut, "rb").read())):
            program = new(subtype, data)
            desc = new("<< /Type /FontDescriptor /FontName /QWERTY+NotoSansCJKjp-Regular /Flags 4 /FontBBox "
                       "[-1002 -1048 2928 1808] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 733 /StemV 80 "
                       "/FontFile3 %d 0 R >>" % program)
            cid = new("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /QWERTY+NotoSansCJKjp-Regular /CIDSystemInfo "
                      "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R /W [%s] >>" %
                      (desc, runs))
            fonts.append(("C" + codes, new("<< /Type /Font /Subtype /Type0 /BaseFont /QWERTY+NotoSansCJKjp-Regular "
                                           "/Encoding /Identity-H /DescendantFonts [%d 0 R] >>" % cid)))
    resources = " ".join("/F%d %d 0 R" % (i, n) for i, (_, n) in enumerate(fonts))
    pdf.add(3, "<< /Font << %s >> >>" % resources)
    kids = []
    for page in range(PAGES):
        content = b"BT 11 TL 30 770 Td "
        for i, (kind, _) in enumerate(fonts):
            shown = ("(%s %d) Tj" % (LINE, page)).encode() if kind == "S" else ("<%s> Tj" % kind[1:]).encode()
            content += b"/F%d 9 Tf " % i + (shown + b" T* ") * 4
        content += b"ET"
        contents = new(b"", content)
        kids.append(new("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 3 0 R /Contents %d 0 R >>"
                        % contents))
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % k for k in kids), PAGES))
    open(out, "wb").write(pdf.build(b"/Root 1 0 R"))


if __name__ == "__main__":
    main()
