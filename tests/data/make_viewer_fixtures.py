#!/usr/bin/env python3
"""Builds the PDF files of the viewer tests, object by object with the raw writer of
pdf_fixtures.py, and checks each with `qpdf --check`.

  make_viewer_fixtures.py OUTDIR

  rects.pdf      five pages of mixed sizes, each a grid of numbered rectangles in colours that
                 tell the pages and the cells apart (no two cells of a page alike)
  rotated.pdf    /Rotate 90 and 270 (and one page without), each with a CropBox away from the
                 MediaBox's origin and content that looks different under every turn
  links.pdf      four pages; page 1 carries GoTo links to an XYZ, a FitH and a FitR destination,
                 a link to a named destination, a URI link and a GoTo to a page the file does
                 not have
  annots.pdf     a Stamp and a Highlight annotation, both with their appearances
  text.pdf       a page of Helvetica text in lines at known places
  pages500.pdf   500 pages of numbered rectangles, for the cache and the benchmark
  text_fields.pdf  text fields for the in-page editor: a multiline field with MaxLen 5 and
                 single-line fields with Q 0, 1 and 2, each holding a value
  choices.pdf    an editable combo box, a 50-option multi-select list scrolled to TI 3, a check
                 box and radio kids A/B/A, each with its appearances, for the choice and button
                 controls
  redact.pdf     a Redact annotation with its normal and rollover appearances (and RO), and one
                 without QuadPoints
  popup.pdf      a red Text note with an open Popup beside it
  live.pdf       two pages of the live kinds with their appearances: Square, Circle, Ink, Text
                 and FreeText annotations and text widgets on page 1 (a, b read-only, c required,
                 d hidden, an unsigned signature field), widgets e and f on page 2 and a Redact
                 annotation without QuadPoints whose rollover appearance is green
  tools.pdf      the annotations the tools edit, each with an appearance and every number a
                 multiple of 3 (whole pixels at 96 dpi and zooms 1 and 2): Square with RD, Circle,
                 Line, Polygon, PolyLine, Ink of two strokes, FreeText with a callout, Text with a
                 Popup, Highlight and Stamp on page 1; page 2 at /Rotate 90 with a CropBox offset
                 carries a Square, an Ink and a Line; each annotation is named (NM) "a" and its
                 object number
  snapshot.pdf   the page kinds an area snapshot must draw as other renderers do: filled
                 rectangles, stroked lines, a linear and a radial gradient, an image and Helvetica
                 text; page 2 is the same page at /Rotate 90 with a CropBox offset

OUTDIR/manifest.txt lists "FILE GROUP TRAITS" lines; for links.pdf one line per link with its
rectangle and what it leads to, so the tests compare against the file and not against a copy
of these numbers.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdf_fixtures import Pdf, write, append_manifest  # noqa: E402

HELV = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def colour(page, cell):
    """A light colour of its own for every cell of every page, so that black text and marks stay
    readable on it."""
    r = 96 + (page * 67 + cell * 29) % 160
    g = 96 + (page * 151 + cell * 83) % 160
    b = 96 + (cell * 47 + 40 + page * 13) % 160
    return b"%.3f %.3f %.3f" % (r / 255, g / 255, b / 255)


def rect_content(page, width, height, cols=3, rows=4):
    """A grid of filled rectangles with the page and cell number in each, and a black mark in the
    top-left corner so that turns and mirrors show."""
    out = bytearray()
    cw, ch = width / cols, height / rows
    for row in range(rows):
        for col in range(cols):
            cell = row * cols + col
            x, y = col * cw + 4, height - (row + 1) * ch + 4
            out += colour(page, cell) + b" rg %.2f %.2f %.2f %.2f re f\n" % (x, y, cw - 8, ch - 8)
            out += b"0 g BT /F1 14 Tf %.2f %.2f Td (%d.%d) Tj ET\n" % (x + 6, y + 6, page + 1, cell)
    out += b"0 g 0 %.2f 40 20 re f\n" % (height - 20)
    return bytes(out)


def pages_file(sizes, content_of, page_entries=lambda i: b"", extra=None, catalog=b""):
    """Catalog 1, Pages 2, font 3, then per page its object and its content stream."""
    pdf = Pdf()
    kids = []
    num = 10
    for i, (w, h) in enumerate(sizes):
        kids.append(b"%d 0 R" % num)
        pdf.add(num, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %s %s] /Resources << /Font << /F1 3 0 R >> >>"
                b" /Contents %d 0 R %s >>" % (b"%g" % w, b"%g" % h, num + 1, page_entries(i)))
        pdf.stream(num + 1, b"", content_of(i, w, h))
        num += 2
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R %s >>" % catalog)
    pdf.add(2, b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(kids), len(kids)))
    pdf.add(3, HELV)
    if extra:
        extra(pdf, kids)
    return pdf.build(b"/Root 1 0 R")


def page_ref(n):
    """The object number of page n (0-based) in a file of pages_file."""
    return 10 + 2 * n


def rects(outdir, m):
    sizes = [(612, 792), (842, 595), (200, 300), (300, 1200), (500, 500)]
    data = pages_file(sizes, lambda i, w, h: rect_content(i, w, h))
    write(outdir, "rects.pdf", data, m, "good", pages=len(sizes),
          sizes=",".join("%dx%d" % s for s in sizes))


def rotated(outdir, m):
    turns = [90, 270, 0]
    crop = b"/CropBox [36 48 576 744]"

    def entries(i):
        return crop + (b" /Rotate %d" % turns[i] if turns[i] else b"")

    data = pages_file([(612, 792)] * len(turns), lambda i, w, h: rect_content(i, w, h), entries)
    write(outdir, "rotated.pdf", data, m, "good", pages=len(turns), rotate=",".join(map(str, turns)),
          cropbox="36,48,576,744")


def links(outdir, m):
    # (name, rectangle on page 1, action or destination entries, traits the tests check)
    specs = [
        ("xyz", (72, 650, 272, 690), b"/Dest [%d 0 R /XYZ 72 700 0]" % page_ref(2),
         dict(page=2, x=72, y=700)),
        ("fith", (72, 590, 272, 630), b"/A << /S /GoTo /D [%d 0 R /FitH 500] >>" % page_ref(1),
         dict(page=1, y=500)),
        ("fitr", (72, 530, 272, 570), b"/Dest [%d 0 R /FitR 100 200 300 400]" % page_ref(3),
         dict(page=3, fitr="100,200,300,400")),
        ("named", (72, 470, 272, 510), b"/A << /S /GoTo /D (chapter2) >>", dict(page=1, x=50, y=600)),
        ("uri", (72, 410, 272, 450), b"/A << /S /URI /URI (https://example.com/viewer) >>",
         dict(uri="https://example.com/viewer")),
        ("nopage", (72, 350, 272, 390), b"/A << /S /GoTo /D [99 0 R /XYZ 0 0 0] >>", dict(error="format")),
    ]

    def extra(pdf, kids):
        annots = []
        for k, (name, r, action, _) in enumerate(specs):
            num = 100 + k
            annots.append(b"%d 0 R" % num)
            pdf.add(num, b"<< /Type /Annot /Subtype /Link /Rect [%d %d %d %d] /Border [0 0 1] %s >>"
                    % (r + (action,)))
        pdf.add(200, b"<< /Names [(chapter2) [%d 0 R /XYZ 50 600 0]] >>" % page_ref(1))
        pdf.add(201, b"<< /Dests 200 0 R >>")
        # Object 99 is the dictionary a broken link names: not a page.
        pdf.add(99, b"<< /Type /Foo >>")
        pdf.objects[:] = [(n, g, b.replace(b"/Contents %d 0 R" % (page_ref(0) + 1),
                                           b"/Contents %d 0 R /Annots [%s]" % (page_ref(0) + 1, b" ".join(annots))))
                          if n == page_ref(0) else (n, g, b) for n, g, b in pdf.objects]

    def content_of(i, w, h):
        out = rect_content(i, w, h, cols=1, rows=1) if i else b""
        if i == 0:
            for name, r, _, _ in specs:
                out += b"0 g BT /F1 12 Tf %d %d Td (%s) Tj ET\n" % (r[0] + 4, r[1] + 12, name.encode())
        return out

    data = pages_file([(612, 792)] * 4, content_of, extra=extra, catalog=b"/Names 201 0 R")
    write(outdir, "links.pdf", data, m, "good", pages=4, links=len(specs))
    for name, r, _, traits in specs:
        m.append(("links.pdf#" + name, "link", dict(traits, rect="%d,%d,%d,%d" % r)))


def annots(outdir, m):
    def extra(pdf, kids):
        stamp_ap = b"1 0 0 rg 0 0 160 60 re f 1 g BT /F1 24 Tf 14 20 Td (APPROVED) Tj ET\n"
        pdf.stream(300, b"/Type /XObject /Subtype /Form /BBox [0 0 160 60] /Resources << /Font << /F1 3 0 R >> >>",
                   stamp_ap)
        pdf.add(301, b"<< /Type /Annot /Subtype /Stamp /Rect [300 600 460 660] /Name /Approved /F 4"
                b" /AP << /N 300 0 R >> >>")
        hl_ap = b"/GS0 gs 1 1 0 rg 0 0 200 20 re f\n"
        pdf.stream(302, b"/Type /XObject /Subtype /Form /BBox [0 0 200 20]"
                   b" /Resources << /ExtGState << /GS0 << /BM /Multiply /ca 1 >> >> >>", hl_ap)
        pdf.add(303, b"<< /Type /Annot /Subtype /Highlight /Rect [72 696 272 716] /C [1 1 0] /F 4"
                b" /QuadPoints [72 716 272 716 72 696 272 696] /AP << /N 302 0 R >> >>")
        pdf.objects[:] = [(n, g, b.replace(b"/Contents", b"/Annots [301 0 R 303 0 R] /Contents"))
                          if n == page_ref(0) else (n, g, b) for n, g, b in pdf.objects]

    def content_of(i, w, h):
        return rect_content(i, w, h, cols=2, rows=2) + b"0 g BT /F1 18 Tf 76 700 Td (Highlighted words) Tj ET\n"

    data = pages_file([(612, 792)], content_of, extra=extra)
    write(outdir, "annots.pdf", data, m, "good", pages=1, annots="Stamp,Highlight")


TEXT_LINES = [
    "The quick brown fox jumps over the lazy dog.",
    "Pack my box with five dozen liquor jugs.",
    "Sphinx of black quartz, judge my vow.",
    "How vexingly quick daft zebras jump!",
    "Numbers 0123456789 and signs (a+b) = c.",
]


def text(outdir, m):
    def content_of(i, w, h):
        out = bytearray(b"0 g BT /F1 16 Tf 72 720 Td 24 TL\n")
        for line in TEXT_LINES:
            out += b"(%s) Tj T*\n" % line.encode().replace(b"(", b"\\(").replace(b")", b"\\)")
        out += b"ET\n"
        return bytes(out)

    data = pages_file([(612, 792)], content_of)
    write(outdir, "text.pdf", data, m, "good", pages=1, lines=len(TEXT_LINES))


def pages500(outdir, m):
    sizes = [(612, 792) if i % 5 else (792, 612) for i in range(500)]
    data = pages_file(sizes, lambda i, w, h: rect_content(i, w, h, cols=2, rows=2))
    write(outdir, "pages500.pdf", data, m, "bench", pages=500)


def text_fields(outdir, m):
    """Fields 400 on, one widget each (merged), on the only page; Helvetica from the form's DR."""
    specs = [
        ("multi5", b"/Ff 4096 /MaxLen 5 /V (ab)", b"72 600 272 680"),
        ("q0", b"/Q 0 /V (left)", b"72 540 272 564"),
        ("q1", b"/Q 1 /V (centre)", b"72 500 272 524"),
        ("q2", b"/Q 2 /V (right)", b"72 460 272 484"),
    ]

    def extra(pdf, kids):
        nums = []
        for k, (name, entries, rect) in enumerate(specs):
            num = 400 + k
            nums.append(b"%d 0 R" % num)
            pdf.add(num, b"<< /Type /Annot /Subtype /Widget /F 4 /P %d 0 R /Rect [%s] /T (%s) /FT /Tx"
                    b" /DA (/Helv 12 Tf 0 g) /MK << /BG [1] /BC [0] >> %s >>"
                    % (page_ref(0), rect, name.encode(), entries))
        annots = b" ".join(nums)
        pdf.objects[:] = [(n, g, b.replace(b"/Contents", b"/Annots [%s] /Contents" % annots))
                          if n == page_ref(0) else (n, g, b) for n, g, b in pdf.objects]
        pdf.add(399, b"<< /Fields [%s] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 3 0 R >> >> >>" % annots)

    data = pages_file([(612, 792)], lambda i, w, h: b"", extra=extra, catalog=b"/AcroForm 399 0 R")
    write(outdir, "text_fields.pdf", data, m, "good", pages=1, fields=len(specs))


