#!/usr/bin/env python3
"""`orvane rewrite IN OUT redact` against the peers, over files this script writes.

Text from ghostscript (ps2pdf) and a page written here with images (an XObject, an inline one, a
soft-masked one, one wholly covered), a form drawn twice and an image and form shared with a
second page. Each output must pass qpdf --check, keep q/Q and BDC/EMC balanced with no path,
q, cm or Do between BT and ET, show no text in the area to pdftotext or mutool, keep the removed
word out of every decoded stream, paint the area white, keep the rest of the page (PSNR >= 45 dB
at 50 dpi outside the area, the second page pixel for pixel), drop the covered image from
pdfimages -list and remove the same words mutool's own redaction removes. --crop leaves nothing
outside the area.

usage: orvane_redact_vs_peers.py ORVANE WORKDIR
"""

import math
import os
import re
import subprocess
import sys
import zlib

ORVANE, WORK = sys.argv[1], sys.argv[2]
os.makedirs(WORK, exist_ok=True)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, **kw)


def path(name):
    return os.path.join(WORK, name)


# ---- fixtures ------------------------------------------------------------------------------

TEXT_PS = """%!
/Helvetica findfont 14 scalefont setfont
72 720 moveto (Public line above the area stays) show
72 680 moveto (Name: John SECRET Smith visible) show
72 640 moveto (Account SECRET number here) show
72 600 moveto (Public line below stays too) show
100 500 moveto 300 0 rlineto 0 40 rlineto -300 0 rlineto closepath 0.5 setgray fill
0 setgray 2 setlinewidth 80 450 moveto 450 450 lineto stroke
showpage
"""
# Covers "SECRET" on both lines, part of the grey bar and of the stroked line.
TEXT_AREA = (150, 430, 70, 270)


def make_text_pdf():
    ps = path("text.ps")
    with open(ps, "w") as f:
        f.write(TEXT_PS)
    out = path("text.pdf")
    r = run("ps2pdf", "-sPAPERSIZE=letter", ps, out)
    check(r.returncode == 0, "ps2pdf makes the text file")
    return out


def pdf_file(objects):
    out = b"%PDF-1.7\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def stream(entries, data, compress=True):
    if compress:
        data = zlib.compress(data)
        entries += b" /Filter /FlateDecode"
    return b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def gradient(w, h):
    return bytes((x * 255 // (w - 1) if c == 0 else y * 255 // (h - 1) if c == 1 else 90)
                 for y in range(h) for x in range(w) for c in range(3))


# Image 1 at (100, 500) 200 x 200, partly covered; image 2 at (400, 560) 40 x 40, wholly covered;
# the form (a blue box with a line of text) at (60, 400) and (350, 100): the area cuts the first
# placement only; an inline image at (400, 600) and a soft-masked image at (400, 300), both
# partly covered.
IMAGES_AREA = (150, 380, 300, 250)


def make_images_pdf():
    img = gradient(200, 200)
    mask = bytes(200 if (x + y) % 4 else 40 for y in range(200) for x in range(200))
    inline = bytes((x * 3 + y) % 256 for y in range(50) for x in range(50))
    page1 = (b"q 200 0 0 200 100 500 cm /Im1 Do Q q 40 0 0 40 400 560 cm /Im2 Do Q "
             b"q 1 0 0 1 60 400 cm /Fm Do Q q 1 0 0 1 350 100 cm /Fm Do Q "
             b"q 100 0 0 100 400 600 cm BI /W 50 /H 50 /BPC 8 /CS /G ID " + inline + b" EI Q "
             b"q 100 0 0 100 400 300 cm /Im3 Do Q")
    page2 = b"q 200 0 0 200 100 500 cm /Im1 Do Q q 1 0 0 1 100 250 cm /Fm Do Q"
    resources = b"<< /XObject << /Im1 6 0 R /Im2 7 0 R /Fm 8 0 R /Im3 9 0 R >> /Font << /F1 11 0 R >> >>"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
        b"<< /Type /Page /Parent 2 0 R /Resources " + resources + b" /Contents 5 0 R >>",
        b"<< /Type /Page /Parent 2 0 R /Resources " + resources + b" /Contents 12 0 R >>",
        stream(b"", page1),
        stream(b"/Type /XObject /Subtype /Image /Width 200 /Height 200 /ColorSpace /DeviceRGB /BitsPerComponent 8", img),
        stream(b"/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8",
               bytes(range(0, 160, 10))),
        stream(b"/Type /XObject /Subtype /Form /BBox [0 0 150 100] /Resources << /Font << /F1 11 0 R >> >>",
               b"0 0 1 rg 0 0 150 100 re f BT /F1 12 Tf 1 1 1 rg 10 40 Td (FORMTEXT words) Tj ET"),
        stream(b"/Type /XObject /Subtype /Image /Width 200 /Height 200 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
               b"/SMask 10 0 R", img),
        stream(b"/Type /XObject /Subtype /Image /Width 200 /Height 200 /ColorSpace /DeviceGray /BitsPerComponent 8",
               mask),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        stream(b"", page2),
    ]
    out = path("images.pdf")
    with open(out, "wb") as f:
        f.write(pdf_file(objects))
    return out


