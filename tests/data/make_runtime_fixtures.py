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


def _gs_pdf(path, postscript, *options):
    """A PDF that gs makes from PostScript text (str or bytes)."""
    src = path + ".ps"
    with open(src, "wb") as f:
        f.write(postscript if isinstance(postscript, bytes) else postscript.encode())
    run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", *options,
        "-o", path, src)
    os.remove(src)


def _page_tree(pdf, pages, catalog_extra=b"", media_box=b"[0 0 300 400]", flate=False):
    """Catalog 1, Pages 2 (giving its kids `media_box` unless None), pages from 3 on, each followed
    by its content stream. A page is its further entries, drawing a blue bar of its own width, or
    a pair (further entries, content)."""
    kids = b" ".join(b"%d 0 R" % (3 + 2 * i) for i in range(len(pages)))
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R " + catalog_extra + b" >>")
    box = b" /MediaBox " + media_box if media_box else b""
    pdf.add(2, b"<< /Type /Pages /Kids [" + kids + b"] /Count %d" % len(pages) + box + b" >>")
    for i, page in enumerate(pages):
        extra, content = page if isinstance(page, tuple) else (page, b"0 0 1 rg 20 20 %d 50 re f" % (40 + 30 * i))
        num = 3 + 2 * i
        pdf.add(num, b"<< /Type /Page /Parent 2 0 R /Contents %d 0 R " % (num + 1) + extra + b" >>")
        pdf.stream(num + 1, b"", content, flate=flate)


# ---------------------------------------------------------------------------------------------
# Documents: loading, saving, revisions, linearized files, combining, PDF/A

def gs_pages(path, label, count):
    """`count` Letter pages by Ghostscript, page i showing "<label> page <i+1>"."""
    _gs_pdf(path, "%!PS\n/Helvetica findfont 24 scalefont setfont\n" +
            "".join("72 700 moveto (%s page %d) show showpage\n" % (label, i + 1) for i in range(count)))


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
    _gs_pdf(path, PAGES_PS)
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


@fixture("pages_flatten.pdf")
def pages_flatten(path):
    """Page 1: three lines of text, a red square and a blue circle, and a redaction over each of
    the last two lines. Page 2: a line in a hidden layer and a line in a shown one."""
    pdf = pdf_fixtures.Pdf()
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [20 0 R 21 0 R] "
               b"/D << /OFF [20 0 R] /Order [20 0 R 21 0 R] >> >> >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
               b"/Resources << /Font << /F1 7 0 R >> >> /Annots [10 0 R 11 0 R 12 0 R 13 0 R] >>")
    pdf.add(4, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R "
               b"/Resources << /Font << /F1 7 0 R >> /Properties << /L1 20 0 R /L2 21 0 R >> >> >>")
    pdf.stream(5, b"", b"BT /F1 14 Tf 72 700 Td (Title stays here) Tj ET\n"
                       b"BT /F1 14 Tf 72 600 Td (Alpha line goes) Tj ET\n"
                       b"BT /F1 14 Tf 72 500 Td (Delta line goes) Tj ET\n")
    pdf.stream(6, b"", b"/OC /L1 BDC BT /F1 14 Tf 72 700 Td (Hidden words) Tj ET EMC\n"
                       b"/OC /L2 BDC BT /F1 14 Tf 72 600 Td (Shown words) Tj ET EMC\n")
    pdf.add(7, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.add(10, b"<< /Type /Annot /Subtype /Square /Rect [300 300 400 400] /C [1 0 0] /BS << /W 6 >> /P 3 0 R /F 4 >>")
    pdf.add(11, b"<< /Type /Annot /Subtype /Circle /Rect [100 100 200 200] /C [0 0 1] /BS << /W 6 >> /P 3 0 R /F 4 >>")
    pdf.add(12, b"<< /Type /Annot /Subtype /Redact /Rect [60 590 400 625] /P 3 0 R >>")
    pdf.add(13, b"<< /Type /Annot /Subtype /Redact /Rect [60 490 400 525] /P 3 0 R >>")
    pdf.add(20, b"<< /Type /OCG /Name (Hidden layer) >>")
    pdf.add(21, b"<< /Type /OCG /Name (Shown layer) >>")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"pages": 2}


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
    _page_tree(pdf, [(b"/MediaBox [0 0 200 100] /Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >>",
                      b"/tqautotext << /pattern (Page \\000) /align 1 >> BDC BT /F1 12 Tf 10 50 Td "
                      b"(old text) Tj ET EMC q 20 0 0 10 150 80 cm /Im1 Do Q")], media_box=None, flate=True)
    pdf.add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.stream(6, b"/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray "
                  b"/BitsPerComponent 8", b"\x00\xff")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"pages": 1}