def choice_forms(outdir, m):
    """Fields 300 on: combo 300, list 301, check box 302, radio 303 with kids 304-306; the
    appearance states of the buttons in 310-313."""
    def extra(pdf, kids):
        opts = b"[" + b" ".join(b"(item %d)" % i for i in range(50)) + b"]"
        da = b"/DA (/Helv 10 Tf 0 g) /MK << /BC [0] /BG [1 1 1] >>"
        pdf.add(300, b"<< /FT /Ch /T (combo) /Ff %d /Opt [(alpha) (beta) (gamma)] /V (beta) /Type /Annot"
                b" /Subtype /Widget /Rect [72 700 272 720] /F 4 /P %d 0 R %s >>" % (0x20000 | 0x40000, page_ref(0), da))
        pdf.add(301, b"<< /FT /Ch /T (list) /Ff %d /Opt %s /TI 3 /Type /Annot /Subtype /Widget"
                b" /Rect [72 500 272 680] /F 4 /P %d 0 R %s >>" % (0x200000, opts, page_ref(0), da))
        on = b"0 g 2 2 16 16 re f"
        pdf.stream(310, b"/Type /XObject /Subtype /Form /BBox [0 0 20 20]", on)
        pdf.stream(311, b"/Type /XObject /Subtype /Form /BBox [0 0 20 20]", b"0 G 1 1 18 18 re S")
        pdf.stream(312, b"/Type /XObject /Subtype /Form /BBox [0 0 20 20]", b"0.5 g 0 0 20 20 re f")
        pdf.stream(313, b"/Type /XObject /Subtype /Form /BBox [0 0 20 20]", b"0 0 1 rg 2 2 16 16 re f")
        states = lambda name: (b"/AP << /N << /%s 310 0 R /Off 311 0 R >> /D << /%s 312 0 R /Off 312 0 R >>"
                               b" /R << /%s 313 0 R /Off 311 0 R >> >>" % (name, name, name))
        pdf.add(302, b"<< /FT /Btn /T (check) /Type /Annot /Subtype /Widget /Rect [72 440 92 460] /F 4"
                b" /P %d 0 R /AS /Off %s >>" % (page_ref(0), states(b"Yes")))
        pdf.add(303, b"<< /FT /Btn /T (radio) /Ff 49152 /Kids [304 0 R 305 0 R 306 0 R] >>")
        for i, (num, name) in enumerate(((304, b"A"), (305, b"B"), (306, b"A"))):
            pdf.add(num, b"<< /Type /Annot /Subtype /Widget /Parent 303 0 R /Rect [%d 400 %d 420] /F 4"
                    b" /P %d 0 R /AS /Off %s >>" % (72 + 40 * i, 92 + 40 * i, page_ref(0), states(name)))
        pdf.add(320, b"<< /Fields [300 0 R 301 0 R 302 0 R 303 0 R] /DA (/Helv 0 Tf 0 g)"
                b" /DR << /Font << /Helv 3 0 R >> >> >>")
        annots = b"/Annots [300 0 R 301 0 R 302 0 R 304 0 R 305 0 R 306 0 R] /Contents"
        pdf.objects[:] = [(n, g, b.replace(b"/Contents", annots)) if n == page_ref(0) else (n, g, b)
                          for n, g, b in pdf.objects]

    data = pages_file([(612, 792)], lambda i, w, h: b"", extra=extra, catalog=b"/AcroForm 320 0 R")
    write(outdir, "choices.pdf", data, m, "forms", pages=1, fields="combo,list,check,radio")


