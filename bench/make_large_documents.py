#!/usr/bin/env python3
"""Writes into OUT_DIR the large documents whose cost is in their length rather than in one
image: book.pdf (300 scanned pages at 300 dpi, 1-bit pages and JPEG pages in turn, each page its
own image), manual.pdf (100 pages of text in 40 embedded TrueType fonts, with vector figures:
curves, dashed strokes, filled shapes), cjk.pdf (50 pages of Japanese and Chinese text in
non-embedded fonts, which the renderer replaces by an installed CJK face) and map.pdf (one page of
10^6 path segments: contour lines, roads and filled areas). The manual takes its fonts from the
installed TrueType files (fc-list), subset to the characters used where pyftsubset is installed, and the book's JPEG
pages need cjpeg; without them those files are left out.
  make_large_documents.py OUT_DIR"""
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zlib

from make_heavy_images import bit_rows, smooth


def stream(entries, data, compress=True):
    if compress:
        data = zlib.compress(data, 6)
        entries += b" /Filter /FlateDecode"
    return b"<< %s /Length %d >>\nstream\n" % (entries, len(data)) + data + b"\nendstream"


class Document:
    """A PDF file written object by object: 1 is the catalog, 2 the page tree."""

    def __init__(self):
        self.objects = {}
        self.pages = []
        self.next = 3

    def add(self, body):
        num = self.next
        self.next += 1
        self.objects[num] = body
        return num

    def page(self, content, resources, box=(612, 792)):
        content_num = self.add(stream(b"", content))
        self.pages.append(self.add(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources %s "
                                   b"/Contents %d 0 R >>" % (box[0], box[1], resources, content_num)))

    def write(self, path):
        self.objects[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
        self.objects[2] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
            b" ".join(b"%d 0 R" % p for p in self.pages), len(self.pages))
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        for num in sorted(self.objects):
            offsets[num] = len(out)
            out += b"%d 0 obj\n" % num + self.objects[num] + b"\nendobj\n"
        at = len(out)
        size = max(offsets) + 1
        out += b"xref\n0 %d\n" % size
        for n in range(size):
            out += (b"%010d 00000 n \n" % offsets[n]) if n in offsets else b"0000000000 65535 f \n"
        out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, at)
        with open(path, "wb") as f:
            f.write(out)