@fixture("pages_af.pdf")
def pages_af(path):
    """Page 1 lists two associated files in /AF, one of them also the catalog's; page 2 has
    none."""
    pdf = pdf_fixtures.Pdf()
    _page_tree(pdf, [b"/AF [7 0 R 9 0 R]", b""], b"/AF [9 0 R]")
    pdf.add(7, "<< /Type /Filespec /F (data.csv) /UF (data.csv) /AFRelationship /Data /EF << /F 8 0 R >> >>")
    pdf.stream(8, b"/Type /EmbeddedFile /Subtype /text#2Fcsv", b"x,y\n1,2\n")
    pdf.add(9, "<< /Type /Filespec /F (source.txt) /UF (source.txt) /AFRelationship /Source /EF << /F 10 0 R >> >>")
    pdf.stream(10, b"/Type /EmbeddedFile", b"the source")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"pages": 2, "files": 2}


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
# Navigation: outlines, destinations, articles, document parts and requirements

# Seven pages by Ghostscript with an outline (nesting, colours, styles, closed items), named
# destinations in the name tree and one article thread of three beads, all by pdfmark. Page i
# shows "Navigation page i". Items lead to page indexes: Chapter 1 -> 1, Section 1.1 -> 2,
# Section 1.2 -> 3 (through the named destination "sec12"), Chapter 2 -> 4, Section 2.1 -> 4,
# Appendix -> 6; page 0 has none.
NAV_PS = """%!PS
/Helvetica findfont 24 scalefont setfont
1 1 7 { /i exch def 72 700 moveto (Navigation page ) show i 3 string cvs show showpage } for
[ /Title (Chapter 1) /Page 2 /View [/XYZ 72 700 1.5] /Count 2 /C [1 0 0] /F 2 /OUT pdfmark
[ /Title (Section 1.1) /Page 3 /View [/FitH 500] /OUT pdfmark
[ /Title (Section 1.2) /Dest /sec12 /OUT pdfmark
[ /Title (Chapter 2) /Page 5 /View [/Fit] /Count -1 /C [0 0 1] /F 1 /OUT pdfmark
[ /Title (Section 2.1) /Page 5 /View [/FitR 10 20 300 400] /OUT pdfmark
[ /Title (Appendix) /Page 7 /View [/FitBV 40] /OUT pdfmark
[ /Dest /sec12 /Page 4 /View [/FitV 30] /DEST pdfmark
[ /Dest /intro /Page 1 /View [/FitB] /DEST pdfmark
[ /Title (Story) /Page 2 /Rect [72 100 300 400] /ARTICLE pdfmark
[ /Title (Story) /Page 3 /Rect [72 100 300 500] /ARTICLE pdfmark
[ /Title (Story) /Page 4 /Rect [50 50 200 200] /ARTICLE pdfmark
"""


def qpdf_objects(path):
    """The objects of a file as qpdf's JSON shows them."""
    import json
    out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", path], check=True, capture_output=True).stdout
    header, objects = json.loads(out)["qpdf"]
    return header, objects


def qpdf_update(source, target, header, changes):
    """`target`: `source` with the objects of `changes` replaced or added through qpdf."""
    import json
    patch = target + ".json"
    with open(patch, "w") as f:
        json.dump({"qpdf": [header, changes]}, f)
    run("qpdf", source, "--update-from-json=" + patch, target)
    os.remove(patch)