def redact(outdir, m):
    """Redact 300 with quads, N 301 (red frame), R 302 (green), RO 303; Redact 304 without
    QuadPoints over the same appearances."""
    def extra(pdf, kids):
        box = b"/Type /XObject /Subtype /Form /BBox [0 0 200 60]"
        pdf.stream(301, box, b"1 0 0 RG 2 w 1 1 198 58 re S")
        pdf.stream(302, box, b"0 0.6 0 rg 0 0 200 60 re f")
        pdf.stream(303, box, b"0 g 0 0 200 60 re f")
        ap = b"/AP << /N 301 0 R /R 302 0 R >> /RO 303 0 R /F 4"
        pdf.add(300, b"<< /Type /Annot /Subtype /Redact /Rect [72 600 272 660]"
                b" /QuadPoints [72 660 272 660 72 600 272 600] %s >>" % ap)
        pdf.add(304, b"<< /Type /Annot /Subtype /Redact /Rect [72 400 272 460] %s >>" % ap)
        pdf.objects[:] = [(n, g, b.replace(b"/Contents", b"/Annots [300 0 R 304 0 R] /Contents"))
                          if n == page_ref(0) else (n, g, b) for n, g, b in pdf.objects]

    def content_of(i, w, h):
        return b"0 g BT /F1 18 Tf 80 620 Td (Marked for removal) Tj 0 -200 Td (No quads) Tj ET\n"

    data = pages_file([(612, 792)], content_of, extra=extra)
    write(outdir, "redact.pdf", data, m, "good", pages=1, annots="Redact,Redact")