# An image whose Flate data ends early, partly under IMAGES_AREA: the page is refused, not
# written back with the picture cut short or blank.
def make_truncated_image_pdf():
    data = zlib.compress(gradient(64, 64))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
        b"<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Cut 5 0 R >> >> /Contents 4 0 R >>",
        stream(b"", b"q 200 0 0 200 100 500 cm /Cut Do Q"),
        stream(b"/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
               b"/Filter /FlateDecode", data[:len(data) // 2], compress=False),
    ]
    out = path("truncated.pdf")
    with open(out, "wb") as f:
        f.write(pdf_file(objects))
    return out, data[:len(data) // 2]


# ---- checks --------------------------------------------------------------------------------

def redact(src, dst, area, *extra):
    r = run(ORVANE, "rewrite", src, dst, "redact", "--area", ",".join(str(v) for v in area), *extra)
    check(r.returncode == 0, "orvane redacts %s (%s)" % (os.path.basename(src), r.stderr.decode()[-200:]))
    q = run("qpdf", "--check", dst)
    check(q.returncode == 0 and b"No syntax or stream encoding errors" in q.stdout,
          "qpdf --check passes %s" % os.path.basename(dst))
    warnings = lambda pdf: set(line for line in run("mutool", "draw", "-o", os.devnull, pdf).stderr.decode().splitlines()
                               if not line.startswith("page "))
    added = warnings(dst) - warnings(src)
    check(not added, "mutool draws %s without a new warning: %s" % (os.path.basename(dst), added))


def page_height(pdf):
    m = re.search(rb"Page size:\s+([\d.]+) x ([\d.]+)", run("pdfinfo", pdf).stdout)
    return float(m.group(2))


def text_in_area(pdf, area, page=1):
    x, y, w, h = area
    top = page_height(pdf) - y - h
    r = run("pdftotext", "-r", "72", "-f", str(page), "-l", str(page), "-x", str(int(x)), "-y", str(int(top)),
            "-W", str(int(w)), "-H", str(int(h)), pdf, "-")
    return r.stdout.decode("utf-8", "replace").strip()


def stext_centres_in_area(pdf, area):
    x, y, w, h = area
    height = page_height(pdf)
    xml = run("mutool", "draw", "-F", "stext", "-o", "-", pdf, "1").stdout.decode("utf-8", "replace")
    inside = []
    for m in re.finditer(r'<char quad="([^"]+)"[^>]*c="([^"]*)"', xml):
        q = [float(v) for v in m.group(1).split()]
        cx, cy = sum(q[0::2]) / 4, height - sum(q[1::2]) / 4
        if x < cx < x + w and y < cy < y + h and m.group(2).strip():
            inside.append(m.group(2))
    return inside


def qdf_streams(pdf):
    out = path("qdf.pdf")
    run("qpdf", "--qdf", "--object-streams=disable", pdf, out)
    with open(out, "rb") as f:
        data = f.read()
    return data, [m.group(2) for m in re.finditer(rb"(<<.*?>>)\s*stream\n(.*?)endstream", data, re.S)]


def content_rules(data):
    """q/Q and BDC/EMC balance, and no path, q, cm or Do between BT and ET."""
    depth = marks = 0
    in_text = False
    for token in re.findall(rb"\((?:\\.|[^\\)])*\)|<[0-9A-Fa-f\s]*>|[^\s\[\]()<>/]+|/[^\s\[\]()<>/]*", data):
        if token == b"q":
            if in_text:
                return "q inside BT"
            depth += 1
        elif token == b"Q":
            depth -= 1
            if depth < 0:
                return "Q without q"
        elif token in (b"BDC", b"BMC"):
            marks += 1
        elif token == b"EMC":
            marks -= 1
        elif token == b"BT":
            in_text = True
        elif token == b"ET":
            in_text = False
        elif in_text and token in (b"m", b"l", b"c", b"re", b"f", b"S", b"cm", b"Do", b"f*"):
            return "%s inside BT" % token.decode()
    if depth or marks:
        return "unbalanced q/Q (%d) or BDC/EMC (%d)" % (depth, marks)
    return None


def render(pdf, page, name, tool="pdftoppm"):
    base = path(name)
    if tool == "pdftoppm":
        run("pdftoppm", "-r", "50", "-f", str(page), "-l", str(page), "-singlefile", pdf, base)
        ppm = base + ".ppm"
    else:
        ppm = base + ".pnm"
        run("mutool", "draw", "-q", "-r", "50", "-c", "rgb", "-o", ppm, pdf, str(page))
    with open(ppm, "rb") as f:
        data = f.read()
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    w, h = int(m.group(1)), int(m.group(2))
    return w, h, data[m.end():]


def in_area(px, py, h, area, grow):
    x, y, w, hh = area
    s = 50 / 72.0
    left, right = (x - grow) * s, (x + w + grow) * s
    top, bottom = h - (y + hh + grow) * s, h - (y - grow) * s
    return left <= px + 0.5 <= right and top <= py + 0.5 <= bottom


def compare_outside(src, dst, area, page, tool):
    w, h, a = render(src, page, "src", tool)
    _, _, b = render(dst, page, "dst", tool)
    total = count = 0
    white = True
    for py in range(h):
        for px in range(w):
            i = 3 * (py * w + px)
            if area and in_area(px, py, h, area, 2):
                if area and not in_area(px, py, h, area, -2):
                    continue
                white = white and min(b[i:i + 3]) >= 250
                continue
            for c in range(3):
                d = a[i + c] - b[i + c]
                total += d * d
            count += 3
    mse = total / max(count, 1)
    return (99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)), white, mse


def words(pdf):
    return run("pdftotext", pdf, "-").stdout.decode("utf-8", "replace").split()


def main():
    text = make_text_pdf()
    images = make_images_pdf()

    # Text, paths and the words mutool removes.
    out = path("text-out.pdf")
    redact(text, out, TEXT_AREA)
    check(text_in_area(out, TEXT_AREA) == "", "pdftotext finds no text in the area")
    check(not stext_centres_in_area(out, TEXT_AREA), "no mutool character centre lies in the area")
    data, streams = qdf_streams(out)
    check(b"SECRET" not in data and not any(b"SECRET" in s for s in streams), "the removed word is in no stream")
    for s in streams:
        problem = content_rules(s) if (b"BT" in s or b" re" in s) else None
        check(problem is None, "content rules: %s" % problem)
    for tool in ("pdftoppm", "mutool"):
        psnr, white, _ = compare_outside(text, out, TEXT_AREA, 1, tool)
        check(psnr >= 45, "%s: outside the area PSNR %.1f dB >= 45" % (tool, psnr))
        check(white, "%s: the area is white" % tool)
    peer = path("text-mutool.pdf")
    js = path("redact.js")
    with open(js, "w") as f:
        f.write("var doc = new PDFDocument(scriptArgs[0]);\n"
                "var n = doc.countPages();\n"
                "var a = scriptArgs.slice(2).map(Number);\n"
                "for (var i = 0; i < n; ++i) {\n"
                "  var page = doc.loadPage(i); var b = page.bound();\n"
                "  var r = page.createAnnotation('Redact');\n"
                "  r.setRect([a[0], b[3] - a[1] - a[3], a[0] + a[2], b[3] - a[1]]); r.update();\n"
                "  page.applyRedactions();\n"
                "}\n"
                "doc.save(scriptArgs[1]);\n")
    r = run("mutool", "run", js, text, peer, *[str(v) for v in TEXT_AREA])
    check(r.returncode == 0, "mutool applies its redaction")
    check(words(out) == words(peer), "the same words as mutool's redaction: %s vs %s" % (words(out), words(peer)))

    # Images, forms, shared objects.
    out = path("images-out.pdf")
    redact(images, out, IMAGES_AREA, "--pages", "1")
    check(text_in_area(out, IMAGES_AREA) == "", "pdftotext finds no form text in the area")
    listed = lambda pdf: run("pdfimages", "-f", "1", "-l", "1", "-list", pdf).stdout.decode().splitlines()[2:]
    before, after = listed(images), listed(out)
    check(len(after) == len(before) - 1, "the covered image leaves pdfimages -list (%d -> %d)" % (len(before), len(after)))
    _, streams = qdf_streams(out)
    for s in streams:
        problem = content_rules(s) if (b"BT" in s or b" re" in s) else None
        check(problem is None, "content rules: %s" % problem)
    for tool in ("pdftoppm", "mutool"):
        psnr, white, _ = compare_outside(images, out, IMAGES_AREA, 1, tool)
        check(psnr >= 45, "%s: outside the area PSNR %.1f dB >= 45" % (tool, psnr))
        check(white, "%s: images, masks and forms under the area are white" % tool)
        _, _, mse = compare_outside(images, out, None, 2, tool)
        check(mse == 0, "%s: the page sharing the image and form draws as before" % tool)

    # An image that cannot be decoded whole: exit 1, the image named, its data kept as it was.
    truncated, data = make_truncated_image_pdf()
    out = path("truncated-out.pdf")
    r = run(ORVANE, "rewrite", truncated, out, "redact", "--area", ",".join(str(v) for v in IMAGES_AREA))
    check(r.returncode == 1, "an undecodable image refuses the page (exit %d)" % r.returncode)
    check(b"image Cut" in r.stderr, "the refusal names the image: %s" % r.stderr.decode()[-200:])
    check(os.path.exists(out) and data in open(out, "rb").read(), "the image is written back as it was")

    # Cropping keeps only the inside.
    out = path("crop-out.pdf")
    redact(text, out, TEXT_AREA, "--crop")
    w, h, b = render(out, 1, "crop")
    stray = sum(1 for py in range(h) for px in range(w)
                if not in_area(px, py, h, TEXT_AREA, 2) and min(b[3 * (py * w + px):3 * (py * w + px) + 3]) < 250)
    check(stray == 0, "--crop leaves nothing outside the area (%d pixels)" % stray)
    check(text_in_area(out, TEXT_AREA) != "", "--crop keeps the text inside the area")

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("redaction agrees with the peers")
    return 0


sys.exit(main())