@fixture("nav_outline.pdf")
def nav_outline(path):
    """The pdfmark file, then by qpdf: two names in the catalog's old "Dests" dictionary (an array
    and a dictionary with "D"), a part hierarchy (root with two leaves over pages 0-2 and 3-6,
    each page pointing back) and one requirement."""
    if not have("gs") or not have("qpdf"):
        return {"missing": "gs or qpdf"}
    base = path + ".base.pdf"
    with open(base + ".ps", "w") as f:
        f.write(NAV_PS)
    run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-o", base, base + ".ps")
    os.remove(base + ".ps")
    header, objects = qpdf_objects(base)
    root_ref = objects["trailer"]["value"]["/Root"]
    catalog = objects["obj:" + root_ref]["value"]
    pages = objects["obj:" + catalog["/Pages"]]["value"]["/Kids"]
    n = header["maxobjectid"]
    part_root, node, leaf1, leaf2 = ("%d 0 R" % (n + i) for i in range(1, 5))
    catalog["/Dests"] = {"/old.array": [pages[5], "/XYZ", 10, 20, 0],
                         "/old.dict": {"/D": [pages[6], "/FitBH", 300]}}
    catalog["/DPartRoot"] = part_root
    catalog["/Requirements"] = [{"/Type": "/Requirement", "/S": "/EnableJavaScripts", "/V": "/1.7",
                                 "/Penalty": 50}]
    changes = {"obj:" + root_ref: {"value": catalog},
               "obj:" + part_root: {"value": {"/Type": "/DPartRoot", "/DPartRootNode": node,
                                              "/RecordLevel": 1, "/NodeNameList": ["/Book", "/Chapter"]}},
               "obj:" + node: {"value": {"/Type": "/DPart", "/Parent": part_root, "/DParts": [[leaf1, leaf2]]}},
               "obj:" + leaf1: {"value": {"/Type": "/DPart", "/Parent": node, "/Start": pages[0], "/End": pages[2]}},
               "obj:" + leaf2: {"value": {"/Type": "/DPart", "/Parent": node, "/Start": pages[3], "/End": pages[6]}}}
    for i, page in enumerate(pages):
        value = objects["obj:" + page]["value"]
        value["/DPart"] = leaf1 if i < 3 else leaf2
        changes["obj:" + page] = {"value": value}
    qpdf_update(base, path, header, changes)
    os.remove(base)
    return {"pages": 7, "items": 6}


def _nav_pages(pdf, count, catalog_extra):
    """Catalog 1, Pages 2, pages 3 .. 3 + count - 1 sharing content stream 9."""
    kids = b" ".join(b"%d 0 R" % (3 + i) for i in range(count))
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R " + catalog_extra + b" >>")
    pdf.add(2, b"<< /Type /Pages /Kids [" + kids + b"] /Count %d /MediaBox [0 0 300 300] >>" % count)
    for i in range(count):
        pdf.add(3 + i, b"<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>")
    pdf.stream(9, b"", b"0 0 1 rg 20 20 100 50 re f", flate=False)


@fixture("nav_hostile.pdf")
def nav_hostile(path):
    """Damaged navigation structures on two pages: outline items whose "Next" chain loops back
    (A, B, A ...) and whose "First" leads back up to the root; a thread whose beads' "V" ring never
    reaches a bead with "T"; a named-destination tree whose "Kids" lead back to its root (one leaf
    below it holds "loop.dest" and "remote", a page of another document)."""
    pdf = pdf_fixtures.Pdf()
    _nav_pages(pdf, 2, b"/Outlines 10 0 R /Threads [20 0 R] /Names << /Dests 30 0 R >>")
    pdf.add(10, b"<< /Type /Outlines /First 11 0 R /Last 12 0 R /Count 2 >>")
    pdf.add(11, b"<< /Title (A) /Parent 10 0 R /Next 12 0 R /First 13 0 R /Last 13 0 R /Count 1 "
                b"/Dest [3 0 R /Fit] >>")
    pdf.add(12, b"<< /Title (B) /Parent 10 0 R /Prev 11 0 R /Next 11 0 R /Dest [4 0 R /Fit] >>")
    pdf.add(13, b"<< /Title (A child) /Parent 11 0 R /First 10 0 R /Last 10 0 R /Dest [3 0 R /Fit] >>")
    pdf.add(20, b"<< /Type /Thread /F 21 0 R /I << /Title (Loop) >> >>")
    pdf.add(21, b"<< /Type /Bead /N 22 0 R /V 22 0 R /P 3 0 R /R [0 0 10 10] >>")
    pdf.add(22, b"<< /Type /Bead /N 21 0 R /V 21 0 R /P 4 0 R /R [0 0 20 20] >>")
    pdf.add(30, b"<< /Kids [31 0 R 32 0 R] >>")
    pdf.add(31, b"<< /Kids [30 0 R] /Limits [(a) (m)] >>")
    pdf.add(32, b"<< /Names [(loop.dest) [4 0 R /Fit] (remote) [2 /Fit]] /Limits [(loop.dest) (remote)] >>")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"pages": 2}