def live(outdir, m):
    """The live kinds, each with an appearance that peers draw as it is, and form widgets whose
    order on the page differs from their order in the field tree."""
    def form(pdf, num, w, h, content, resources=b""):
        pdf.stream(num, b"/Type /XObject /Subtype /Form /BBox [0 0 %g %g] %s" % (w, h, resources), content)

    def extra(pdf, kids):
        font = b"/Resources << /Font << /F1 3 0 R >> >>"
        p1, p2 = b"%d 0 R" % page_ref(0), b"%d 0 R" % page_ref(1)
        annots1, annots2, fields = [], [], []
        form(pdf, 400, 120, 80, b"0 0 1 RG 4 w 2 2 116 76 re S\n")
        pdf.add(401, b"<< /Type /Annot /Subtype /Square /Rect [60 660 180 740] /C [0 0 1] /BS << /W 4 >>"
                b" /F 4 /P %s /AP << /N 400 0 R >> >>" % p1)
        k = 0.5523
        circle = (b"1 0 0 RG 3 w 60 40 m %s c %s c %s c %s c S\n"
                  % (b"60 %g %g 75 35 75" % (40 + 35 * k, 35 + 25 * k),
                     b"%g 75 10 %g 10 40" % (35 - 25 * k, 40 + 35 * k),
                     b"10 %g %g 5 35 5" % (40 - 35 * k, 35 - 25 * k),
                     b"%g 5 60 %g 60 40" % (35 + 25 * k, 40 - 35 * k)))
        form(pdf, 402, 70, 80, circle)
        pdf.add(403, b"<< /Type /Annot /Subtype /Circle /Rect [220 660 290 740] /C [1 0 0] /BS << /W 3 >>"
                b" /F 4 /P %s /AP << /N 402 0 R >> >>" % p1)
        form(pdf, 404, 140, 60, b"0 0.5 0 RG 5 w 1 J 10 10 m 40 50 l 70 10 l 100 50 l 130 10 l S\n")
        pdf.add(405, b"<< /Type /Annot /Subtype /Ink /Rect [320 660 460 720] /C [0 0.5 0] /BS << /W 5 >>"
                b" /InkList [[330 670 360 710 390 670 420 710 450 670]] /F 4 /P %s /AP << /N 404 0 R >> >>" % p1)
        form(pdf, 406, 24, 24, b"1 0.9 0.2 rg 0 G 1 w 1 1 22 22 re B 5 16 m 19 16 l 5 11 m 19 11 l"
             b" 5 6 m 14 6 l S\n")
        pdf.add(407, b"<< /Type /Annot /Subtype /Text /Rect [500 700 524 724] /Contents (note) /F 4 /P %s"
                b" /AP << /N 406 0 R >> >>" % p1)
        form(pdf, 408, 200, 40, b"0.9 0.9 1 rg 0 0 1 RG 1 w 0.5 0.5 199 39 re B"
             b" 0 g BT /F1 16 Tf 8 14 Td (Free text words) Tj ET\n", font)
        pdf.add(409, b"<< /Type /Annot /Subtype /FreeText /Rect [60 580 260 620] /DA (0 g /F1 16 Tf)"
                b" /Contents (Free text words) /F 4 /P %s /AP << /N 408 0 R >> >>" % p1)
        annots1 += [401, 403, 405, 407, 409]

        def widget(num, page, name, rect, ff=0, f=4, ft=b"/Tx", value=b"(%s)"):
            w, h = rect[2] - rect[0], rect[3] - rect[1]
            text = b"" if ft == b"/Sig" else b"0 g BT /F1 12 Tf 4 %g Td (%s) Tj ET" % (h / 2 - 4, name)
            form(pdf, num + 1, w, h, b"1 1 0.85 rg 0 0 0.6 RG 1 w 0.5 0.5 %g %g re B %s\n" % (w - 1, h - 1, text),
                 font)
            v = b" /V " + (value % name) if ft == b"/Tx" else b""
            pdf.add(num, b"<< /Type /Annot /Subtype /Widget /FT %s /T (%s)%s /Ff %d /F %d /Rect [%s] /P %s"
                    b" /DA (0 g /F1 12 Tf) /AP << /N %d 0 R >> >>"
                    % (ft, name, v, ff, f, b" ".join(b"%g" % c for c in rect), page, num + 1))
            fields.append(num)

        # Page order e, c … differs from field order; the page's annotation order is what Tab follows.
        widget(420, p1, b"a", (60, 480, 220, 510))
        widget(422, p1, b"b", (60, 430, 220, 460), ff=1)
        widget(424, p1, b"c", (60, 380, 220, 410), ff=2)
        widget(426, p1, b"d", (60, 330, 220, 360), f=6)
        widget(428, p1, b"sig", (300, 380, 460, 440), ft=b"/Sig")
        annots1 += [420, 422, 424, 426, 428]
        widget(430, p2, b"e", (60, 700, 220, 730))
        widget(432, p2, b"f", (60, 640, 220, 670))
        form(pdf, 440, 100, 50, b"0 0 0 rg 0 0 100 50 re f\n")
        form(pdf, 441, 100, 50, b"0 0.8 0 rg 0 0 100 50 re f\n")
        pdf.add(442, b"<< /Type /Annot /Subtype /Redact /Rect [300 600 400 650] /F 4 /P %s"
                b" /AP << /N 440 0 R /R 441 0 R >> >>" % p2)
        annots2 += [430, 432, 442]
        refs = lambda nums: b" ".join(b"%d 0 R" % n for n in nums)
        pdf.objects[:] = [(n, g, b.replace(b"/Contents", b"/Annots [%s] /Contents"
                                           % refs(annots1 if n == page_ref(0) else annots2)))
                          if n in (page_ref(0), page_ref(1)) else (n, g, b) for n, g, b in pdf.objects]
        pdf.add(450, b"<< /Fields [%s] /DA (0 g /F1 12 Tf) /DR << /Font << /F1 3 0 R >> >> >>"
                % refs(sorted(fields, reverse=True)))

    def content_of(i, w, h):
        return rect_content(i, w, h, cols=2, rows=2)

    data = pages_file([(612, 792), (612, 792)], content_of, extra=extra, catalog=b"/AcroForm 450 0 R")
    write(outdir, "live.pdf", data, m, "good", pages=2, widgets="a,b,c,d,sig,e,f")