def book(path):
    """A scanned book: odd pages 1-bit text scans, even pages greyscale JPEG photographs of a
    page; four source images of each kind, each page holding its own copy, as a scanner writes."""
    if not shutil.which("cjpeg"):
        return
    width, height = 2550, 3300
    scans = [zlib.compress(bit_rows(width, height, 10 + i), 6) for i in range(4)]
    jpegs = []
    with tempfile.TemporaryDirectory() as tmp:
        for i in range(4):
            pgm = os.path.join(tmp, "p.pgm")
            with open(pgm, "wb") as f:
                f.write(b"P5\n%d %d\n255\n" % (width // 2, height // 2) + smooth(width // 2, height // 2, 1, 20 + i))
            jpg = os.path.join(tmp, "p.jpg")
            subprocess.run(["cjpeg", "-quality", "75", "-outfile", jpg, pgm], check=True)
            with open(jpg, "rb") as f:
                jpegs.append(f.read())
    doc = Document()
    for n in range(300):
        if n % 2 == 0:
            data = scans[(n // 2) % 4]
            entries = b"/Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode" % (
                width, height)
        else:
            data = jpegs[(n // 2) % 4]
            entries = b"/Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode" % (
                width // 2, height // 2)
        im = doc.add(b"<< /Type /XObject /Subtype /Image %s /Length %d >>\nstream\n" % (entries, len(data))
                     + data + b"\nendstream")
        doc.page(b"q 612 0 0 792 0 0 cm /Im Do Q", b"<< /XObject << /Im %d 0 R >> >>" % im)
    doc.write(path)


def installed_truetype(count):
    try:
        listed = subprocess.run(["fc-list", ":fontformat=TrueType", "file"], check=True, capture_output=True,
                                text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return []
    # Text faces of ordinary size, as a manual embeds them; the large fallback faces stay out.
    files = sorted({line.split(":")[0] for line in listed.splitlines() if line.split(":")[0].lower().endswith(".ttf")})
    return [f for f in files if os.path.getsize(f) < 1500000][:count]


def subset_to_ascii(file):
    """The printable ASCII glyphs of a font, as producers embed them (pyftsubset of fontTools),
    or the whole program where fontTools is not installed."""
    if shutil.which("pyftsubset"):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "subset.ttf")
            subprocess.run(["pyftsubset", file, "--unicodes=U+0020-007E", "--notdef-outline",
                            "--output-file=" + out], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(out, "rb") as f:
                return f.read()
    with open(file, "rb") as f:
        return f.read()


def words(r, count):
    letters = "etaoinshrdlucmfwypvbgkqjxz"
    return b" ".join("".join(r.choice(letters[:12 + r.randrange(14)]) for _ in range(1 + r.randrange(9))).encode()
                     for _ in range(count))


def figure(r, x, y, w, h):
    """A chart: a filled frame, a dashed grid, three curves and a few labelled bars."""
    out = [b"q 0.95 0.95 0.9 rg %.1f %.1f %.1f %.1f re f" % (x, y, w, h),
           b"0.5 w 0.6 G [3 2] 0 d"]
    for i in range(1, 8):
        out.append(b"%.1f %.1f m %.1f %.1f l S" % (x + w * i / 8, y, x + w * i / 8, y + h))
        out.append(b"%.1f %.1f m %.1f %.1f l S" % (x, y + h * i / 8, x + w, y + h * i / 8))
    out.append(b"[] 0 d 1.2 w 1 J 1 j")
    for c in range(3):
        out.append(b"%.2f %.2f %.2f RG %.1f %.1f m" % (c / 3, 0.3, 1 - c / 3, x, y + r.random() * h))
        for i in range(12):
            xs = [x + w * (i + t) / 12 for t in (0.33, 0.66, 1)]
            out.append(b"%.1f %.1f %.1f %.1f %.1f %.1f c" % (xs[0], y + r.random() * h, xs[1], y + r.random() * h,
                                                          xs[2], y + r.random() * h))
        out.append(b"S")
    for i in range(6):
        out.append(b"%.2f 0.5 0.2 rg %.1f %.1f %.1f %.1f re f" % (i / 6, x + 10 + i * w / 7, y + 4, w / 10,
                                                                 r.random() * h * 0.6))
    out.append(b"Q")
    return b"\n".join(out)


def manual(path):
    """A manual: every page sets text in 8 of the 40 fonts (headings, body, code) and draws a figure."""
    fonts = installed_truetype(40)
    if len(fonts) < 40:
        return
    doc = Document()
    refs = []
    for i, file in enumerate(fonts):
        program = subset_to_ascii(file)
        ff = doc.add(stream(b"/Length1 %d" % len(program), program))
        desc = doc.add(b"<< /Type /FontDescriptor /FontName /Font%d /Flags 32 /FontBBox [-200 -300 1200 1000] "
                       b"/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /FontFile2 %d 0 R >>"
                       % (i, ff))
        widths = b" ".join(b"%d" % (450 + (c * 37 + i * 11) % 200) for c in range(32, 127))
        refs.append(doc.add(b"<< /Type /Font /Subtype /TrueType /BaseFont /Font%d /FirstChar 32 /LastChar 126 "
                            b"/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor %d 0 R >>" % (i, widths, desc)))
    font_dict = b"<< /Font << %s >> >>" % b" ".join(b"/F%d %d 0 R" % (i, ref) for i, ref in enumerate(refs))
    r = random.Random(7)
    for n in range(100):
        chosen = [(n * 8 + k) % 40 for k in range(8)]
        out = [b"BT /F%d 18 Tf 72 740 Td (%s) Tj ET" % (chosen[0], words(r, 5))]
        # Fourteen lines, a figure, then twenty lines more.
        ys = [710 - 12 * i for i in range(14)] + [310 - 12 * i for i in range(20)]
        for line, y in enumerate(ys):
            font = chosen[1 + line % 7]
            size = 9 if line % 7 == 6 else 10
            out.append(b"BT /F%d %d Tf 72 %d Td [(%s) -120 (%s)] TJ ET" % (font, size, y, words(r, 6), words(r, 5)))
        out.append(figure(r, 72, 330, 468, 210))
        doc.page(b"\n".join(out), font_dict)
    doc.write(path)


def cjk_line(r, length):
    """Kana and common kanji as UCS-2 big-endian codes."""
    ranges = [(0x3041, 0x3093), (0x30A1, 0x30F3), (0x4E00, 0x4FFF), (0x5000, 0x6FFF)]
    out = bytearray()
    for _ in range(length):
        lo, hi = ranges[r.randrange(4)]
        out += r.randrange(lo, hi + 1).to_bytes(2, "big")
    return b"<" + out.hex().encode() + b">"


def cjk(path):
    """Fifty pages of running text in four non-embedded CID fonts named as office files name them."""
    doc = Document()
    faces = [(b"MS-Mincho", b"Japan1", b"UniJIS-UCS2-H", 2), (b"MS-Gothic", b"Japan1", b"UniJIS-UCS2-H", 2),
             (b"SimSun", b"GB1", b"UniGB-UCS2-H", 2), (b"KozMinPro-Regular", b"Japan1", b"UniJIS-UCS2-H", 6)]
    refs = []
    for name, ordering, cmap, supplement in faces:
        desc = doc.add(b"<< /Type /FontDescriptor /FontName /%s /Flags 6 /FontBBox [0 -141 1000 859] /ItalicAngle 0 "
                       b"/Ascent 859 /Descent -141 /CapHeight 700 /StemV 80 >>" % name)
        cid = doc.add(b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /%s /CIDSystemInfo << /Registry (Adobe) "
                      b"/Ordering (%s) /Supplement %d >> /FontDescriptor %d 0 R /DW 1000 >>"
                      % (name, ordering, supplement, desc))
        refs.append(doc.add(b"<< /Type /Font /Subtype /Type0 /BaseFont /%s-%s /Encoding /%s /DescendantFonts [%d 0 R] >>"
                            % (name, cmap, cmap, cid)))
    font_dict = b"<< /Font << %s >> >>" % b" ".join(b"/F%d %d 0 R" % (i, ref) for i, ref in enumerate(refs))
    r = random.Random(11)
    for n in range(50):
        out = [b"BT /F%d 16 Tf 72 740 Td %s Tj ET" % (n % 4, cjk_line(r, 14))]
        for line in range(44):
            out.append(b"BT /F%d 10.5 Tf 72 %d Td %s Tj ET" % ((n + line // 11) % 4, 715 - line * 15, cjk_line(r, 44)))
        doc.page(b"\n".join(out), font_dict)
    doc.write(path)


def map_page(path):
    """A map of 10^6 segments: 2,000 contour lines of 300 segments, 4,000 roads of 80 and 1,000
    filled areas of 80, on a 1,200 x 900 point page."""
    r = random.Random(13)
    out = [b"1 j 1 J"]
    for i in range(2000):
        out.append(b"%.2f %.2f %.2f RG %.2f w" % (0.6, 0.4 + (i % 5) * 0.1, 0.2, 0.2 + (i % 3) * 0.2))
        x, y = r.uniform(0, 1200), r.uniform(0, 900)
        segs = [b"%.2f %.2f m" % (x, y)]
        for _ in range(300):
            x += r.uniform(-4, 4)
            y += r.uniform(-4, 4)
            segs.append(b"%.2f %.2f l" % (x, y))
        out.append(b" ".join(segs) + b" S")
    for i in range(4000):
        out.append(b"%.2f %.2f %.2f RG %.2f w" % (0.9, 0.5 + (i % 4) * 0.1, 0.1, 0.5 + (i % 4) * 0.5))
        x, y = r.uniform(0, 1200), r.uniform(0, 900)
        segs = [b"%.2f %.2f m" % (x, y)]
        for _ in range(80):
            x += r.uniform(-6, 6)
            y += r.uniform(-6, 6)
            segs.append(b"%.2f %.2f l" % (x, y))
        out.append(b" ".join(segs) + b" S")
    for i in range(1000):
        out.append(b"%.2f %.2f %.2f rg" % (0.3, 0.6 + (i % 4) * 0.1, 0.3 + (i % 3) * 0.2))
        cx, cy, radius = r.uniform(0, 1200), r.uniform(0, 900), r.uniform(3, 25)
        segs = []
        for k in range(81):
            a = 2 * math.pi * k / 80
            rr = radius * r.uniform(0.7, 1.0)
            segs.append(b"%.2f %.2f %s" % (cx + rr * math.cos(a), cy + rr * math.sin(a), b"m" if k == 0 else b"l"))
        out.append(b" ".join(segs) + b" h f")
    doc = Document()
    doc.page(b"\n".join(out), b"<< >>", box=(1200, 900))
    doc.write(path)


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    book(os.path.join(out_dir, "book.pdf"))
    manual(os.path.join(out_dir, "manual.pdf"))
    cjk(os.path.join(out_dir, "cjk.pdf"))
    map_page(os.path.join(out_dir, "map.pdf"))


if __name__ == "__main__":
    main()