NAV_DEPTH = 100000


@fixture("nav_deep_outline.pdf")
def nav_deep_outline(path):
    """An outline of NAV_DEPTH items, each the only child of the one before, every one leading
    to page 1 of 2; the deepest one leads to page 2."""
    pdf = pdf_fixtures.Pdf()
    first = 100
    _nav_pages(pdf, 2, b"/Outlines %d 0 R" % first)
    pdf.add(first, b"<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count 1 >>" % (first + 1, first + 1))
    for i in range(1, NAV_DEPTH + 1):
        num = first + i
        child = b"/First %d 0 R /Last %d 0 R /Count 1 " % (num + 1, num + 1) if i < NAV_DEPTH else b""
        page = 4 if i == NAV_DEPTH else 3
        pdf.add(num, b"<< /Title (L%d) /Parent %d 0 R %s/Dest [%d 0 R /Fit] >>" % (i, num - 1, child, page))
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"pages": 2, "depth": NAV_DEPTH}


# ---------------------------------------------------------------------------------------------
# Files, fonts and images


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
    _page_tree(pdf, [(b"/MediaBox [0 0 200 100] /Resources << /XObject << /Fm1 5 0 R /Im1 7 0 R /Im2 8 0 R >> >>",
                      b"q 1 0 0 1 10 10 cm /Fm1 Do Q q 20 0 0 10 150 80 cm /Im1 Do Q "
                      b"q 30 0 0 10 150 50 cm /Im2 Do Q")], media_box=None, flate=True)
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
# Actions: every kind in one "Next" chain, the owners that hold chains, a chain that loops

# The chain of the document's will-open trigger: one action of every kind, objects 10 to 29 in
# kind order, each leading to the next. The test reads each kind's entries back against qpdf.
# File specifications are dictionaries: the engine reads "F" only in that form.
ACTION_CHAIN = [
    (10, b"/S /GoTo /D (chapter\\0401)"),
    (11, b"/S /GoToR /F << /Type /Filespec /F (other.pdf) >> /D [0 /Fit] /NewWindow true"),
    (12, b"/S /GoToE /D (inner) /NewWindow false "
         b"/T << /R /C /N (emb.pdf) /P 3 /A (note1) /T << /R /P /P (back) /A 2 >> >>"),
    (13, b"/S /Thread /F << /Type /Filespec /F (thread.pdf) >> /D 0 /B 2"),
    (14, b"/S /URI /URI (https://example.org/a?b=c) /IsMap true"),
    (15, b"/S /Launch /F << /Type /Filespec /F (run.sh) >> /NewWindow true "
         b"/Win << /F (app.exe) /D (C:\\\\work) /P (-x 1) /O (print) >>"),
    (16, b"/S /Sound /Sound 40 0 R /Volume 3 /Synchronous true /Repeat true /Mix false"),
    (17, b"/S /Movie /Annotation 32 0 R /T (Clip) /Operation /Pause"),
    (18, b"/S /Hide /T [(field.a) 30 0 R] /H false"),
    (19, b"/S /Named /N /NextPage"),
    (20, b"/S /SubmitForm /F << /Type /Filespec /FS /URL /F (https://example.org/submit) >> /Flags 161"),
    (21, b"/S /ResetForm /Fields [(field.a)] /Flags 1"),
    (22, b"/S /ImportData /F << /Type /Filespec /F (data.fdf) >>"),
    (23, b"/S /JavaScript /JS 41 0 R"),
    (24, b"/S /SetOCGState /State [/OFF 50 0 R /ON 51 0 R 50 0 R] /PreserveRB false"),
    (25, b"/S /Rendition /OP 4 /JS (play\\(\\))"),
    (26, b"/S /Trans /Trans << /S /Dissolve /D 2 >>"),
    (27, b"/S /GoTo3DView /TA 31 0 R /V /N"),
    (28, b"/S /RichMedia /TA 31 0 R /CMD << /C (go) >>"),
    (29, b"/S /GoToDp /Dp 60 0 R"),
]