def tools(outdir, m):
    """What the annotation, ink and eraser tools move, resize, draw into and cut."""
    def form(pdf, num, rect, content, resources=b""):
        w, h = rect[2] - rect[0], rect[3] - rect[1]
        pdf.stream(num, b"/Type /XObject /Subtype /Form /BBox [0 0 %g %g] %s" % (w, h, resources), content)

    def nums(values):
        return b" ".join(b"%g" % v for v in values)

    def annot(pdf, num, page, subtype, rect, entries, content, resources=b""):
        form(pdf, num + 1, rect, content, resources)
        pdf.add(num, b"<< /Type /Annot /Subtype /%s /NM (a%d) /Rect [%s] /F 4 /P %s %s /AP << /N %d 0 R >> >>"
                % (subtype, num, nums(rect), page, entries, num + 1))
        return num

    def local(rect, points):
        return b" ".join(b"%g %g" % (x - rect[0], y - rect[1]) for x, y in points)

    def extra(pdf, kids):
        p1, p2 = b"%d 0 R" % page_ref(0), b"%d 0 R" % page_ref(1)
        font = b"/Resources << /Font << /F1 3 0 R >> >>"
        first = []
        r = (60, 600, 180, 690)
        first.append(annot(pdf, 501, p1, b"Square", r, b"/C [0 0 1] /BS << /W 4 >> /RD [3 3 3 3]",
                           b"0 0 1 RG 4 w 5 5 110 80 re S\n"))
        r = (240, 600, 330, 690)
        first.append(annot(pdf, 503, p1, b"Circle", r, b"/C [1 0 0] /BS << /W 3 >>",
                           b"1 0 0 RG 3 w 45 2 m 87 2 87 88 45 88 c 3 88 3 2 45 2 c S\n"))
        r, line = (360, 600, 540, 690), (372, 612, 528, 678)
        first.append(annot(pdf, 505, p1, b"Line", r, b"/C [0 0.6 0] /BS << /W 2 >> /L [%s]" % nums(line),
                           b"0 0.6 0 RG 2 w %s m %s l S\n"
                           % (local(r, [line[:2]]), local(r, [line[2:]]))))
        r, tri = (60, 420, 210, 540), [(72, 432), (198, 432), (135, 528)]
        first.append(annot(pdf, 507, p1, b"Polygon", r, b"/C [0.6 0 0.6] /BS << /W 2 >> /Vertices [%s]"
                           % nums([c for pt in tri for c in pt]),
                           b"0.6 0 0.6 RG 2 w %s m %s l %s l h S\n"
                           % tuple(local(r, [pt]) for pt in tri)))
        r, zig = (240, 420, 390, 540), [(252, 432), (300, 528), (378, 444)]
        first.append(annot(pdf, 509, p1, b"PolyLine", r, b"/C [0 0 0] /BS << /W 2 >> /Vertices [%s]"
                           % nums([c for pt in zig for c in pt]),
                           b"0 G 2 w %s m %s l %s l S\n" % tuple(local(r, [pt]) for pt in zig)))
        r = (420, 420, 552, 540)
        strokes = [[(432, 432), (462, 528), (492, 432), (522, 528), (540, 444)], [(432, 480), (540, 480)]]
        first.append(annot(pdf, 511, p1, b"Ink", r, b"/C [0 0.5 0] /BS << /W 3 >> /InkList [%s]"
                           % b" ".join(b"[%s]" % nums([c for pt in s for c in pt]) for s in strokes),
                           b"0 0.5 0 RG 3 w 1 J 1 j " + b" ".join(
                               local(r, s[:1]) + b" m " + b" ".join(local(r, [pt]) + b" l" for pt in s[1:])
                               for s in strokes) + b" S\n"))
        r = (60, 240, 300, 360)
        first.append(annot(pdf, 513, p1, b"FreeText", r,
                           b"/IT /FreeTextCallout /CL [66 246 120 300 150 300] /RD [90 9 9 9] /DA (0 g /F1 12 Tf)"
                           b" /Contents (Callout words) /BS << /W 1 >>",
                           b"0 G 1 w 90.5 9.5 140 101 re S 6 6 m 60 60 l 90 60 l S"
                           b" BT /F1 12 Tf 96 90 Td (Callout words) Tj ET\n", font))
        r = (360, 324, 384, 348)
        first.append(annot(pdf, 515, p1, b"Text", r, b"/Contents (note) /Popup 517 0 R",
                           b"1 0.9 0.2 rg 0 G 1 w 1 1 22 22 re B\n"))
        pdf.add(517, b"<< /Type /Annot /Subtype /Popup /NM (a517) /Rect [402 240 552 339] /Parent 515 0 R /P %s >>" % p1)
        first.append(517)
        r = (360, 201, 480, 216)
        first.append(annot(pdf, 519, p1, b"Highlight", r, b"/C [1 1 0] /QuadPoints [360 216 480 216 360 201 480 201]",
                           b"1 1 0 rg 0 0 120 15 re f\n"))
        r = (420, 60, 540, 120)
        first.append(annot(pdf, 521, p1, b"Stamp", r, b"/Name /Approved",
                           b"0.8 0 0 RG 3 w 3 3 114 54 re S\n"))
        second = []
        r = (72, 99, 192, 189)
        second.append(annot(pdf, 531, p2, b"Square", r, b"/C [0 0 1] /BS << /W 4 >> /RD [3 3 3 3]",
                            b"0 0 1 RG 4 w 5 5 110 80 re S\n"))
        r = (252, 399, 384, 519)
        strokes = [[(264, 411), (294, 507), (324, 411), (354, 507), (372, 423)], [(264, 459), (372, 459)]]
        second.append(annot(pdf, 533, p2, b"Ink", r, b"/C [0 0.5 0] /BS << /W 3 >> /InkList [%s]"
                            % b" ".join(b"[%s]" % nums([c for pt in s for c in pt]) for s in strokes),
                            b"0 0.5 0 RG 3 w 1 J 1 j " + b" ".join(
                                local(r, s[:1]) + b" m " + b" ".join(local(r, [pt]) + b" l" for pt in s[1:])
                                for s in strokes) + b" S\n"))
        r, line = (360, 600, 540, 690), (372, 612, 528, 678)
        second.append(annot(pdf, 535, p2, b"Line", r, b"/C [0 0.6 0] /BS << /W 2 >> /L [%s]" % nums(line),
                            b"0 0.6 0 RG 2 w %s m %s l S\n"
                            % (local(r, [line[:2]]), local(r, [line[2:]]))))
        refs = lambda nums_: b" ".join(b"%d 0 R" % n for n in nums_)
        pdf.objects[:] = [(n, g, b.replace(b"/Contents", b"/Annots [%s] /Contents"
                                           % refs(first if n == page_ref(0) else second)))
                          if n in (page_ref(0), page_ref(1)) else (n, g, b) for n, g, b in pdf.objects]

    def entries(i):
        return b"/Rotate 90 /CropBox [36 48 576 744]" if i == 1 else b""

    # White pages: what peers draw near an annotation is the annotation.
    data = pages_file([(612, 792), (612, 792)], lambda i, w, h: b"", entries, extra=extra)
    write(outdir, "tools.pdf", data, m, "good", pages=2, rotate="0,90", cropbox="36,48,576,744")


