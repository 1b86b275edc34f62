#!/usr/bin/env python3
"""Makes the PDF files of the content-rewriting tests in the folder given as argument (a build
folder; nothing here is committed). Every file passes `qpdf --check`.

  layers.pdf      optional content: a shown and a hidden layer, a membership dictionary over
                  the hidden one, a hidden image and a hidden form (their /OC), nested forms, a
                  form that draws itself, hidden text inside a shown text object, a clip set in a
                  hidden block; page 2 starts with an extra Q, page 3 hides text inside a shown
                  text object; the three pages share one Resources dictionary and with it one
                  image and one form
  layers2.pdf     two hidden layers "Notes" and "Draft" and a shown "Body": a target layer
  kinds.pdf       one page of each kind of content: a white full-page background fill, a
                  scanned-page image drawn first, text, invisible text (Tr 3), fills, strokes, a
                  clip (W* n), an inline image, a shading, a logo image after the text, a form,
                  an XObject and a font no content names; pages 2 and 3 share page 1's Resources, page
                  3 draws a scan first, then text, then a logo
  type3.pdf       a Type 3 font whose glyph procedures show text in the font itself and in a
                  second font, a font nothing uses, an image drawn and a form nothing draws; the
                  page's Resources are its own
  deep.pdf        10,000 nested forms, a form drawing itself (A→A) and a pair (A→B→A)

manifest.txt lists "FILE PAGES" lines.
"""

import os
import sys
import zlib

OUT = sys.argv[1]
MANIFEST = []


class Pdf:
    """Numbered objects (1 is the catalog, 2 the page tree) and a classic xref table."""

    def __init__(self):
        self.objects = {}

    def add(self, num, body):
        self.objects[num] = body.encode("latin-1") if isinstance(body, str) else body

    def stream(self, num, entries, data, flate=False):
        if isinstance(data, str):
            data = data.encode("latin-1")
        if flate:
            data = zlib.compress(data)
            entries += " /Filter /FlateDecode"
        self.add(num, b"<< " + entries.encode("latin-1") + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")

    def write(self, name, pages):
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        for num in sorted(self.objects):
            offsets[num] = len(out)
            out += b"%d 0 obj\n" % num + self.objects[num] + b"\nendobj\n"
        size = max(offsets) + 1
        at = len(out)
        out += b"xref\n0 %d\n" % size
        for n in range(size):
            out += b"%010d 00000 n \n" % offsets[n] if n in offsets else b"0000000000 65535 f \n"
        out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, at)
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(out)
        MANIFEST.append("%s %d" % (name, pages))


def image_bytes(width, height, pattern):
    return bytes(pattern(x, y) for y in range(height) for x in range(width))