@fixture("actions_kinds.pdf")
def actions_kinds(path):
    """One action of every kind in the will-open chain; a JavaScript open action; a script
    under the document's save trigger; a page-open chain of two; a link whose click is a URI and
    a square whose click is a named action; two outline items with actions; layers, a movie and
    a 3D annotation for the actions that name them; a named destination "chapter 1"."""
    pdf = pdf_fixtures.Pdf()
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /OpenAction 5 0 R /AA << /WO 10 0 R /WS 6 0 R >> "
               b"/Outlines 7 0 R /Names << /Dests 42 0 R /JavaScript 43 0 R >> "
               b"/OCProperties << /OCGs [50 0 R 51 0 R] /D << /Order [50 0 R 51 0 R] >> >> >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
               b"/Annots [30 0 R 33 0 R 31 0 R 32 0 R] /AA << /O 34 0 R >> >>")
    pdf.stream(4, b"", b"0 0 1 rg 20 20 100 50 re f", flate=False)
    pdf.add(5, b"<< /S /JavaScript /JS (this.pageNum = 0;) >>")
    pdf.add(6, b"<< /S /JavaScript /JS (save\\(\\);) >>")
    pdf.add(7, b"<< /Type /Outlines /First 8 0 R /Last 9 0 R /Count 2 >>")
    pdf.add(8, b"<< /Title (URI item) /Parent 7 0 R /Next 9 0 R /A << /S /URI /URI (https://example.org/o) >> >>")
    pdf.add(9, b"<< /Title (Named item) /Parent 7 0 R /Prev 8 0 R /A << /S /Named /N /FirstPage >> >>")
    for i, (num, body) in enumerate(ACTION_CHAIN):
        nxt = b" /Next %d 0 R" % ACTION_CHAIN[i + 1][0] if i + 1 < len(ACTION_CHAIN) else b""
        pdf.add(num, b"<< " + body + nxt + b" >>")
    pdf.add(30, b"<< /Type /Annot /Subtype /Link /Rect [10 10 60 60] /A << /S /URI /URI (https://example.org/l) >> >>")
    pdf.add(31, b"<< /Type /Annot /Subtype /3D /Rect [100 100 200 200] >>")
    pdf.add(32, b"<< /Type /Annot /Subtype /Movie /Rect [200 10 260 60] /T (Clip) >>")
    pdf.add(33, b"<< /Type /Annot /Subtype /Square /Rect [70 10 90 30] /AA << /U 35 0 R >> >>")
    pdf.add(34, b"<< /S /JavaScript /JS (opened\\(\\);) /Next 36 0 R >>")
    pdf.add(35, b"<< /S /Named /N /LastPage >>")
    pdf.add(36, b"<< /S /Named /N /PrevPage >>")
    pdf.stream(40, b"/R 8000 /C 1 /B 8 /E /Raw", b"\x80" * 16, flate=False)
    # A script stream is PDF text: UTF-8 after its mark.
    pdf.stream(41, b"", b"\xef\xbb\xbf" + "app.alert('\u00fcber');".encode("utf-8"))
    pdf.add(42, b"<< /Names [(chapter 1) [3 0 R /XYZ 0 300 0]] >>")
    pdf.add(43, b"<< /Names [(init) 44 0 R] >>")
    pdf.add(44, b"<< /S /JavaScript /JS (init\\(\\);) >>")
    pdf.add(50, b"<< /Type /OCG /Name (Layer A) >>")
    pdf.add(51, b"<< /Type /OCG /Name (Layer B) >>")
    pdf.add(60, b"<< /Type /DocumentPart >>")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"pages": 1, "chain": len(ACTION_CHAIN)}


@fixture("actions_cycle.pdf")
def actions_cycle(path):
    """A will-open chain whose third action leads back to the first, a page-open chain whose
    action is its own "Next", and a will-close chain that is no dictionary."""
    pdf = pdf_fixtures.Pdf()
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /AA << /WO 10 0 R /WC 5 >> >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /AA << /O 20 0 R >> >>")
    pdf.add(10, b"<< /S /Named /N /NextPage /Next 11 0 R >>")
    pdf.add(11, b"<< /S /Named /N /PrevPage /Next 12 0 R >>")
    pdf.add(12, b"<< /S /Named /N /FirstPage /Next 10 0 R >>")
    pdf.add(20, b"<< /S /URI /URI (https://example.org/) /Next 20 0 R >>")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"pages": 1}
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



