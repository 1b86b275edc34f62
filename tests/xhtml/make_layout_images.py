#!/usr/bin/env python3
"""Writes the pictures the page-layout fixtures (tests/data/xhtml/layout/) name into OUTDIR.

  usage: make_layout_images.py OUTDIR

PNG, GIF and BMP are written here with the standard library, so their bytes are the same on every
machine; JPEG goes through cjpeg (libjpeg-turbo-progs) from a PPM of the same pixels.

  red.png       40 x 30 RGB, solid red, a blue top row
  photo.jpg     64 x 48 RGB gradient (baseline JPEG)
  dots.gif      32 x 32, 4-colour palette, checkerboard of 8-pixel squares (GIF89a, LZW)
  icon.bmp      24 x 16, 24-bit bottom-up BMP, green with a yellow left column
  wide.png      300 x 100 RGB, grey, for max-width and aspect checks
  tile.png      16 x 16 RGB, two-colour tile for background-image
  float200.png  200 x 100 RGB, the 200 pt float of the float fixtures (at 96 dpi it is 150 pt
                unless the fixture sets width; the fixtures always do)
  broken.png    PNG signature followed by garbage
  drawing.svg   a small SVG drawing (before its importer lands it lays out as missing)
  picture.emf   a minimal EMF (header and EOF records), likewise
  huge.png      a valid PNG header claiming 65535 x 65535 RGB with a few bytes of data

The size of every picture is in SIZES below, for the tests that compare intrinsic sizes.
"""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

SIZES = {
    "red.png": (40, 30),
    "photo.jpg": (64, 48),
    "dots.gif": (32, 32),
    "icon.bmp": (24, 16),
    "wide.png": (300, 100),
    "tile.png": (16, 16),
    "float200.png": (200, 100),
}


def png(width, height, pixel):
    """A truecolour PNG; pixel(x, y) gives (r, g, b)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def huge_png():
    """IHDR says 65535 x 65535 x RGB (about 12 GB decoded); IDAT holds a single compressed row."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 65535, 65535, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b""))


def bmp(width, height, pixel):
    """A 24-bit bottom-up BMP; pixel(x, y) gives (r, g, b) with y counted from the top."""
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row.extend((b, g, r))
        row.extend(b"\0" * (stride - len(row)))
        data.extend(row)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def lzw(indices, min_code_size):
    """GIF's variable-width LZW, with a clear code first and whenever the table fills."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code, size):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def reset():
        return {(i,): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, size = reset()
    emit(clear, size)
    prefix = ()
    for index in indices:
        key = prefix + (index,)
        if key in table:
            prefix = key
            continue
        emit(table[prefix], size)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table, next_code, size = reset()
        prefix = (index,)
    if prefix:
        emit(table[prefix], size)
    emit(end, size)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(width, height, palette, index):
    """A GIF89a with a global palette of four colours; index(x, y) gives the palette entry."""
    data = lzw([index(x, y) for y in range(height) for x in range(width)], 2)
    blocks = bytearray()
    for i in range(0, len(data), 255):
        part = data[i:i + 255]
        blocks.append(len(part))
        blocks.extend(part)
    blocks.append(0)
    colours = b"".join(bytes(c) for c in palette)
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) + colours +
            b"," + struct.pack("<HHHHB", 0, 0, width, height, 0) + bytes([2]) + bytes(blocks) + b";")


def jpeg(width, height, pixel, path):
    ppm = bytearray(b"P6\n%d %d\n255\n" % (width, height))
    for y in range(height):
        for x in range(width):
            ppm.extend(pixel(x, y))
    with tempfile.NamedTemporaryFile(suffix=".ppm") as source:
        source.write(ppm)
        source.flush()
        with open(path, "wb") as out:
            subprocess.run(["cjpeg", "-quality", "90", "-baseline", source.name], stdout=out, check=True)


def emf():
    """EMR_HEADER (bounds 0,0-99,99, frame in 0.01 mm) and EMR_EOF: a valid, empty metafile."""
    header_size = 108
    eof = struct.pack("<IIIII", 14, 20, 0, 16, 20)
    total = header_size + len(eof)
    header = struct.pack("<II4i4iIIIHHIIIii", 1, header_size, 0, 0, 99, 99, 0, 0, 2646, 2646,
                         0x464D4520, 0x10000, total, 2, 0, 0, 0, 0, 1024, 768)
    header += struct.pack("<ii", 320, 240)  # device size in millimetres
    header += b"\0" * (header_size - len(header))
    return header + eof


SVG = b"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="80" height="40" viewBox="0 0 80 40">
  <rect x="0" y="0" width="80" height="40" fill="#36c"/>
  <circle cx="40" cy="20" r="15" fill="#fc3"/>
</svg>
"""


def write_all(folder):
    os.makedirs(folder, exist_ok=True)

    def put(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    put("red.png", png(40, 30, lambda x, y: (0, 0, 255) if y == 0 else (255, 0, 0)))
    put("wide.png", png(300, 100, lambda x, y: (128, 128, 128)))
    put("tile.png", png(16, 16, lambda x, y: (255, 204, 0) if (x < 8) == (y < 8) else (0, 102, 204)))
    put("float200.png", png(200, 100, lambda x, y: (0, 153, 0)))
    put("icon.bmp", bmp(24, 16, lambda x, y: (255, 255, 0) if x == 0 else (0, 170, 0)))
    put("dots.gif", gif(32, 32, [(255, 255, 255), (0, 0, 0), (255, 0, 0), (0, 0, 255)],
                        lambda x, y: 1 if ((x // 8) + (y // 8)) % 2 else 2))
    jpeg(64, 48, lambda x, y: (x * 4, y * 5, 128), os.path.join(folder, "photo.jpg"))
    put("broken.png", b"\x89PNG\r\n\x1a\n" + bytes((i * 37 + 11) & 0xFF for i in range(200)))
    put("drawing.svg", SVG)
    put("picture.emf", emf())
    put("huge.png", huge_png())


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_layout_images.py OUTDIR")
    write_all(sys.argv[1])
