#!/usr/bin/env python3
"""Writes one-page files of large images into OUT_DIR, the kinds that cost most in real files:
smask40.pdf (a 2 x 2 image whose 34862 x 4332 1-bit soft mask is drawn 40 times by one form at
147 x 18 points), smask1.pdf (the same drawn once), scan1bit.pdf (a 600 dpi 1-bit scan of a
letter page), stencil.pdf (a 1-bit image mask of that size in a colour), photo.pdf (a 3000 x 4000
RGB image) and grey.pdf (a 4000 x 5000 grey image), each drawn over the whole page; with cjpeg
and opj_compress at hand also dct.pdf and jpx.pdf (that photo as JPEG and as JPEG 2000 data).
  make_heavy_images.py OUT_DIR"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zlib


def write(path, content, xobjects, objects):
    """One 612 x 792 page: objects 1 catalog, 2 pages, 3 page, 4 content, then `objects`
    ((number, body) pairs from 5 on)."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}

    def obj(num, body):
        offsets[num] = len(out)
        out.extend(b"%d 0 obj\n" % num + body + b"\nendobj\n")

    obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    obj(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    obj(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << %s >> >> "
           b"/Contents 4 0 R >>" % xobjects)
    obj(4, b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
    for num, body in objects:
        obj(num, body)
    at = len(out)
    size = max(offsets) + 1
    out += b"xref\n0 %d\n" % size
    for n in range(size):
        out += (b"%010d 00000 n \n" % offsets[n]) if n in offsets else b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, at)
    with open(path, "wb") as f:
        f.write(out)


def bit_rows(width, height, seed):
    """1-bit rows of text-like runs: 97 distinct rows, each repeated three times in turn."""
    r = random.Random(seed)
    row_bytes = (width + 7) // 8
    rows = []
    for _ in range(97):
        row = bytearray(row_bytes)
        x = 0
        while x < width:
            run = 1 + r.randrange(40)
            if r.randrange(3) == 0:
                for i in range(x, min(width, x + run)):
                    row[i >> 3] |= 0x80 >> (i & 7)
            x += run + r.randrange(60)
        rows.append(bytes(row))
    return b"".join(rows[(y // 3) % len(rows)] for y in range(height))


def smooth(width, height, channels, seed):
    """A ramp across with a little noise, shifted a sample each row."""
    r = random.Random(seed)
    row = bytes(((x * 255 // (width * channels)) + r.randrange(8)) & 255 for x in range(width * channels))
    return b"".join(row[(y % 7) * channels:] + row[:(y % 7) * channels] for y in range(height))


def image(entries, data):
    data = zlib.compress(data, 6)
    return (b"<< /Type /XObject /Subtype /Image %s /Filter /FlateDecode /Length %d >>\nstream\n" % (entries, len(data))
            + data + b"\nendstream")


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    page = b"q 612 0 0 792 0 0 cm /Im Do Q"
    mask = image(b"/Width 34862 /Height 4332 /ColorSpace /DeviceGray /BitsPerComponent 1", bit_rows(34862, 4332, 1))
    small = (b"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
             b"/SMask 7 0 R /Length 12 >>\nstream\n" + bytes([32, 64, 144] * 4) + b"\nendstream")
    for draws in (40, 1):
        form = b"".join(b"q 147 0 0 18 %d %d cm /Im Do Q\n" % (20 + (i % 3) * 180, 20 + (i // 3) * 19)
                        for i in range(draws))
        form_obj = (b"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /Im 6 0 R >> >> "
                    b"/Length %d >>\nstream\n" % len(form) + form + b"\nendstream")
        write(os.path.join(out_dir, "smask%d.pdf" % draws), b"/F Do", b"/F 5 0 R",
              [(5, form_obj), (6, small), (7, mask)])
    write(os.path.join(out_dir, "scan1bit.pdf"), page, b"/Im 5 0 R",
          [(5, image(b"/Width 5100 /Height 6600 /ColorSpace /DeviceGray /BitsPerComponent 1",
                     bit_rows(5100, 6600, 2)))])
    write(os.path.join(out_dir, "stencil.pdf"), b"0 0.3 0.6 rg " + page, b"/Im 5 0 R",
          [(5, image(b"/Width 5100 /Height 6600 /ImageMask true", bit_rows(5100, 6600, 3)))])
    write(os.path.join(out_dir, "photo.pdf"), page, b"/Im 5 0 R",
          [(5, image(b"/Width 3000 /Height 4000 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                     smooth(3000, 4000, 3, 4)))])
    write(os.path.join(out_dir, "grey.pdf"), page, b"/Im 5 0 R",
          [(5, image(b"/Width 4000 /Height 5000 /ColorSpace /DeviceGray /BitsPerComponent 8",
                     smooth(4000, 5000, 1, 5)))])

    # The photo through the image codecs, where their command-line encoders are installed.
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "photo.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6\n3000 4000\n255\n" + smooth(3000, 4000, 3, 4))
        encoders = [("dct.pdf", "cjpeg", ["cjpeg", "-quality", "85", "-outfile", os.path.join(tmp, "p.jpg"), ppm],
                     "p.jpg", b"/DCTDecode"),
                    ("jpx.pdf", "opj_compress", ["opj_compress", "-i", ppm, "-o", os.path.join(tmp, "p.jp2"),
                                                 "-r", "20"], "p.jp2", b"/JPXDecode")]
        for name, tool, command, result, filter_name in encoders:
            if not shutil.which(tool):
                continue
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(os.path.join(tmp, result), "rb") as f:
                data = f.read()
            write(os.path.join(out_dir, name), page, b"/Im 5 0 R",
                  [(5, b"<< /Type /XObject /Subtype /Image /Width 3000 /Height 4000 /ColorSpace /DeviceRGB "
                       b"/BitsPerComponent 8 /Filter %s /Length %d >>\nstream\n" % (filter_name, len(data))
                    + data + b"\nendstream")])


if __name__ == "__main__":
    main()