def popups(outdir, m):
    """A red Text note (its appearance drawn as it is) with an open Popup beside it, and the
    note's author, subject and contents."""
    def extra(pdf, kids):
        p1 = b"%d 0 R" % page_ref(0)
        pdf.stream(500, b"/Type /XObject /Subtype /Form /BBox [0 0 24 24]", b"1 0 0 rg 0 0 24 24 re f\n")
        pdf.add(501, b"<< /Type /Annot /Subtype /Text /Rect [100 600 124 624] /C [1 0 0] /T (Ann) /Subj (Review)"
                b" /Contents (note) /Popup 502 0 R /F 4 /P %s /AP << /N 500 0 R >> >>" % p1)
        pdf.add(502, b"<< /Type /Annot /Subtype /Popup /Rect [150 500 350 620] /Parent 501 0 R /Open true"
                b" /P %s >>" % p1)
        pdf.objects[:] = [(n, g, b.replace(b"/Contents", b"/Annots [501 0 R 502 0 R] /Contents"))
                          if n == page_ref(0) else (n, g, b) for n, g, b in pdf.objects]

    data = pages_file([(612, 792)], lambda i, w, h: rect_content(i, w, h, cols=2, rows=2), extra=extra)
    write(outdir, "popup.pdf", data, m, "good", pages=1)


