#!/usr/bin/env python3
"""Writes Ink Serialized Format test files from the format's published description, with the
values a reader must find in each (OUT/NAME.isf and OUT/NAME.json), and OUT/manifest.txt.

Independent of the engine's writer: tags, multi-byte integers, drawing-attribute properties
(colour with red in the low byte, transparency 0 = opaque), transforms, tables and descriptors,
and both packet codings (bit packing with and without second differences, and the prefix code
with each of its eight tables) are produced here.
"""

import json
import math
import os
import struct
import sys

TABLE_BITS = [
    [0, 1, 2, 4, 6, 8, 12, 16, 24, 32],
    [0, 1, 1, 2, 4, 8, 12, 16, 24, 32],
    [0, 1, 1, 1, 2, 4, 8, 14, 22, 32],
    [0, 2, 2, 3, 5, 8, 12, 16, 24, 32],
    [0, 3, 4, 5, 8, 12, 16, 24, 32],
    [0, 4, 6, 8, 12, 16, 24, 32],
    [0, 6, 8, 12, 16, 24, 32],
    [0, 7, 8, 12, 16, 24, 32],
]


def mbuint(v):
    assert v >= 0
    out = bytearray()
    while True:
        byte = v & 0x7F
        v >>= 7
        if v:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def mbsint(v):
    return mbuint(2 * v if v >= 0 else 2 * -v + 1)