# ---------------------------------------------------------------------------------------------
# Beads named by actions

@fixture("actions_beads.pdf")
def actions_beads(path):
    """Two pages and two threads: "Ring" of three beads (20 on page 1, 21 on page 2, 22 on page
    1) and "Sidebar" of one (24 on page 2). The open action goes to bead 21 of "Ring"; the first
    page's open chain goes to bead 30 of a ring that is listed nowhere and whose "V" never
    reaches a bead with "T"."""
    pdf = pdf_fixtures.Pdf()
    _page_tree(pdf, [b"/B [20 0 R 22 0 R] /AA << /O 32 0 R >>", b"/B [21 0 R 24 0 R]"],
               catalog_extra=b"/Threads [19 0 R 23 0 R] /OpenAction 33 0 R")
    pdf.add(19, b"<< /Type /Thread /F 20 0 R /I << /Title (Ring) >> >>")
    pdf.add(20, b"<< /Type /Bead /T 19 0 R /N 21 0 R /V 22 0 R /P 3 0 R /R [10 20 110 220] >>")
    pdf.add(21, b"<< /Type /Bead /N 22 0 R /V 20 0 R /P 5 0 R /R [30 40 230 340] >>")
    pdf.add(22, b"<< /Type /Bead /N 20 0 R /V 21 0 R /P 3 0 R /R [150 20 290 220] >>")
    pdf.add(23, b"<< /Type /Thread /F 24 0 R /I << /Title <FEFF00DC00620065007200730069006300680074> >> >>")
    pdf.add(24, b"<< /Type /Bead /T 23 0 R /N 24 0 R /V 24 0 R /P 5 0 R /R [5 350 295 395] >>")
    pdf.add(30, b"<< /Type /Bead /N 31 0 R /V 31 0 R /P 3 0 R /R [0 0 50 50] >>")
    pdf.add(31, b"<< /Type /Bead /N 30 0 R /V 30 0 R /P 3 0 R /R [50 50 100 100] >>")
    pdf.add(32, b"<< /S /Thread /D 19 0 R /B 30 0 R >>")
    pdf.add(33, b"<< /S /Thread /D 19 0 R /B 21 0 R >>")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    run("qpdf", "--check", path)
    return {"pages": 2, "threads": 2}


# ---------------------------------------------------------------------------------------------
# Portfolios: the collection and folders written raw, the files added by qpdf