# --- Area snapshots, the lens and the cropper ---------------------------------------------------

def snapshot_pages(outdir, m):
    """Pages 10 and 12, their contents 11 and 13; font 3, shadings 4 and 5, image 6."""
    pdf = Pdf()
    out = bytearray()
    for i in range(6):
        out += colour(0, i) + b" rg %d %d 84 60 re f\n" % (48 + i * 88, 680)
    for i, width in enumerate((0.5, 1, 2, 4, 8)):
        out += b"%.2f 0 %.2f RG %g w %d 560 m %d 650 l S\n" % (i / 5, 1 - i / 5, width, 60 + i * 40, 140 + i * 40)
    out += b"0.8 0.1 0.1 RG 3 w 300 560 m 380 650 l 460 560 l 540 650 l S\n"
    out += b"q 48 330 240 200 re W n /Sh1 sh Q\n"
    out += b"q 312 330 240 200 re W n /Sh2 sh Q\n"
    out += b"q 240 0 0 180 48 120 cm /Im1 Do Q\n"
    out += b"0 g BT /F1 18 Tf 312 270 Td 22 TL (Snapshot 96 dpi) Tj T* (of a page area) Tj T* (0123456789) Tj ET\n"
    out += b"0 0 0.6 rg BT /F1 11 Tf 312 150 Td (Helvetica at eleven points) Tj ET\n"
    content = bytes(out)
    resources = (b"/Resources << /Font << /F1 3 0 R >> /Shading << /Sh1 4 0 R /Sh2 5 0 R >>"
                 b" /XObject << /Im1 6 0 R >> >>")
    for n, entries in ((10, b""), (12, b"/Rotate 90 /CropBox [36 48 576 744]")):
        pdf.add(n, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] %s /Contents %d 0 R %s >>"
                % (resources, n + 1, entries))
        pdf.stream(n + 1, b"", content)
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [10 0 R 12 0 R] /Count 2 >>")
    pdf.add(3, HELV)
    pdf.add(4, b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [48 330 288 530] /Extend [true true]"
            b" /Function << /FunctionType 2 /Domain [0 1] /C0 [0.1 0.3 0.9] /C1 [0.95 0.85 0.2] /N 1 >> >>")
    pdf.add(5, b"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [432 430 10 432 430 110] /Extend [true true]"
            b" /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.7 0.1 0.4] /N 1 >> >>")
    # A smooth 16 x 12 picture, so that the renderers' different scaling filters stay close.
    pixels = bytearray()
    for y in range(12):
        for x in range(16):
            pixels += bytes((40 + x * 12, 60 + y * 14, 200 - (x + y) * 5))
    pdf.stream(6, b"/Type /XObject /Subtype /Image /Width 16 /Height 12 /ColorSpace /DeviceRGB"
               b" /BitsPerComponent 8 /Interpolate true", bytes(pixels))
    write(outdir, "snapshot.pdf", pdf.build(b"/Root 1 0 R"), m, "good", pages=2, rotate="0,90",
          cropbox="36,48,576,744")

# --- end of area snapshots ----------------------------------------------------------------------


def qpdf_check(path):
    done = subprocess.run(["qpdf", "--check", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        raise SystemExit("qpdf --check %s:\n%s" % (path, done.stdout.decode(errors="replace")))


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    manifest_path = os.path.join(outdir, "manifest.txt")
    if os.path.exists(manifest_path):
        os.remove(manifest_path)
    m = []
    for make in (rects, rotated, links, annots, text, pages500, text_fields, choice_forms, redact, live, tools,
                 popups, snapshot_pages):
        make(outdir, m)
    for name, group, _ in m:
        if group != "link":
            qpdf_check(os.path.join(outdir, name))
    append_manifest(outdir, m)


if __name__ == "__main__":
    main()
