#!/usr/bin/env python3
"""Seeds of the barcode decode fuzzer: symbols that zint draws (from its module dump), as 8-bit
grey rows with two pixels per module and a light border, behind the fuzzer's three header bytes."""
import os
import subprocess
import sys

SYMBOLS = [
    (0, 55, "PDF417 seed"),
    (1, 58, "QR seed Gr\u00fc\u00dfe"),
    (2, 71, "Data Matrix seed"),
]


def modules(symbology, text):
    dump = subprocess.run(["zint", "-b", str(symbology), "--dump", "-d", text], check=True,
                          capture_output=True, text=True).stdout
    rows = []
    for line in dump.splitlines():
        bits = "".join(format(int(h, 16), "04b") for h in line.replace(" ", ""))
        rows.append([b == "1" for b in bits])
    return rows


def main(out):
    os.makedirs(out, exist_ok=True)
    for kind, symbology, text in SYMBOLS:
        rows = modules(symbology, text)
        scale, border = 2, 8
        width = len(rows[0]) * scale + 2 * border
        pixels = bytearray()
        blank = bytes([255]) * width
        for _ in range(border):
            pixels += blank
        for row in rows:
            line = bytearray([255]) * border
            for dark in row:
                line += bytes([0 if dark else 255]) * scale
            line += bytearray([255]) * border
            for _ in range(scale):
                pixels += line
        for _ in range(border):
            pixels += blank
        header = bytes([kind, ((width - 1) >> 8) & 3, (width - 1) & 0xFF])
        with open(os.path.join(out, "symbol_%d" % symbology), "wb") as f:
            f.write(header + pixels)


if __name__ == "__main__":
    main(sys.argv[1])