def _portfolio_base(folders, extra_objects=(), collection_extra=b"", names=b"", streams=()):
    """One page and a collection whose "Folders" is object 10; `folders` are (number, body)."""
    pdf = pdf_fixtures.Pdf(b"1.7")
    catalog = b"<< /Type /Catalog /Pages 2 0 R /Collection 9 0 R "
    if names:
        catalog += b"/Names << /EmbeddedFiles << /Names [" + names + b"] >> >> "
    pdf.add(1, catalog + b">>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
    pdf.add(9, b"<< /Type /Collection /Folders 10 0 R " + collection_extra + b" >>")
    for num, body in list(folders) + list(extra_objects):
        pdf.add(num, body)
    for num, entries, data in streams:
        pdf.stream(num, entries, data, flate=False)
    return pdf.build(b"/Root 1 0 R")


def _attach(path, base, files):
    """`base` with each (key, name, text) of `files` attached by qpdf under its key."""
    raw = path + ".raw"
    with open(raw, "wb") as f:
        f.write(base)
    args = ["qpdf", raw, path]
    for key, name, text in files:
        source = os.path.join(os.path.dirname(path), name)
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
        args += ["--add-attachment", source, "--key=" + key, "--filename=" + name, "--"]
    run(*args)
    os.remove(raw)
    for _, name, _ in files:
        os.remove(os.path.join(os.path.dirname(path), name))
    run("qpdf", "--check", path)


@fixture("portfolio_tree.pdf")
def portfolio_tree(path):
    """Root 10 (ID 0) with "Alpha" 11 (ID 1, holding "Beta" 12, ID 2) and "Gamma" 13 (ID 3); a
    schema of every field kind, a sort, colours, an initial file and a navigator. "<1>plan.txt"
    carries field values of its own (object 20, written raw); qpdf adds the other files."""
    folders = [
        (10, b"<< /Type /Folder /ID 0 /Name (Root) /Child 11 0 R /Free [4 4] >>"),
        (11, b"<< /Type /Folder /ID 1 /Name (Alpha) /Parent 10 0 R /Child 12 0 R /Next 13 0 R"
             b" /Desc (First folder) /CreationDate (D:20240102030405Z) /ModDate (D:20250607080910Z)"
             b" /CI << /project (Orvane) /budget 1250.5 /due (D:20260101000000Z) >> >>"),
        (12, b"<< /Type /Folder /ID 2 /Name <FEFF0042011B00740061> /Parent 11 0 R >>"),
        (13, b"<< /Type /Folder /ID 3 /Name (Gamma) /Parent 10 0 R >>"),
    ]
    schema = (b"/Schema << /Type /CollectionSchema"
              b" /project << /Subtype /S /N (Project) /O 0 /V true /E true >>"
              b" /budget << /Subtype /N /N (Budget) /O 1 >>"
              b" /due << /Subtype /D /N (Due) /O 2 >>"
              b" /fname << /Subtype /F /N (Name) /O 3 >> /desc << /Subtype /Desc /N (About) /O 4 >>"
              b" /mod << /Subtype /ModDate /N (Changed) /O 5 >> /made << /Subtype /CreationDate /N (Made) /O 6 >>"
              b" /size << /Subtype /Size /N (Size) /O 7 >> /packed << /Subtype /CompressedSize /N (Packed) /O 8 >> >>")
    extra = [
        (20, b"<< /Type /Filespec /F (plan.txt) /UF <FEFF0070006C0061006E002E007400780074> /EF << /F 21 0 R >>"
             b" /CI << /project (Plan) /budget 99 >> >>"),
        (22, b"<< /Type /Navigator >>"),
    ]
    collection = (schema + b" /Sort << /S [/budget /project] /A [false true] >> /View /T /D (<1>plan.txt)"
                  b" /Colors << /Background [0.2 0.4 0.6] /CardBackground [1 1 1] /PrimaryText [0 0 0] >>"
                  b" /Navigator 22 0 R")
    base = _portfolio_base(folders, extra, collection, names=b"(<1>plan.txt) 20 0 R",
                           streams=[(21, b"/Type /EmbeddedFile", b"plan text")])
    _attach(path, base, [("<0>readme.txt", "readme.txt", "read me"), ("<2>beta notes.txt", "beta notes.txt", "beta"),
                         ("<3>gamma.csv", "gamma.csv", "a,b\n1,2\n"), ("<1>alpha.txt", "alpha.txt", "alpha")])
    return {"files": 5, "folders": 4}


@fixture("portfolio_hostile_cycles.pdf")
def portfolio_hostile_cycles(path):
    """"Child" of Alpha loops back to the root, "Next" of Beta to itself, and Gamma and Delta are
    each other's "Parent"."""
    folders = [
        (10, b"<< /Type /Folder /ID 0 /Name (Root) /Child 11 0 R /Free [9] >>"),
        (11, b"<< /Type /Folder /ID 1 /Name (Alpha) /Parent 10 0 R /Child 10 0 R /Next 12 0 R >>"),
        (12, b"<< /Type /Folder /ID 2 /Name (Beta) /Parent 10 0 R /Next 12 0 R /Child 13 0 R >>"),
        (13, b"<< /Type /Folder /ID 3 /Name (Gamma) /Parent 14 0 R /Child 14 0 R >>"),
        (14, b"<< /Type /Folder /ID 4 /Name (Delta) /Parent 13 0 R /Child 13 0 R >>"),
    ]
    with open(path, "wb") as f:
        f.write(_portfolio_base(folders))
    run("qpdf", "--check", path)


@fixture("portfolio_hostile_ids.pdf")
def portfolio_hostile_ids(path):
    """The root's next free ID is 2147483647, and one key names folder 99999999999."""
    folders = [
        (10, b"<< /Type /Folder /ID 0 /Name (Root) /Child 11 0 R /Free [2147483647] >>"),
        (11, b"<< /Type /Folder /ID 2147483646 /Name (Last) /Parent 10 0 R >>"),
    ]
    base = _portfolio_base(folders)
    _attach(path, base, [("<99999999999>name", "name", "far"), ("<2147483646>last.txt", "last.txt", "last")])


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
