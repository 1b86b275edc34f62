#!/usr/bin/env python3
"""`orvane imageinfo` against ImageMagick's identify: size and resolution of files it writes with
known densities, and the engine format code of each."""
import json
import os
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
]
failures = 0
with tempfile.TemporaryDirectory() as folder:
    for name, args, code in CASES:
        path = os.path.join(folder, name)
        target = args[-1] + path if args[-1].endswith(":") else path
        make = ["convert"] + (args[:-1] if args[-1].endswith(":") else args) + [target]
        subprocess.run(make, check=True)
        ours = json.loads(subprocess.run([orvane, "imageinfo", path], check=True, capture_output=True,
                                         text=True).stdout)
        peer = subprocess.run(["identify", "-units", "PixelsPerInch", "-format", "%w %h %x %y", path],
                              check=True, capture_output=True, text=True).stdout.split()
        want = [int(peer[0]), int(peer[1]), float(peer[2]), float(peer[3])]
        got = [ours["width"], ours["height"], ours["dpi"][0], ours["dpi"][1]]
        if "-density" not in args:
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
