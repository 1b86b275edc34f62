#!/usr/bin/env python3
"""Writes bare CFF programs made with fontTools' fontBuilder for the CFF reader's tests.

    /usr/bin/python3 tests/fonts/programs/make_cff_fixtures.py OUT_DIR

matrix_0002.cff   four square glyphs, FontMatrix [0.002 0 0 0.002 0 0]
isoadobe_300.cff  300 glyphs named in ISOAdobe order; the Top DICT's charset is patched to
                  offset 0 (the predefined ISOAdobe charset), which fontTools never writes for
                  more than 229 glyphs
seac.cff          .notdef, A, acute, Aacute drawn as A with acute by endchar's accent
                  arguments, B
"""
import os
import sys

from fontTools.cffLib import cffISOAdobeStrings
from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString
from fontTools.pens.t2CharStringPen import T2CharStringPen


def square_charstring(width, x, size):
    pen = T2CharStringPen(width, None)
    pen.moveTo((x, 0))
    pen.lineTo((x + size, 0))
    pen.lineTo((x + size, size))
    pen.lineTo((x, size))
    pen.closePath()
    return pen.getCharString()


def build_cff(names, font_matrix=None, special=None):
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(names)
    charstrings = {name: square_charstring(500 + i, 10 * (i % 50), 100 + i % 7) for i, name in enumerate(names)}
    charstrings.update(special or {})
    fb.setupCFF("Fixture", {"FullName": "Fixture", "FamilyName": "Fixture Family"}, charstrings, {})
    top = fb.font["CFF "].cff.topDictIndex[0]
    if font_matrix:
        top.FontMatrix = font_matrix
    return fb.font["CFF "].compile(fb.font)


def patch_charset_to_isoadobe(data):
    # The charset offset's operand in the Top DICT is rewritten as a 0 of the same length, so
    # that nothing else moves.
    data = bytearray(data)

    def index_end_and_first(pos):
        count = int.from_bytes(data[pos:pos + 2], "big")
        off_size = data[pos + 2]
        base = pos + 3 + (count + 1) * off_size - 1
        offset = lambda i: int.from_bytes(data[pos + 3 + i * off_size:pos + 3 + (i + 1) * off_size], "big")
        return base + offset(count), base + offset(0), base + offset(1)

    names_end, _, _ = index_end_and_first(data[2])
    _, start, end = index_end_and_first(names_end)
    pos = start
    operand = None
    while pos < end:
        b0 = data[pos]
        if b0 == 28:
            size = 3
        elif b0 == 29:
            size = 5
        elif b0 == 30:
            size = 1
            while data[pos + size - 1] & 0x0F != 0x0F and data[pos + size - 1] >> 4 != 0x0F or size == 1:
                size += 1
        elif 32 <= b0 <= 246:
            size = 1
        elif 247 <= b0 <= 254:
            size = 2
        else:
            if b0 == 15 and operand:
                at, size = operand
                zero = {1: b"\x8b", 2: b"\x1e\x0f", 3: b"\x1c\0\0", 5: b"\x1d\0\0\0\0"}[size]
                data[at:at + size] = zero
                return bytes(data)
            pos += 2 if b0 == 12 else 1
            operand = None
            continue
        operand = (pos, size)
        pos += size
    raise SystemExit("no charset entry in the Top DICT")


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "matrix_0002.cff"), "wb") as f:
        f.write(build_cff([".notdef", "A", "B", "C"], [0.002, 0, 0, 0.002, 0, 0]))
    names = list(cffISOAdobeStrings) + ["extra%03d" % i for i in range(300 - len(cffISOAdobeStrings))]
    with open(os.path.join(out, "isoadobe_300.cff"), "wb") as f:
        f.write(patch_charset_to_isoadobe(build_cff(names)))
    # The accent sits 100 units right and 150 up: 65 is A and 194 acute in the standard encoding.
    aacute = T2CharString(program=[600, 100, 150, 65, 194, "endchar"])
    with open(os.path.join(out, "seac.cff"), "wb") as f:
        f.write(build_cff([".notdef", "A", "acute", "Aacute", "B"], special={"Aacute": aacute}))


if __name__ == "__main__":
    main()