def layers():
    pdf = Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [10 0 R 11 0 R] "
               "/D << /ON [10 0 R] /OFF [11 0 R] /Order [10 0 R 11 0 R] >> >> >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 8 0 R] /Count 3 /MediaBox [0 0 300 300] >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 6 0 R >>")
    pdf.add(4, "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 7 0 R >>")
    pdf.add(5, "<< /Font << /F1 20 0 R >> /Properties << /Shown 10 0 R /Hidden 11 0 R /Either 12 0 R >> "
               "/XObject << /Im1 21 0 R /ImHidden 22 0 R /Fm1 23 0 R /FmHidden 24 0 R /FmSelf 26 0 R >> "
               "/Shading << /Sh1 27 0 R >> >>")
    page1 = (
        "q 0 0 1 rg 20 20 100 40 re f Q\n"
        "BT /F1 14 Tf 20 260 Td (Always shown) Tj ET\n"
        "/OC /Shown BDC BT /F1 14 Tf 20 240 Td (Shown layer) Tj ET /Span BMC 1 0 0 RG 20 230 m 200 230 l S EMC EMC\n"
        "/OC /Hidden BDC BT /F1 14 Tf 20 210 Td (Hidden layer text) Tj ET 0 1 0 rg 150 20 100 100 re f "
        "q 100 0 0 100 150 150 cm /Sh1 sh Q EMC\n"
        "/OC /Either BDC BT /F1 12 Tf 20 170 Td (Membership text) Tj ET EMC\n"
        "/OC /Hidden BDC 0 0 150 300 re W n EMC\n"
        "q 50 0 0 50 200 200 cm /Im1 Do Q q 50 0 0 50 230 230 cm /ImHidden Do Q\n"
        "/Fm1 Do /FmHidden Do /FmSelf Do\n"
        "q 0.2 g 0 0 300 8 re f Q\n"
    )
    pdf.stream(6, "", page1, flate=True)
    # An extra Q first, as real files have (pdftoppm draws nothing of such a page).
    pdf.stream(7, "", "Q q 60 0 0 60 20 20 cm /Im1 Do Q /Fm1 Do BT /F1 12 Tf 20 280 Td (Page two) Tj ET\n"
                      "/OC /Hidden BDC BT /F1 12 Tf 20 100 Td (Page two hidden) Tj ET EMC\n")
    # Hidden text inside a shown text object, and shown text in a text object a hidden block began:
    # pdftoppm leaves the hidden text's place empty, mutool draws it.
    pdf.add(8, "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 9 0 R >>")
    pdf.stream(9, "", "BT /F1 14 Tf 20 190 Td (Before ) Tj /OC /Hidden BDC (secret) Tj EMC ( after) Tj ET\n"
                      "/OC /Hidden BDC BT /F1 14 Tf 20 150 Td (Gone) Tj 0 -20 Td (gone) Tj EMC ( stays) Tj ET\n")
    pdf.add(10, "<< /Type /OCG /Name (Shown) >>")
    pdf.add(11, "<< /Type /OCG /Name (Hidden) >>")
    pdf.add(12, "<< /Type /OCMD /OCGs [11 0 R] /P /AnyOn >>")
    pdf.add(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.stream(21, "/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8",
               bytes((x * 60, y * 60, 128) [i] for y in range(4) for x in range(4) for i in range(3)))
    pdf.stream(22, "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                   "/OC 11 0 R", b"\x00\x80\xc0\xff")
    # Fm1 draws Fm2, whose content has a hidden block of its own.
    pdf.stream(23, "/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources << /XObject << /Fm2 25 0 R >> "
                   "/Properties << /H 11 0 R >> /Font << /F1 20 0 R >> >>",
               "/Fm2 Do /OC /H BDC BT /F1 10 Tf 200 60 Td (Hidden in form) Tj ET EMC")
    pdf.stream(24, "/Type /XObject /Subtype /Form /BBox [0 0 300 300] /OC 11 0 R "
                   "/Resources << /Font << /F1 20 0 R >> >>",
               "BT /F1 10 Tf 200 40 Td (Hidden form) Tj ET")
    pdf.stream(25, "/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources << /Properties << /H 11 0 R >> "
                   "/Font << /F1 20 0 R >> >>",
               "BT /F1 10 Tf 200 80 Td (Nested form) Tj ET /OC /H BDC 0 0 1 rg 200 90 20 20 re f EMC")
    pdf.stream(26, "/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources << /XObject << /Me 26 0 R >> >>",
               "0.5 g 250 10 20 20 re f /Me Do")
    pdf.add(27, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function << /FunctionType 2 "
                "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>")
    pdf.write("layers.pdf", 3)


def layers2():
    pdf = Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [10 0 R 11 0 R 12 0 R] "
               "/D << /OFF [11 0 R 12 0 R] >> >> >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 200] >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 20 0 R >> "
               "/Properties << /B 10 0 R /N 11 0 R /D 12 0 R >> >> /Contents 4 0 R >>")
    pdf.stream(4, "", "/OC /B BDC BT /F1 12 Tf 20 150 Td (Body text) Tj ET EMC\n"
                      "/OC /N BDC BT /F1 12 Tf 20 120 Td (Notes text) Tj ET EMC\n"
                      "/OC /D BDC BT /F1 12 Tf 20 90 Td (Draft text) Tj ET EMC\n")
    pdf.add(10, "<< /Type /OCG /Name (Body) >>")
    pdf.add(11, "<< /Type /OCG /Name (Notes) >>")
    pdf.add(12, "<< /Type /OCG /Name (Draft) >>")
    pdf.add(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.write("layers2.pdf", 1)


def kinds():
    pdf = Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 8 0 R] /Count 3 /MediaBox [0 0 300 300] >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 6 0 R >>")
    pdf.add(4, "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 7 0 R >>")
    # Page 3: a scan drawn first, then text, then a logo.
    pdf.add(8, "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 9 0 R >>")
    pdf.stream(9, "", "q 300 0 0 300 0 0 cm /Scan Do Q BT /F1 12 Tf 20 150 Td (Scanned page) Tj ET "
                      "q 40 0 0 20 240 260 cm /Logo Do Q")
    pdf.add(5, "<< /Font << /F1 20 0 R /F2 21 0 R /Unused 22 0 R >> "
               "/XObject << /Scan 30 0 R /Logo 31 0 R /Fm1 32 0 R /Spare 33 0 R >> "
               "/Shading << /Sh1 40 0 R >> >>")
    page = (
        "1 g 0 0 300 300 re f\n"
        "q 300 0 0 300 0 0 cm /Scan Do Q\n"
        "0 g BT /F1 18 Tf 20 250 Td (Visible words) Tj 0 -24 Td [(Kerned) -250 (line)] TJ ET\n"
        "BT 3 Tr /F2 12 Tf 20 200 Td (invisible ocr layer) Tj ET\n"
        "0 0 1 rg 20 120 80 50 re f\n"
        "1 0 0 RG 4 w 120 120 m 280 170 l S\n"
        "q 0 0 m 150 0 l 150 150 l h W* n 0 1 0 rg 10 10 200 90 re f Q\n"
        "q 40 0 0 40 200 20 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x10\x60\xa0\xf0 EI Q\n"
        "q 60 0 0 60 120 20 cm /Sh1 sh Q\n"
        "q 40 0 0 20 240 260 cm /Logo Do Q\n"
        "/Fm1 Do\n"
    )
    pdf.stream(6, "", page.encode("latin-1"))
    pdf.stream(7, "", "BT /F1 12 Tf 20 20 Td (Second page) Tj ET q 50 0 0 50 100 100 cm /Logo Do Q /Fm1 Do")
    pdf.add(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.add(21, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")
    pdf.add(22, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>")
    pdf.stream(30, "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8",
               image_bytes(8, 8, lambda x, y: 200 + (x ^ y) * 6), flate=True)
    pdf.stream(31, "/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
               bytes((255 * (x & 1), 80 * y, 200)[i] for y in range(2) for x in range(4) for i in range(3)))
    pdf.stream(32, "/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources << /Font << /F1 20 0 R >> "
                   "/XObject << /Logo 31 0 R >> >>",
               "BT /F1 10 Tf 150 60 Td (Form text) Tj ET 0.3 g 150 40 60 10 re f 0 0 1 RG 150 30 m 220 30 l S "
               "q 20 0 0 10 230 40 cm /Logo Do Q")
    pdf.stream(33, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 10 10 re f")
    pdf.add(40, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 1] /Function << /FunctionType 2 "
                "/Domain [0 1] /C0 [1 1 0] /C1 [0 1 1] /N 1 >> >>")
    pdf.write("kinds.pdf", 3)


def type3():
    pdf = Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /T3 10 0 R /F1 20 0 R /Inner 21 0 R "
               "/Unused 22 0 R >> /XObject << /Used 30 0 R /Spare 31 0 R >> >> /Contents 4 0 R >>")
    pdf.stream(4, "", "BT /T3 24 Tf 20 100 Td (ab) Tj ET BT /F1 10 Tf 20 50 Td (Plain) Tj ET "
                      "q 30 0 0 30 150 150 cm /Used Do Q")
    pdf.stream(30, "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
               b"\x20\x80\xc0\xf0")
    pdf.stream(31, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 10 10 re f")
    pdf.add(10, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                "/CharProcs << /a 11 0 R /b 12 0 R >> /Encoding << /Type /Encoding /Differences [97 /a /b] >> "
                "/FirstChar 97 /LastChar 98 /Widths [1000 1000] >>")
    # Glyph a draws a square and shows glyph b of its own font; glyph b shows text in /Inner.
    pdf.stream(11, "", "1000 0 0 0 1000 1000 d1 0 0 500 500 re f BT /T3 1 Tf (b) Tj ET")
    pdf.stream(12, "", "1000 0 0 0 1000 1000 d1 BT /Inner 400 Tf 0 0 Td (x) Tj ET")
    pdf.add(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.add(21, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")
    pdf.add(22, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>")
    pdf.write("type3.pdf", 1)


def deep():
    pdf = Pdf()
    count = 10000
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R] /D << /OFF [5 0 R] >> >> >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Deep 100 0 R /Self 6 0 R /A 7 0 R >> "
               "/Properties << /H 5 0 R >> >> /Contents 4 0 R >>")
    pdf.stream(4, "", "/Deep Do /Self Do /A Do /OC /H BDC 0 0 10 10 re f EMC")
    pdf.add(5, "<< /Type /OCG /Name (H) >>")
    pdf.stream(6, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Self 6 0 R >> >>",
               "0 0 1 1 re f /Self Do")
    pdf.stream(7, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /B 8 0 R >> >>",
               "/B Do")
    pdf.stream(8, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /A 7 0 R >> >>",
               "/A Do")
    for i in range(count):
        num = 100 + i
        nxt = "/XObject << /N %d 0 R >> " % (num + 1) if i + 1 < count else ""
        pdf.stream(num, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << %s/Properties << /H 5 0 R >> >>"
                   % nxt, "/N Do /OC /H BDC 0 0 1 1 re f EMC" if nxt else "0 0 1 1 re f")
    pdf.write("deep.pdf", 1)


def main():
    os.makedirs(OUT, exist_ok=True)
    layers()
    layers2()
    kinds()
    type3()
    deep()
    with open(os.path.join(OUT, "manifest.txt"), "w") as f:
        f.write("\n".join(MANIFEST) + "\n")


main()
