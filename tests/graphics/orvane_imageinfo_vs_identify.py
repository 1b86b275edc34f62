#!/usr/bin/env python3
"""`orvane imageinfo` against ImageMagick's identify: size and resolution of files it writes with
known densities, and of JPEG files given Exif resolutions by a writer here, and the engine format
code of each."""
import json
import os
import struct
import subprocess
import sys
import tempfile

orvane = sys.argv[1]
# name, convert arguments before the output, expected engine code. A file without a density is
# read as 96 dpi (identify says 72): those are compared by size and format only.
CASES = [
    ("ppi.png", ["-size", "20x10", "gradient:red-blue", "-density", "150", "-units", "PixelsPerInch", "PNG24:"], 0x438),
    ("ppcm.png", ["-size", "20x10", "gradient:red-blue", "-density", "40", "-units", "PixelsPerCentimeter", "PNG24:"], 0x438),
    ("jfif.jpg", ["-size", "20x10", "gradient:red-blue", "-density", "300", "-units", "PixelsPerInch"], 0x438),
    ("grey16.png", ["-size", "20x10", "gradient:", "-depth", "16"], 0),
    ("res.tiff", ["-size", "20x10", "gradient:red-blue", "-depth", "8", "-density", "72x144", "-units", "PixelsPerInch"], 0x438),
    ("res.bmp", ["-size", "20x10", "gradient:red-blue", "-density", "96", "-units", "PixelsPerInch", "-type",
                 "truecolor", "BMP3:"], 0x838),
    ("jfif-cm.jpg", ["-size", "20x10", "gradient:red-blue", "-density", "72x144", "-units", "PixelsPerCentimeter"],
     0x438),
]


def exif_block(x, y, unit, big=False, offset=None):
    """An APP1 marker with an Exif directory of XResolution and YResolution (rationals x and y)
    and ResolutionUnit `unit`; `offset` moves the rationals (past the end: a damaged block)."""
    e = ">" if big else "<"
    data = 8 + 2 + 3 * 12 + 4 if offset is None else offset
    ifd = struct.pack(e + "H", 3)
    ifd += struct.pack(e + "HHII", 0x011A, 5, 1, data) + struct.pack(e + "HHII", 0x011B, 5, 1, data + 8)
    ifd += struct.pack(e + "HHIHH", 0x0128, 3, 1, unit, 0) + struct.pack(e + "I", 0)
    tiff = (b"MM\0*" if big else b"II*\0") + struct.pack(e + "I", 8) + ifd + struct.pack(e + "IIII", *x, *y)
    body = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body


def with_exif(jpeg, block, keep_jfif):
    """The JPEG with `block` after its start, its JFIF marker kept or dropped."""
    rest = jpeg[2:]
    jfif = b""
    if rest[:2] == b"\xff\xe0":
        length = struct.unpack(">H", rest[2:4])[0]
        jfif, rest = rest[:2 + length], rest[2 + length:]
    return b"\xff\xd8" + (jfif if keep_jfif else b"") + block + rest


# name, JFIF density of the base file (or none), Exif block, whether the JFIF marker stays.
EXIF_CASES = [
    ("exif-inch.jpg", None, exif_block((200, 1), (150, 1), 2), False),
    ("exif-over-jfif.jpg", "300", exif_block((600, 2), (250, 1), 2), True),
    ("exif-cm-big-endian.jpg", None, exif_block((72, 1), (144, 1), 3, big=True), False),
    ("exif-damaged.jpg", "300", exif_block((200, 1), (150, 1), 2, offset=4000), True),
]

failures = 0
with tempfile.TemporaryDirectory() as folder:
    for name, density, block, keep in EXIF_CASES:
        base = os.path.join(folder, "base-" + name)
        extra = ["-density", density, "-units", "PixelsPerInch"] if density else ["-units", "Undefined"]
        subprocess.run(["convert", "-size", "20x10", "gradient:red-blue"] + extra + [base], check=True)
        with open(base, "rb") as f, open(os.path.join(folder, name), "wb") as out:
            out.write(with_exif(f.read(), block, keep))
        CASES.append((name, None, 0x438))
    for name, args, code in CASES:
        path = os.path.join(folder, name)
        if args is not None:
            target = args[-1] + path if args[-1].endswith(":") else path
            make = ["convert"] + (args[:-1] if args[-1].endswith(":") else args) + [target]
            subprocess.run(make, check=True)
        ours = json.loads(subprocess.run([orvane, "imageinfo", path], check=True, capture_output=True,
                                         text=True).stdout)
        peer = subprocess.run(["identify", "-units", "PixelsPerInch", "-format", "%w %h %x %y", path],
                              check=True, capture_output=True, text=True).stdout.split()
        want = [int(peer[0]), int(peer[1]), float(peer[2]), float(peer[3])]
        got = [ours["width"], ours["height"], ours["dpi"][0], ours["dpi"][1]]
        if args is not None and "-density" not in args:
            want[2:] = [96.0, 96.0]
        ok = got[:2] == want[:2] and all(abs(a - b) <= 0.01 for a, b in zip(got[2:], want[2:]))
        ok = ok and ours["format"] == code
        if not ok:
            failures += 1
            print(f"{name}: ours {got} format {ours['format']}, identify {want} format {code}")
bad = subprocess.run([orvane, "imageinfo", __file__], capture_output=True)
if bad.returncode != 1:
    failures += 1
    print(f"a text file: exit {bad.returncode}, want 1")
if not failures:
    print("imageinfo agrees with identify")
sys.exit(1 if failures else 0)
