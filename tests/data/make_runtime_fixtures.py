#!/usr/bin/env python3
"""Builds the PDF files of the runtime-class tests (tests/winrt/pdf) from Debian tools and the raw
writer of pdf_fixtures.py. Peer output is never stored: the tests ask the peers themselves.

  make_runtime_fixtures.py OUTDIR

Each maker below registers with @fixture(name) and writes OUTDIR/<name>; OUTDIR/manifest.txt
lists one "NAME TRAITS" line per file (key=value traits the tests read). The makers are grouped
by the family of classes whose tests use them.
"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdf_fixtures  # noqa: E402  (the raw writer: pdf_fixtures.Pdf)

MAKERS = []


def fixture(name):
    """Registers a maker: fn(path) writes the file and returns a dict of traits (or None)."""
    def register(fn):
        MAKERS.append((name, fn))
        return fn
    return register


def run(*args, **kwargs):
    subprocess.run(list(args), check=True, stdout=subprocess.DEVNULL, **kwargs)


def have(tool):
    return shutil.which(tool) is not None


# ---------------------------------------------------------------------------------------------
# Documents: loading, saving, revisions, linearized files, combining, PDF/A

def gs_pages(path, label, count):
    """`count` Letter pages by Ghostscript, page i showing "<label> page <i+1>"."""
    ps = path + ".ps"
    with open(ps, "w") as f:
        f.write("%!PS\n/Helvetica findfont 24 scalefont setfont\n")
        for i in range(count):
            f.write("72 700 moveto (%s page %d) show showpage\n" % (label, i + 1))
    run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=" + path, ps)
    os.remove(ps)


def linearization_params(data):
    found = re.search(rb"<<\s*/Linearized.*?>>", data, re.S)
    return found, dict((k.decode(), int(v)) for k, v in re.findall(rb"/([A-Z]\w*)\s+(\d+)", found.group(0)))


def relinearized(data, **values):
    """The file with its linearization parameters changed in place (same length, spaces pad)."""
    found, params = linearization_params(data)
    params.update(values)
    hint = re.search(rb"/H\s*\[[^\]]*\]", found.group(0)).group(0)
    new = b"<</Linearized 1" + b"".join(b"/%s %d" % (k.encode(), params[k]) for k in ("L", "O", "E", "N", "T"))
    new += hint
    pad = len(found.group(0)) - len(new) - 2
    assert pad >= 0, "linearization dictionary grew"
    return data[:found.start()] + new + b" " * pad + b">>" + data[found.end():]


@fixture("doc_alpha.pdf")
def doc_alpha(path):
    gs_pages(path, "Alpha", 3)
    return {"pages": 3}


@fixture("doc_beta.pdf")
def doc_beta(path):
    gs_pages(path, "Beta", 4)
    return {"pages": 4}


@fixture("doc_alpha_linearized.pdf")
def doc_alpha_linearized(path):
    source = path + ".src.pdf"
    gs_pages(source, "Alpha", 3)
    run("qpdf", "--linearize", source, path)
    os.remove(source)
    with open(path, "rb") as f:
        _, params = linearization_params(f.read())
    return {"E": params["E"], "L": params["L"]}


def linearized_variant(path, **values):
    doc_alpha_linearized(path)
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(relinearized(data, **values))


@fixture("doc_linearized_e_beyond.pdf")
def doc_linearized_e_beyond(path):
    # "E" past the end of the file, "L" still beyond it: the first page's part is not all there.
    linearized_variant(path, E=9000000, L=9900000)


@fixture("doc_linearized_l_below_e.pdf")
def doc_linearized_l_below_e(path):
    linearized_variant(path, E=9000000, L=90)


@fixture("doc_revisions.pdf")
def doc_revisions(path):
    """Three revisions by appended updates: one page, then two, then three. The traits give the
    end of each revision, so that the tests can cut the file at each."""
    pdf = pdf_fixtures.Pdf(b"1.4")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>")
    pdf.stream(4, b"", pdf_fixtures.content(b"Revision 0"), flate=False)
    data = pdf.build(b"/Root 1 0 R")
    ends = [len(data)]
    for n in (2, 3):
        page, text = 3 + 2 * (n - 1), 4 + 2 * (n - 1)
        body = pdf_fixtures.content(b"Revision %d" % (n - 1))
        kids = b" ".join(b"%d 0 R" % (3 + 2 * i) for i in range(n))
        data = pdf_fixtures.incremental(data, [{
            2: b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % n,
            page: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R >>" % text,
            text: b"<< /Length %d >>\nstream\n" % len(body) + body + b"\nendstream",
        }])
        ends.append(len(data))
    with open(path, "wb") as f:
        f.write(data)
    return {"revisions": 3, "ends": ",".join(str(e) for e in ends)}


@fixture("doc_size_huge.pdf")
def doc_size_huge(path):
    # A trailer that claims 2^31 objects for a file of five.
    pdf = pdf_fixtures.Pdf(b"1.4")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
    data = pdf.build(b"/Root 1 0 R")
    with open(path, "wb") as f:
        f.write(data.replace(b"/Size 4 ", b"/Size 2147483648 "))


@fixture("doc_portfolio.pdf")
def doc_portfolio(path):
    # A catalog with a collection: no PDF/A level allows one.
    pdf = pdf_fixtures.Pdf(b"1.7")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /Collection << /Type /Collection /View /D >> >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))

# ---------------------------------------------------------------------------------------------
# Properties, resources, raw properties and optimisers


def props_file(catalog_extra=b"", extra_objects=(), trailer_extra=b"", flate=True, pages=1, page_extra=b""):
    """A small document: catalog 1, page tree 2, pages from 3 (each with content and Helvetica)."""
    pdf = pdf_fixtures.Pdf(b"1.4")
    kids = b" ".join(b"%d 0 R" % (3 + 2 * i) for i in range(pages))
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R " + catalog_extra + b" >>")
    pdf.add(2, b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, pages))
    for i in range(pages):
        pdf.add(3 + 2 * i, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                b"/Resources << /Font << /F1 99 0 R >> >> " % (4 + 2 * i) + page_extra + b" >>")
        pdf.stream(4 + 2 * i, b"", pdf_fixtures.content(b"Page %d " % (i + 1) + b"x" * 400), flate=flate)
    pdf.add(99, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    for num, body in extra_objects:
        pdf.add(num, body)
    return pdf.build(b"/Root 1 0 R " + trailer_extra)


@fixture("props_plain.pdf")
def props_plain(path):
    with open(path, "wb") as f:
        f.write(props_file())
    return {"pages": 1}


@fixture("props_viewer.pdf")
def props_viewer(path):
    # A full-screen document whose other mode is the layers panel, with a misspelt layout whose
    # letters still say two columns, right.
    catalog = (b"/PageMode /FullScreen /PageLayout /TwoColumnRight "
               b"/ViewerPreferences << /NonFullScreenPageMode /UseOC /HideToolbar true /FitWindow true >>")
    with open(path, "wb") as f:
        f.write(props_file(catalog))
    return {"flags": 0x5A4, "layout": 6}


@fixture("props_info.pdf")
def props_info(path):
    # Info in both string forms (UTF-16BE with a BOM and PDFDocEncoding), a file identifier, two
    # document scripts, piece information and XMP metadata.
    title = b"\xfe\xff" + "Caf\u00e9 \u65e5\u672c".encode("utf-16-be")
    catalog = b"/Names << /JavaScript 10 0 R >> /PieceInfo << /Orvane << /Private << /Level 3 >> >> >> /Metadata 13 0 R"
    xmp = ("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
           "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/></x:xmpmeta>"
           "<?xpacket end='w'?>").encode()
    pdf_meta = b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n" % len(xmp) + xmp + b"\nendstream"
    objects = [
        (9, b"<< /Title <" + title.hex().encode() + b"> /Author (Ada Lovelace) /Subject (Tests)"
            b" /CreationDate (D:20240229133000Z) /Keywords (a b) >>"),
        (10, b"<< /Names [(alpha) 11 0 R (beta) 12 0 R] >>"),
        (11, b"<< /S /JavaScript /JS (app.alert\\(1\\)) >>"),
        (12, b"<< /S /JavaScript /JS (var x = 2;) >>"),
        (13, pdf_meta),
    ]
    trailer = b"/Info 9 0 R /ID [<0A1B2C3D> <0A1B2C3D>]"
    with open(path, "wb") as f:
        f.write(props_file(catalog, objects, trailer))
    return {"scripts": 2}


@fixture("props_loose.pdf")
def props_loose(path):
    # Uncompressed content, thumbnails and private data: work for the optimiser.
    objects = [(20, b"<< /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length 1 >>\nstream\n\x80\nendstream")]
    data = props_file(b"/PieceInfo << /Orvane << /Private << /Level 3 >> >> >>", objects, flate=False, pages=3,
                      page_extra=b"/Thumb 20 0 R")
    with open(path, "wb") as f:
        f.write(data)
    return {"pages": 3}

# ---------------------------------------------------------------------------------------------
# Security: password and certificate encryption

SECRET_TEXT = b"Sealed page 42"


def security_plain_bytes():
    """One page whose text the tests look for, with a title in Info (strings get encrypted too)."""
    pdf = pdf_fixtures.Pdf()
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R "
               b"/Resources << /Font << /F1 5 0 R >> >> >>")
    pdf.stream(4, b"", b"BT /F1 20 Tf 40 200 Td (" + SECRET_TEXT + b") Tj ET\n")
    pdf.add(5, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.add(6, b"<< /Title (Security fixture) >>")
    return pdf.build(b"/Root 1 0 R /Info 6 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> "
                     b"<0123456789ABCDEF0123456789ABCDEF>]")


@fixture("security_plain.pdf")
def security_plain(path):
    with open(path, "wb") as f:
        f.write(security_plain_bytes())
    return {"text": "Sealed_page_42"}


# qpdf encrypts the plain file: each method with an owner password and without one (then the user
# password opens with full access).
SECURITY_METHODS = [
    ("rc4_128", ["128", "--use-aes=n"], 1, 128),
    ("aes_128", ["128", "--use-aes=y"], 2, 128),
    ("aes_256", ["256"], 2, 256),
]


def qpdf_encrypted(method_args, user, owner):
    def make(path):
        plain = path + ".plain"
        with open(plain, "wb") as f:
            f.write(security_plain_bytes())
        run("qpdf", "--allow-weak-crypto", "--encrypt", user, owner, *method_args,
            *([] if owner or method_args[0] != "256" else ["--allow-insecure"]), "--", plain, path)
        os.remove(plain)
    return make


for _name, _args, _algorithm, _bits in SECURITY_METHODS:
    for _owner in ("owner-pw", ""):
        def _maker(path, _args=_args, _owner=_owner, _algorithm=_algorithm, _bits=_bits):
            qpdf_encrypted(_args, "user-pw", _owner)(path)
            return {"user": "user-pw", "owner": _owner or "-", "algorithm": _algorithm, "bits": _bits}
        fixture("security_%s_%s.pdf" % (_name, "owner" if _owner else "noowner"))(_maker)


def xor_bytes(data, key=0x5A):
    return bytes(b ^ key for b in data)


@fixture("security_custom.pdf")
def security_custom(path):
    """Encrypted by a handler no engine knows: every string and stream XOR 0x5A, Filter /TQXor."""
    pdf = pdf_fixtures.Pdf()
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R "
               b"/Resources << /Font << /F1 5 0 R >> >> >>")
    pdf.stream(4, b"", xor_bytes(b"BT /F1 20 Tf 40 200 Td (" + SECRET_TEXT + b") Tj ET\n"), flate=False)
    pdf.add(5, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.add(6, b"<< /Title <" + xor_bytes(b"Custom fixture").hex().encode() + b"> >>")
    pdf.add(7, b"<< /Filter /TQXor /V 1 /Length 40 /Key 90 >>")
    data = pdf.build(b"/Root 1 0 R /Info 6 0 R /Encrypt 7 0 R /ID [<00112233445566778899AABBCCDDEEFF> "
                     b"<00112233445566778899AABBCCDDEEFF>]")
    with open(path, "wb") as f:
        f.write(data)
    return {"filter": "TQXor", "key": 90}

# ---------------------------------------------------------------------------------------------
# Pages, labels and transitions

PAGES_PS = b"""%!PS
<< /PageSize [612 792] >> setpagedevice
/Helvetica findfont 24 scalefont setfont
72 700 moveto (First page of the runtime pages) show
0.8 0.1 0.1 setrgbcolor 72 300 250 200 rectfill
0 setgray 4 setlinewidth 100 250 moveto 500 600 lineto stroke
showpage
<< /PageSize [400 300] >> setpagedevice
/Times-Roman findfont 18 scalefont setfont
30 250 moveto (Second page, landscape-ish) show
0.1 0.3 0.8 setrgbcolor 150 150 80 0 360 arc fill
showpage
<< /PageSize [612 792] >> setpagedevice
/Courier findfont 14 scalefont setfont
72 700 moveto (Third page: columns of text) show
72 680 moveto (alpha   beta    gamma) show
72 660 moveto (delta   epsilon zeta) show
0 0.6 0 setrgbcolor 300 100 moveto 500 100 lineto 400 300 lineto closepath fill
showpage
"""


@fixture("pages_gs.pdf")
def pages_gs(path):
    """Three pages of text and drawing written by Ghostscript, two sizes."""
    if not have("gs"):
        return {"missing": "gs"}
    ps = path + ".ps"
    with open(ps, "wb") as f:
        f.write(PAGES_PS)
    run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-o", path, ps)
    os.remove(ps)
    return {"pages": 3}


@fixture("pages_img2pdf.pdf")
def pages_img2pdf(path):
    """Two scanned-style pages, colour and grey ramps, placed by img2pdf one image pixel to a
    point."""
    if not have("img2pdf") or not have("gs"):
        return {"missing": "img2pdf"}
    import struct
    import zlib
    w, h = 120, 90
    rows = b"".join(b"\0" + bytes(v for x in range(w) for v in (x * 2 % 256, y * 2 % 256, (x + y) % 256))
                    for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = path + ".png"
    with open(png, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    png2 = path + ".2.png"
    rows2 = b"".join(b"\0" + bytes((x * 2 + y) * 255 // (2 * w + h) for x in range(w)) for y in range(h))
    with open(png2, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows2)) + chunk(b"IEND", b""))
    run("img2pdf", "--imgsize", "%dptx%dpt" % (w, h), "-o", path, png, png2)
    os.remove(png)
    os.remove(png2)
    return {"pages": 2}


def _page_tree(pdf, page_bodies, catalog_extra=b""):
    """Catalog 1, Pages 2, pages from 3 on with one small content stream each."""
    kids = b" ".join(b"%d 0 R" % (3 + 2 * i) for i in range(len(page_bodies)))
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R " + catalog_extra + b" >>")
    pdf.add(2, b"<< /Type /Pages /Kids [" + kids + b"] /Count %d /MediaBox [0 0 300 400] >>" % len(page_bodies))
    for i, extra in enumerate(page_bodies):
        num = 3 + 2 * i
        pdf.add(num, b"<< /Type /Page /Parent 2 0 R /Contents %d 0 R " % (num + 1) + extra + b" >>")
        pdf.stream(num + 1, b"", b"0 0 1 rg 20 20 %d 50 re f" % (40 + 30 * i), flate=False)


@fixture("pages_rotate.pdf")
def pages_rotate(path):
    """Four pages: no Rotate, Rotate 90, Rotate -90 (reads 270), Rotate 2^31."""
    pdf = pdf_fixtures.Pdf()
    _page_tree(pdf, [b"", b"/Rotate 90", b"/Rotate -90", b"/Rotate 2147483648"])
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"pages": 4}


@fixture("pages_labels.pdf")
def pages_labels(path):
    """Five pages labelled i, ii, iii, A-AA, A-BB; each page a transition of its own."""
    pdf = pdf_fixtures.Pdf()
    labels = b"/PageLabels << /Nums [0 << /S /r >> 3 << /S /A /St 27 /P (A-) >>] >>"
    _page_tree(pdf, [b"/Trans << /S /Wipe /Di 90 /D 2 >> /Dur 5", b"/Trans << /S /Fly /Di /None /M /O >>",
                     b"/Trans << /S /Blinds /Dm /V >>", b"", b"/Trans << /S /Dissolve >>"], labels)
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"pages": 5}


@fixture("pages_label_cycle.pdf")
def pages_label_cycle(path):
    """A page-label number tree whose Kids lead back to its root."""
    pdf = pdf_fixtures.Pdf()
    _page_tree(pdf, [b"", b""], b"/PageLabels 20 0 R")
    pdf.add(20, b"<< /Kids [21 0 R] >>")
    pdf.add(21, b"<< /Kids [20 0 R 22 0 R] /Limits [0 1] >>")
    pdf.add(22, b"<< /Nums [0 << /S /D >>] /Limits [0 0] >>")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"pages": 2}


@fixture("pages_autotext.pdf")
def pages_autotext(path):
    """A page whose own content holds an auto-text block of the page number beside an image."""
    pdf = pdf_fixtures.Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
               "/Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>")
    pdf.stream(4, b"", b"/tqautotext << /pattern (Page \\000) /align 1 >> BDC BT /F1 12 Tf 10 50 Td "
                       b"(old text) Tj ET EMC q 20 0 0 10 150 80 cm /Im1 Do Q")
    pdf.add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.stream(6, b"/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray "
                  b"/BitsPerComponent 8", b"\x00\xff")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"pages": 1}


# ---------------------------------------------------------------------------------------------
# Annotations

# Every subtype on page 1 in the shapes producers write: a note with its popup (the popup names its
# /Parent), a reply (IRT), a widget that is its own field (no /Parent), the kinds without a class
# of their own and a subtype nobody knows. Page 2 has no /Annots; page 3 has one entry that is no
# dictionary, after a square.
ANNOT_SUBTYPES = [
    "Text", "Popup", "Link", "FreeText", "Line", "Square", "Circle", "Polygon", "PolyLine",
    "Highlight", "Underline", "Squiggly", "StrikeOut", "Caret", "Stamp", "Ink", "FileAttachment",
    "Sound", "Movie", "Screen", "Widget", "PrinterMark", "TrapNet", "Watermark", "3D", "Redact",
    "Projection", "RichMedia", "Text", "Zzz",
]
ANNOT_EXTRA = {
    "Text": b"/Popup 11 0 R /T (Anna) /Contents (Caf\351)",
    "Popup": b"/Parent 10 0 R /Open false",
    "Line": b"/L [100 100 200 150]",
    "Polygon": b"/Vertices [100 100 150 200 200 100]",
    "PolyLine": b"/Vertices [100 100 150 200 200 100]",
    "Highlight": b"/QuadPoints [100 120 200 120 100 100 200 100]",
    "Underline": b"/QuadPoints [100 120 200 120 100 100 200 100]",
    "Squiggly": b"/QuadPoints [100 120 200 120 100 100 200 100]",
    "StrikeOut": b"/QuadPoints [100 120 200 120 100 100 200 100]",
    "Ink": b"/InkList [[100 100 120 140 160 110]]",
    "FileAttachment": b"/FS << /Type /Filespec /F (a.txt) >> /Name /Paperclip",
    "Sound": b"/Sound 41 0 R",
    "Movie": b"/Movie << /F (clip.mov) >>",
    "Widget": b"/FT /Tx /T (name) /V (x)",
}


@fixture("annot_kinds.pdf")
def annot_kinds(path):
    pdf = pdf_fixtures.Pdf()
    first = 10
    nums = list(range(first, first + len(ANNOT_SUBTYPES)))
    reply = first + len(ANNOT_SUBTYPES) - 2
    widget = first + ANNOT_SUBTYPES.index("Widget")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [%d 0 R] >> >>" % widget)
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>")
    refs = b" ".join(b"%d 0 R" % n for n in nums)
    page = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R %s >>"
    pdf.add(3, page % (b"/Annots [" + refs + b"]"))
    pdf.add(4, page % b"")
    pdf.add(5, page % b"/Annots [40 0 R 42]")
    pdf.stream(6, b"", b"0 0 1 rg 72 72 100 100 re f\n")
    for i, (num, subtype) in enumerate(zip(nums, ANNOT_SUBTYPES)):
        rect = b"/Rect [%d %d %d %d]" % (20 + i * 15, 400, 32 + i * 15, 420)
        extra = ANNOT_EXTRA.get(subtype, b"")
        if num == reply:
            extra = b"/IRT 10 0 R /T (Bob) /Contents (re)"
        pdf.add(num, b"<< /Type /Annot /Subtype /%s %s /P 3 0 R /F 4 %s >>" % (subtype.encode(), rect, extra))
    pdf.add(40, b"<< /Type /Annot /Subtype /Square /Rect [50 50 90 90] /P 5 0 R >>")
    pdf.stream(41, b"/Type /Sound /R 8000 /C 1 /B 8 /E /Raw", bytes(64))
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"annots": len(nums)}


# ---------------------------------------------------------------------------------------------
# Files, fonts and images


def _gs_pdf(path, postscript, *options):
    """A PDF that gs makes from PostScript text."""
    src = path + ".ps"
    with open(src, "w") as f:
        f.write(postscript)
    run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", *options,
        "-o", path, src)
    os.remove(src)


_PAGE_PS = "%!PS\n<< /PageSize [200 100] >> setpagedevice\n"


@fixture("files_attached.pdf")
def files_attached(path):
    """A gs page with two attachments that qpdf added: one with MIME type and dates, one
    compressed binary file whose key is not ASCII."""
    base = path + ".base.pdf"
    _gs_pdf(base, _PAGE_PS + "/Helvetica 12 selectfont 10 50 moveto (attached) show showpage\n")
    notes = path + ".notes.txt"
    with open(notes, "w") as f:
        f.write("Notes for the runtime tests.\n" * 20)
    blob = path + ".blob.bin"
    with open(blob, "wb") as f:
        f.write(bytes(range(256)) * 64)
    run("qpdf", base, "--add-attachment", notes, "--key=notes.txt", "--filename=notes.txt",
        "--mimetype=text/plain", "--creationdate=D:20200102030405Z", "--moddate=D:20210605040302Z",
        "--description=Meeting notes", "--",
        "--add-attachment", blob, "--key=Gr\u00fc\u00dfe.bin", "--filename=Gr\u00fc\u00dfe.bin", "--", path)
    for f in (base, notes, blob):
        os.remove(f)
    return {"files": 2}


@fixture("files_size31.pdf")
def files_size31(path):
    """An attachment whose parameters claim 2^31 bytes, and one claiming 2^40."""
    pdf = pdf_fixtures.Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names "
               "[(big) 4 0 R (huge) 6 0 R] >> >> >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>")
    pdf.add(4, "<< /Type /Filespec /F (big) /UF (big) /EF << /F 5 0 R >> >>")
    pdf.stream(5, b"/Type /EmbeddedFile /Params << /Size 2147483648 >>", b"tiny", flate=False)
    pdf.add(6, "<< /Type /Filespec /F (huge) /EF << /F 7 0 R >> >>")
    pdf.stream(7, b"/Type /EmbeddedFile /Params << /Size 1099511627776 >>", b"tiny", flate=False)
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"files": 2}


@fixture("fonts_mixed.pdf")
def fonts_mixed(path):
    """A gs page with a standard font left unembedded and two fonts embedded as subsets."""
    _gs_pdf(path, _PAGE_PS + "<< /NeverEmbed [/Helvetica] >> setdistillerparams\n"
            "/Helvetica 12 selectfont 10 70 moveto (plain Helvetica) show\n"
            "/NimbusRoman-Bold 12 selectfont 10 50 moveto (embedded bold) show\n"
            "/NimbusMonoPS-Italic 12 selectfont 10 30 moveto (embedded mono) show showpage\n",
            "-dSubsetFonts=true")
    return {"pages": 1}


@fixture("fonts_cjk.pdf")
def fonts_cjk(path):
    """A page whose Type0 font asks for a Korean collection without a program and whose name
    no font registry knows, beside a plain Latin font."""
    pdf = pdf_fixtures.Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
               "/Resources << /Font << /K1 5 0 R /L1 8 0 R >> >> >>")
    pdf.stream(4, b"", b"BT /K1 12 Tf 10 50 Td <0001> Tj /L1 12 Tf (x) Tj ET")
    pdf.add(5, "<< /Type /Font /Subtype /Type0 /BaseFont /NoSuchKoreanGothic /Encoding /Identity-H "
               "/DescendantFonts [6 0 R] >>")
    pdf.add(6, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /NoSuchKoreanGothic "
               "/CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) /Supplement 2 >> "
               "/FontDescriptor 7 0 R /DW 1000 >>")
    pdf.add(7, "<< /Type /FontDescriptor /FontName /NoSuchKoreanGothic /Flags 4 "
               "/FontBBox [0 -120 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 "
               "/CapHeight 700 /StemV 80 >>")
    pdf.add(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"pages": 1}


@fixture("images_pages.pdf")
def images_pages(path):
    """img2pdf pages of a JPEG, an RGB PNG and a palette PNG, each rendered by gs."""
    sources = []
    art = ("%!PS\n<< /PageSize [40 30] >> setpagedevice\n"
           "1 0 0 setrgbcolor 0 0 20 30 rectfill 0 0 1 setrgbcolor 20 0 20 15 rectfill showpage\n")
    src = path + ".art.ps"
    with open(src, "w") as f:
        f.write(art)
    for device, ext in (("jpeg", "jpg"), ("png16m", "png"), ("png256", "p8.png"), ("pnggray", "g.png")):
        out = "%s.%s" % (path, ext)
        run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=" + device, "-r72", "-o", out, src)
        sources.append(out)
    run("img2pdf", "-o", path, *sources)
    for f in sources + [src]:
        os.remove(f)
    return {"pages": len(sources)}


@fixture("images_autotext.pdf")
def images_autotext(path):
    """A page that draws a form XObject holding an auto-text block, a grey and a palette image."""
    pdf = pdf_fixtures.Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
               "/Resources << /XObject << /Fm1 5 0 R /Im1 7 0 R /Im2 8 0 R >> >> >>")
    pdf.stream(4, b"", b"q 1 0 0 1 10 10 cm /Fm1 Do Q q 20 0 0 10 150 80 cm /Im1 Do Q "
                       b"q 30 0 0 10 150 50 cm /Im2 Do Q")
    pdf.stream(5, b"/Type /XObject /Subtype /Form /BBox [0 0 120 40] "
                  b"/Resources << /Font << /F1 6 0 R >> >>",
               b"/tqautotext << /pattern (Page \\000) /align 1 >> BDC BT /F1 12 Tf 5 10 Td (old text) Tj ET EMC")
    pdf.add(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.stream(7, b"/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray "
                  b"/BitsPerComponent 8 /Interpolate true", b"\x00\xff")
    pdf.stream(8, b"/Type /XObject /Subtype /Image /Width 3 /Height 1 /BitsPerComponent 8 "
                  b"/ColorSpace [/Indexed /DeviceRGB 1 <ff0000 0000ff>]", b"\x00\x01\x00")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"pages": 1}


# ---------------------------------------------------------------------------------------------
# Layers and the logical structure

def with_gs_underneath(path, data, label):
    """`data` (a one-page file) written to `path` with a Ghostscript page drawn under its page."""
    raw, under = path + ".raw.pdf", path + ".gs.pdf"
    with open(raw, "wb") as f:
        f.write(data)
    gs_pages(under, label, 1)
    run("qpdf", "--object-streams=disable", raw, "--underlay", under, "--", path)
    os.remove(raw)
    os.remove(under)
    run("qpdf", "--check", path)


@fixture("layers_order.pdf")
def layers_order(path):
    """Four groups: Base (on) with the child Sub, Notes (off), Grid (locked) below a labelled
    nested list. Notes marks a red square, Base a blue one."""
    pdf = pdf_fixtures.Pdf(b"1.5")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [10 0 R 11 0 R 12 0 R 13 0 R] "
               b"/D << /Order [10 0 R [13 0 R] 11 0 R [(Extras) 12 0 R]] /OFF [11 0 R] /Locked [12 0 R] >> >> >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               b"/Resources << /Properties << /oc0 10 0 R /oc1 11 0 R >> >> >>")
    pdf.stream(4, b"", b"/OC /oc1 BDC 1 0 0 rg 100 100 200 200 re f EMC\n"
                       b"/OC /oc0 BDC 0 0 1 rg 350 100 100 100 re f EMC\n")
    pdf.add(10, b"<< /Type /OCG /Name (Base) >>")
    pdf.add(11, b"<< /Type /OCG /Name (Notes) /Intent /Design >>")
    pdf.add(12, b"<< /Type /OCG /Name <FEFF0047007200EF0064> >>")  # "Grïd"
    pdf.add(13, b"<< /Type /OCG /Name (Sub) >>")
    with_gs_underneath(path, pdf.build(b"/Root 1 0 R"), "Layers")
    # The red square (Notes, off) covers pixel (200, 592) from the top at 72 dpi, the blue one
    # (Base, on) pixel (400, 642).
    return {"groups": 4}


@fixture("layers_huge_order.pdf")
def layers_huge_order(path):
    """An order tree of a million entries: one group, then empty nested lists and numbers."""
    pdf = pdf_fixtures.Pdf(b"1.5")
    order = b"10 0 R " + b"[] " * 500000 + b"0 " * 499999
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [10 0 R] /D << /Order [" + order + b"] >> >> >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
    pdf.add(10, b"<< /Type /OCG /Name (Only) >>")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    run("qpdf", "--check", path)
    return {"entries": 1000000}


@fixture("struct_tagged.pdf")
def struct_tagged(path):
    """A tagged page: Document -> (Heading, Sect -> (P, P -> (MCR 2, OBJR, MCR 3)), Figure K 3),
    with a role map, a class map of a single and an array class, attributes, titles, languages and
    a parent tree with an array entry (the page) and an element entry (the link)."""
    pdf = pdf_fixtures.Pdf(b"1.7")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 20 0 R /MarkInfo << /Marked true >> >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /StructParents 0 "
               b"/Annots [40 0 R] /Resources << /Font << /F1 99 0 R >> >> >>")
    pdf.stream(4, b"", b"/H1 << /MCID 0 >> BDC BT /F1 18 Tf 72 600 Td (Heading) Tj ET EMC\n"
                       b"/P << /MCID 1 >> BDC BT /F1 12 Tf 72 570 Td (First) Tj ET EMC\n"
                       b"/P << /MCID 2 >> BDC BT /F1 12 Tf 72 550 Td (Second) Tj ET EMC\n"
                       b"/Figure << /MCID 3 >> BDC 0 0 1 rg 72 400 100 100 re f EMC\n")
    pdf.add(20, b"<< /Type /StructTreeRoot /K [21 0 R] /RoleMap << /Heading /H1 /Para /P >> "
                b"/ClassMap << /Blue << /O /Layout /Color [0 0 1] /Placement /Inline >> "
                b"/Wide [<< /O /Layout /Width 300 >> << /O /Table /ColSpan 2 >>] >> "
                b"/ParentTree 30 0 R /ParentTreeNextKey 2 >>")
    pdf.add(21, b"<< /Type /StructElem /S /Document /P 20 0 R /K [22 0 R 23 0 R 24 0 R] /Lang (en) >>")
    pdf.add(22, b"<< /Type /StructElem /S /Heading /P 21 0 R /Pg 3 0 R /K 0 /T <FEFF00C9007400E9> /C /Blue "
                b"/A << /O /Layout /Placement /Block /SpaceAfter 12 >> >>")
    pdf.add(23, b"<< /Type /StructElem /S /Sect /P 21 0 R /K [25 0 R 26 0 R] >>")
    pdf.add(24, b"<< /Type /StructElem /S /Figure /P 21 0 R /Pg 3 0 R /K 3 /Alt (A square) "
                b"/A [<< /O /Layout /BBox [72 400 172 500] >> << /O /List /ListNumbering /Disc >>] >>")
    pdf.add(25, b"<< /Type /StructElem /S /P /P 23 0 R /Pg 3 0 R /K 1 /Lang (en-GB) /C [/Blue /Wide] >>")
    pdf.add(26, b"<< /Type /StructElem /S /Para /P 23 0 R /Pg 3 0 R /K [27 0 R 28 0 R << /Type /MCR /Pg 3 0 R /MCID 3 >>] >>")
    pdf.add(27, b"<< /Type /MCR /Pg 3 0 R /MCID 2 >>")
    pdf.add(28, b"<< /Type /OBJR /Pg 3 0 R /Obj 40 0 R >>")
    pdf.add(30, b"<< /Nums [0 [22 0 R 25 0 R 26 0 R 24 0 R] 1 26 0 R] >>")
    pdf.add(40, b"<< /Type /Annot /Subtype /Link /Rect [72 540 200 560] /StructParent 1 /Border [0 0 0] "
                b"/A << /S /URI /URI (https://example.org/) >> >>")
    pdf.add(99, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    with_gs_underneath(path, pdf.build(b"/Root 1 0 R"), "Tagged")
    return {"elements": 6}


@fixture("struct_cycles.pdf")
def struct_cycles(path):
    """Hostile kids and parents: A's kids hold B, B's hold A and itself; A and B name each other
    as parent; "ParentTreeNextKey" is 2147483647."""
    pdf = pdf_fixtures.Pdf(b"1.7")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 20 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
    pdf.add(20, b"<< /Type /StructTreeRoot /K [21 0 R] /ParentTree << /Nums [0 []] >> /ParentTreeNextKey 2147483647 >>")
    pdf.add(21, b"<< /Type /StructElem /S /P /P 22 0 R /K [22 0 R 5] >>")
    pdf.add(22, b"<< /Type /StructElem /S /P /P 21 0 R /K [21 0 R 22 0 R 5] >>")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    run("qpdf", "--check", path)
    return {"elements": 2}



def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = []
    for name, fn in MAKERS:
        traits = fn(os.path.join(out, name)) or {}
        lines.append(" ".join([name] + [f"{k}={v}" for k, v in sorted(traits.items())]))
    with open(os.path.join(out, "manifest.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