def wrap32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        for i in range(n - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def data(self):
        out = bytearray()
        for i in range(0, len(self.bits), 8):
            chunk = self.bits[i:i + 8] + [0] * (8 - len(self.bits[i:i + 8]))
            out.append(int("".join(map(str, chunk)), 2))
        return bytes(out)


def second_differences(values):
    out, prev, before = [], 0, 0
    for v in values:
        out.append(wrap32(v - 2 * prev + before))
        before, prev = prev, v
    return out


def huffman(values, table):
    """Prefix code of the second differences: a run of one bits names the bucket, then the
    offset within it and the sign in the lowest bit."""
    bits = TABLE_BITS[table]
    bases = [0, 1]
    for k in range(1, len(bits) - 1):
        bases.append(bases[k] + (1 << (bits[k] - 1)))
    out = Bits()
    for r in second_differences(values):
        if r == 0:
            out.put(0, 1)
            continue
        m = abs(r)
        k = max(i for i in range(1, len(bits)) if bases[i] <= m)
        out.put((1 << (k + 1)) - 2, k + 1)
        out.put(((m - bases[k]) << 1) | (1 if r < 0 else 0), bits[k])
    return bytes([0x80 | table]) + out.data()


def packed(values, width, predicted):
    head = bytes([(0x20 if predicted else 0) | (width & 31)])
    body = b""
    if predicted:
        r = second_differences(values)
        body, values = mbsint(r[0]) + mbsint(r[1]), r[2:]
    out = Bits()
    for v in values:
        out.put(v & ((1 << width) - 1), width)
    return head + body + out.data()


def stroke(xs, ys, coding, extra=b""):
    data = mbuint(len(xs)) + coding(xs) + coding(ys) + extra
    return mbuint(10) + mbuint(len(data)) + data


def block(pairs):
    data = b"".join(mbuint(p) + mbuint(v) for p, v in pairs)
    return mbuint(len(data)) + data


def ink(items):
    body = b"".join(items)
    return mbuint(0) + mbuint(len(body)) + body


def floats(*vs):
    return b"".join(struct.pack("<f", v) for v in vs)


def doubles(*vs):
    return b"".join(struct.pack("<d", v) for v in vs)


IDENTITY = [1, 0, 0, 1, 0, 0]


def expect(xs, ys, rgba=None, width=8, flags=0, matrix=IDENTITY):
    return {"points": [[x, y] for x, y in zip(xs, ys)], "rgba": rgba, "width": width, "flags": flags,
            "matrix": matrix}


def wave(n, scale, phase=0.0, offset=0):
    return [offset + int(scale * math.sin(phase + i / 5.0)) for i in range(n)]


def fixtures():
    out = {}
    huff = lambda t: (lambda v: huffman(v, t))

    # Colours in a table: red in the low byte, transparency 0 = opaque, pen tip and flags, a
    # width with a mantissa after it, a height smaller than the width.
    xs, ys = [0, 100, 200, 300], [0, 50, 0, 50]
    blue = mbuint(68) + mbuint(0xFF0000) + mbuint(71) + mbuint(1) + mbuint(72) + mbuint(0x10) + \
        mbuint(69) + mbuint(30) + mbuint(27) + mbuint(1) + b"\x12\x34" + mbuint(70) + mbuint(20)
    colours = [block([(68, 0x0000FF)]), block([(68, 0x00FF00), (80, 128)]), mbuint(len(blue)) + blue]
    table = b"".join(colours)
    out["colours"] = (ink([mbuint(2), mbuint(len(table)), table,
                           stroke(xs, ys, huff(2)),
                           mbuint(9), mbuint(1), stroke(xs, ys, huff(3)),
                           mbuint(9), mbuint(2), stroke(xs, ys, huff(4)),
                           mbuint(9), mbuint(7), stroke(xs, ys, huff(5))]),
                      {"box": None, "strokes": [
                          expect(xs, ys, [255, 0, 0, 255], 1),
                          expect(xs, ys, [0, 255, 0, 127], 1),
                          expect(xs, ys, [0, 0, 255, 255], 20, 0x10000010),
                          expect(xs, ys, [0, 0, 255, 255], 20, 0x10000010)]})

    # Every transform kind in a float table, chosen stroke by stroke.
    transforms = [
        (mbuint(16) + floats(2, 0.5, -0.5, 3, 10, 20), [2, 0.5, -0.5, 3, 10, 20]),
        (mbuint(17) + floats(1.5), [1.5, 0, 0, 1.5, 0, 0]),
        (mbuint(18) + floats(2, 4), [2, 0, 0, 4, 0, 0]),
        (mbuint(19) + floats(9000), [0, 1, -1, 0, 0, 0]),
        (mbuint(20) + floats(-100, 250), [1, 0, 0, 1, -100, 250]),
        (mbuint(21) + floats(0.25, 0.5, 7, 8), [0.25, 0, 0, 0.5, 7, 8]),
    ]
    table = b"".join(t for t, _ in transforms)
    items = [mbuint(15), mbuint(len(table)), table]
    strokes = []
    for i, (_, m) in enumerate(transforms):
        xs, ys = wave(12, 300, i, 1000 * i), wave(12, 200, i + 1, -500)
        items += [mbuint(23), mbuint(i), stroke(xs, ys, huff(i))]
        strokes.append(expect(xs, ys, None, 8, 0, m))
    out["transforms"] = (ink(items), {"box": None, "strokes": strokes})

    # A double-precision table, a single transform of each precision elsewhere.
    table = mbuint(16) + doubles(1, 0, 0, 1, 0.125, -0.0625) + mbuint(20) + doubles(1e6, -1e6)
    xs, ys = wave(30, 5000), wave(30, 5000, 2.0)
    out["transforms_double"] = (ink([mbuint(31), mbuint(len(table)), table,
                                     stroke(xs, ys, huff(7)),
                                     mbuint(23), mbuint(1), stroke(xs, ys, huff(6))]),
                                {"box": None, "strokes": [
                                    expect(xs, ys, None, 8, 0, [1, 0, 0, 1, 0.125, -0.0625]),
                                    expect(xs, ys, None, 8, 0, [1, 0, 0, 1, 1e6, -1e6])]})

    # Bit packing: plain, through second differences, at full width with extreme values.
    xs, ys = [5, -3, 7, 0, -8], [1, 2, 3, 4, 5]
    smooth = [10000 + 3 * i for i in range(20)]
    extreme = [-(1 << 31), (1 << 31) - 1, 0, -1]
    out["codings"] = (ink([stroke(xs, ys, lambda v: packed(v, 5, False)),
                           stroke(smooth, smooth, lambda v: packed(v, 2, True)),
                           stroke(extreme, extreme, lambda v: packed(v, 32, False)),
                           stroke([7], [9], lambda v: packed(v, 5, False)),
                           stroke([], [], lambda v: packed(v, 0, False))]),
                      {"box": None, "strokes": [expect(xs, ys), expect(smooth, smooth),
                                                expect(extreme, extreme), expect([7], [9]),
                                                expect([], [])]})

    # Stroke descriptors: one naming a further packet property (its bytes follow X and Y and are
    # skipped), one without Y (still read).
    d1 = mbuint(9)
    d2 = mbuint(8)
    table = mbuint(len(d1)) + d1 + mbuint(len(d2)) + d2
    xs, ys = [1, 2, 3], [4, 5, 6]
    out["descriptors"] = (ink([mbuint(4), mbuint(len(table)), table,
                               stroke(xs, ys, huff(2), extra=b"\x82\x00\x00"),
                               mbuint(13), mbuint(1), stroke(xs, ys, huff(2))]),
                          {"box": None, "strokes": [expect(xs, ys), expect(xs, ys)]})

    # The ink space rectangle, a persistent format item, a metric index, an unknown item, one
    # attribute block and one transform.
    xs, ys = wave(25, 800, 0.3, 2000), wave(25, 600, 1.1, 1500)
    out["items"] = (ink([mbuint(0), mbsint(-100), mbsint(200), mbsint(5000), mbsint(4200),
                         mbuint(28), mbuint(1), mbuint(0),
                         mbuint(26), mbuint(3),
                         mbuint(30), mbuint(3), b"\x01\x02\x03",
                         mbuint(3), block([(68, 0x336699), (69, 50), (70, 60)]),
                         mbuint(20), floats(10, 20),
                         stroke(xs, ys, huff(1))]),
                    {"box": [-100, 200, 5100, 4000],
                     "strokes": [expect(xs, ys, [0x99, 0x66, 0x33, 255], 50, 0, [1, 0, 0, 1, 10, 20])]})

    # For drawing: two broad crossing lines and a ring clear of them, in a 4 x 3 cm drawing.
    a = [(500 + 300 * i, 500 + 200 * i) for i in range(10)]
    b = [(500 + 300 * i, 2500 - 150 * i) for i in range(10)]
    c = [(3300 + int(400 * math.cos(i / 4.0)), 600 + int(400 * math.sin(i / 4.0))) for i in range(26)]
    attrs = block([(68, 0x000000), (69, 120)]) + block([(68, 0x0000FF), (69, 200)])
    items = [mbuint(0), mbsint(0), mbsint(0), mbsint(4000), mbsint(3000),
             mbuint(2), mbuint(len(attrs)), attrs]
    strokes = []
    for i, pts in enumerate((a, b, c)):
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        index = 0 if i < 2 else 1
        items += [mbuint(9), mbuint(index), stroke(xs, ys, huff(3))]
        strokes.append(expect(xs, ys, [0, 0, 0, 255] if index == 0 else [255, 0, 0, 255],
                              120 if index == 0 else 200))
    out["drawing"] = (ink(items), {"box": [0, 0, 4000, 3000], "strokes": strokes})
    return out


def plain(expected):
    """The expected values as lines of numbers, for readers without JSON: the box (four numbers
    or none), then per stroke "stroke R G B A|none WIDTH FLAGS A B C D E F" and "points X Y ..."."""
    box = expected["box"]
    lines = ["box " + (" ".join(repr(v) for v in box) if box else "none")]
    for s in expected["strokes"]:
        rgba = " ".join(str(v) for v in s["rgba"]) if s["rgba"] else "none"
        lines.append("stroke %s %r %d %s" % (rgba, s["width"], s["flags"], " ".join(repr(v) for v in s["matrix"])))
        lines.append("points " + " ".join("%d %d" % (x, y) for x, y in s["points"]))
    return "\n".join(lines) + "\n"


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    names = []
    for name, (data, expected) in fixtures().items():
        with open(os.path.join(folder, name + ".isf"), "wb") as f:
            f.write(data)
        with open(os.path.join(folder, name + ".json"), "w") as f:
            json.dump(expected, f)
        with open(os.path.join(folder, name + ".expect"), "w") as f:
            f.write(plain(expected))
        names.append(name)
    with open(os.path.join(folder, "manifest.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
