#!/usr/bin/env python3
"""Writes U3D test files (OUT/NAME.u3d) and OUT/manifest.txt from the format's published
description (ECMA-363): block framing with padding and metadata, the file header, modifier
chains, priority updates, node, resource and shader declarations, shading modifiers, texture
and mesh continuations, and line sets both plain (profile bit 0x4) and arithmetic-coded.

Independent of the engine's reader: the coder below is the classic integer arithmetic coder
with 16-bit registers and deferred underflow bits that the standard specifies, bits written
least significant first within each byte; plain values are symbols of the 256-symbol static
range, so that from the coder's initial state they appear as their own bits. Adaptive contexts
count each symbol, start with the escape symbol counted once, and halve all counts (the
escape then counted once more) when the total reaches 8191.

Hostile files (hostile_*.u3d) carry the sizes and counts a reader must refuse cleanly.
"""

import os
import struct
import sys

HALF, QUARTER, STATIC, PLAIN_LIMIT, MAX_TOTAL = 0x8000, 0x4000, 1024, 17407, 0x1FFF


def reverse8(v):
    return int("{:08b}".format(v)[::-1], 2)


class Writer:
    """One block's data: plain fields and coded values."""

    def __init__(self, plain=False):
        self.bits = []
        self.low, self.high, self.pending = 0, 0xFFFF, 0
        self.plain = plain
        self.freq = {}

    # The coder.
    def _emit(self, bit):
        self.bits.append(bit)
        self.bits.extend([1 - bit] * self.pending)
        self.pending = 0

    def _code(self, below, count, total):
        width = self.high - self.low + 1
        self.high = self.low + width * (below + count) // total - 1
        self.low = self.low + width * below // total
        while True:
            if self.high < HALF:
                self._emit(0)
            elif self.low >= HALF:
                self._emit(1)
                self.low -= HALF
                self.high -= HALF
            elif self.low >= QUARTER and self.high < HALF + QUARTER:
                self.pending += 1
                self.low -= QUARTER
                self.high -= QUARTER
            else:
                return
            self.low = 2 * self.low
            self.high = 2 * self.high + 1

    def _histogram(self, context):
        return self.freq.setdefault(context, {0: 1})

    def _count(self, context, symbol):
        h = self._histogram(context)
        if sum(h.values()) >= MAX_TOTAL:
            for k in list(h):
                h[k] //= 2
            h[0] += 1
        h[symbol] = h.get(symbol, 0) + 1

    def _adaptive(self, context, value, plain_write):
        h = self._histogram(context)
        symbol = value + 1
        total = sum(h.values())
        if symbol < 0xFFFF and h.get(symbol, 0) > 0:
            below = sum(c for s, c in h.items() if s < symbol)
            self._code(below, h[symbol], total)
            self._count(context, symbol)
            return
        self._code(0, h[0], total)
        self._count(context, 0)
        plain_write(value)
        if symbol < 0xFFFF:
            self._count(context, symbol)

    # Plain fields.
    def u8(self, v):
        self._code(reverse8(v & 0xFF), 1, 256)

    def u16(self, v):
        self.u8(v & 0xFF)
        self.u8(v >> 8)

    def u32(self, v):
        self.u16(v & 0xFFFF)
        self.u16((v >> 16) & 0xFFFF)

    def f32(self, v):
        self.u32(struct.unpack("<I", struct.pack("<f", v))[0])

    def string(self, s):
        b = s.encode("utf-8")
        self.u16(len(b))
        for c in b:
            self.u8(c)

    def matrix(self, m):
        for v in m:
            self.f32(v)

    # Coded values.
    def cu32(self, context, v):
        if self.plain or context == 0 or context >= PLAIN_LIMIT:
            self.u32(v)
        elif context >= STATIC:
            assert v < context - STATIC
            self._code(v, 1, context - STATIC)
        else:
            self._adaptive(context, v, self.u32)

    def cu8(self, context, v):
        if self.plain or context == 0 or context >= PLAIN_LIMIT:
            self.u8(v)
        else:
            self._adaptive(context, v, self.u8)

    def data(self):
        if (self.low, self.high, self.pending) != (0, 0xFFFF, 0):
            # Two more bits pin the final interval; the reader sees zeros after them.
            self.pending += 1
            self._emit(0 if self.low < QUARTER else 1)
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(sum(bits[i + k] << k for k in range(8)) for i in range(0, len(bits), 8))


def pad4(b):
    return b + b"\0" * (-len(b) % 4)


def block(kind, data, meta=b""):
    return struct.pack("<III", kind, len(data), len(meta)) + pad4(data) + pad4(meta)


def header(profile=0, units=None, encoding=106):
    data = struct.pack("<HHIIQI", 0, 0, profile, 0, 0, encoding)
    if units is not None:
        data += struct.pack("<d", units)
    return block(0x00443355, data)


IDENTITY = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]
SHIFTED = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1]


def node_head(w, name, parents):
    w.string(name)
    w.u32(len(parents))
    for parent, m in parents:
        w.string(parent)
        w.matrix(m)


def group(name, parents=()):
    w = Writer()
    node_head(w, name, parents)
    return block(0xFFFFFF21, w.data())


def model(name, parents, resource, visibility):
    w = Writer()
    node_head(w, name, parents)
    w.string(resource)
    w.u32(visibility)
    return block(0xFFFFFF22, w.data())


def light(name, parents, resource):
    w = Writer()
    node_head(w, name, parents)
    w.string(resource)
    return block(0xFFFFFF23, w.data())


def view_layer(w, texture, values):
    w.string(texture)
    for v in values:
        w.f32(v)


def view(name, parents, resource, attributes, clip, projection, viewport, backdrops=(), overlays=()):
    w = Writer()
    node_head(w, name, parents)
    w.string(resource)
    w.u32(attributes)
    w.f32(clip[0])
    w.f32(clip[1])
    for v in projection:
        w.f32(v)
    for v in viewport:  # width, height, horizontal, vertical
        w.f32(v)
    for layers in (backdrops, overlays):
        w.u32(len(layers))
        for texture, values in layers:
            view_layer(w, texture, values)
    return block(0xFFFFFF24, w.data())


def light_resource(name, attributes, kind, colour, attenuation, spot, intensity):
    w = Writer()
    w.string(name)
    w.u32(attributes)
    w.u8(kind)
    for v in list(colour) + list(attenuation) + [spot, intensity]:
        w.f32(v)
    return block(0xFFFFFF51, w.data())


def view_resource(name, passes):
    w = Writer()
    w.string(name)
    w.u32(len(passes))
    for root, attributes, mode, colour, near, far in passes:
        w.string(root)
        w.u32(attributes)
        w.u32(mode)
        for v in list(colour) + [near, far]:
            w.f32(v)
    return block(0xFFFFFF52, w.data())


def shader(name, attributes, reference, function, blend, passes, channels, alpha, material, layers):
    w = Writer()
    w.string(name)
    w.u32(attributes)
    w.f32(reference)
    w.u32(function)
    w.u32(blend)
    w.u32(passes)
    w.u32(channels)
    w.u32(alpha)
    w.string(material)
    for texture, intensity, bfunc, bsource, bconst, mode, repeat in layers:
        w.string(texture)
        w.f32(intensity)
        w.u8(bfunc)
        w.u8(bsource)
        w.f32(bconst)
        w.u8(mode)
        w.matrix(SHIFTED)
        w.matrix(IDENTITY)
        w.u8(repeat)
    return block(0xFFFFFF53, w.data())


def material(name, attributes, colours, reflectivity, opacity):
    w = Writer()
    w.string(name)
    w.u32(attributes)
    for c in colours:
        for v in c:
            w.f32(v)
    w.f32(reflectivity)
    w.f32(opacity)
    return block(0xFFFFFF54, w.data())


def texture(name, continuation=False):
    w = Writer()
    w.string(name)
    if continuation:
        w.u32(0)  # image index
        for b in b"\x89PNG....":
            w.u8(b)
        return block(0xFFFFFF5C, w.data())
    w.u32(4)  # height
    w.u32(4)  # width
    w.u8(0x0E)  # image type
    w.u32(1)  # continuation image count
    return block(0xFFFFFF55, w.data())


def shading_modifier(name, chain_index, attributes, lists):
    w = Writer()
    w.string(name)
    w.u32(chain_index)
    w.u32(attributes)
    w.u32(len(lists))
    for names in lists:
        w.u32(len(names))
        for n in names:
            w.string(n)
    return block(0xFFFFFF45, w.data())


def modifier_chain(name, blocks, attributes=0):
    w = Writer()
    w.string(name)
    w.u32(0)  # node chain
    w.u32(attributes)
    for _ in range((4 if attributes & 1 else 0) + (6 if attributes & 2 else 0)):
        w.f32(1.5)
    head = w.data()
    head = pad4(head) + struct.pack("<I", len(blocks))
    return block(0xFFFFFF14, head + b"".join(blocks))


def priority(value):
    w = Writer()
    w.u32(value)
    return block(0xFFFFFF15, w.data())


def named(kind, name, tail=b"", chain=None):
    w = Writer()
    w.string(name)
    if chain is not None:
        w.u32(chain)
    return block(kind, w.data() + tail)


# A line set: positions are written one by one, each from an earlier one (its split position);
# a position's new lines join it to earlier positions. Normals and colours are predicted from
# what the lines already at the split position use there, as the reader must do.
LINES = {
    "positions": [(0, 0, 0), (2, 0, 0), (2, 3, 0), (-1, 3, 4), (-1, -2, 4)],
    "splits": [0, 0, 1, 2, 3],
    # (first position, position, shading)
    "lines": [(0, 1, 0), (1, 2, 1), (0, 2, 1), (2, 3, 0), (3, 4, 1)],
    "normals": 1,
}


def normalise(v):
    n = sum(c * c for c in v) ** 0.5
    return [c / n for c in v] if n > 0 else [0.0, 0.0, 0.0]


def line_set_blocks(plain, name="Lines", factor=0.5):
    """Declaration and two continuations; returns (blocks, expected geometry)."""
    positions, splits, lines = LINES["positions"], LINES["splits"], LINES["lines"]
    shadings = [(0, []), (1, [2])]  # (attributes, texture layer dimensions)
    L, P = len(lines), len(positions)
    counts = [L, P, 2 * L, 2 * L, 0, 2 * L, len(shadings)]
    d = Writer(plain)
    d.string(name)
    d.u32(0)
    d.u32(0)  # reserved
    for c in counts:
        d.u32(c)
    for attributes, dims in shadings:
        d.u32(attributes)
        d.u32(len(dims))
        for x in dims:
            d.u32(x)
        d.u32(7)
    for q in (1000, 1000, 1000):
        d.u32(q)
    for f in (factor, 0.25, 0.125, 1 / 64, 1.0):
        d.f32(f)
    for p in (1, 2, 3):
        d.u32(p)
    blocks = [block(0xFFFFFF37, d.data())]

    normals, diffuse, textures = [], [], []
    line_normals, line_diffuse, line_textures = {}, {}, {}
    at = {p: [] for p in range(P)}  # lines entered at a position: (line, end)
    pieces = [(0, 3), (3, P)]
    line_index = 0
    for start, end in pieces:
        w = Writer(plain)
        w.string(name)
        w.u32(0)
        w.u32(start)
        w.u32(end)
        for p in range(start, end):
            split = splits[p]
            w.cu32(STATIC + max(p, 1), split)
            base = positions[split] if p else (0, 0, 0)
            diff = [int((positions[p][k] - base[k]) / factor) for k in range(3)]
            w.cu8(20, sum(1 << k for k in range(3) if diff[k] < 0))
            for k in range(3):
                w.cu32(21 + k, abs(diff[k]))
            users = at[split] if p else []
            prediction = normalise([sum(normals[line_normals[(l, e)]][k] for l, e in users) for k in range(3)])
            # One new normal per position, a quarter-unit step from the prediction.
            step = [p % 3 - 1, 1, -(p % 2)]
            w.cu32(40, 1)
            w.cu8(41, sum(1 << k for k in range(3) if step[k] < 0))
            for k in range(3):
                w.cu32(42 + k, abs(step[k]))
            first_normal = len(normals)
            normals.append([prediction[k] + step[k] * 0.25 for k in range(3)])
            mine = [ln for ln in lines if ln[1] == p]
            w.cu32(1, len(mine))
            diffuse_users = [(l, e) for l, e in users if lines[l][2] == 1]
            colour_prediction = [
                sum(diffuse[line_diffuse[(l, e)]][k] for l, e in diffuse_users) / len(diffuse_users)
                if diffuse_users else 0.0 for k in range(4)]
            texture_prediction = [
                sum(textures[line_textures[(l, e)]][k] for l, e in diffuse_users) / len(diffuse_users)
                if diffuse_users else 0.0 for k in range(4)]
            for first, _, shading in mine:
                w.cu32(1, shading)
                w.cu32(STATIC + p, first)
                for e in range(2):
                    w.cu32(45, 0)
                    line_normals[(line_index, e)] = first_normal
                    if shading == 1:
                        if e == 1:
                            w.cu8(56, 1)  # the second end repeats the colour of the first
                            line_diffuse[(line_index, e)] = len(diffuse) - 1
                        else:
                            step4 = [line_index, -2, 3, 64]
                            w.cu8(56, 0)
                            w.cu8(41, sum(1 << k for k in range(4) if step4[k] < 0))
                            for k in range(4):
                                w.cu32(60 + k, abs(step4[k]))
                            diffuse.append([colour_prediction[k] + step4[k] / 64 for k in range(4)])
                            line_diffuse[(line_index, e)] = len(diffuse) - 1
                        tstep = [e + 1, -line_index, 0, 8]
                        w.cu8(56, 0)
                        w.cu8(32, sum(1 << k for k in range(4) if tstep[k] < 0))
                        for k in range(4):
                            w.cu32(33 + k, abs(tstep[k]))
                        textures.append([texture_prediction[k] + tstep[k] * 0.125 for k in range(4)])
                        line_textures[(line_index, e)] = len(textures) - 1
                at[first].append((line_index, 0))
                at[p].append((line_index, 1))
                line_index += 1
        blocks.append(block(0xFFFFFF3F, w.data()))
    expected = {
        "positions": positions, "lines": [(a, b) for a, b, _ in lines], "normals": normals,
        "diffuse": diffuse, "textures": textures,
        "line_normals": [line_normals[(l, e)] for l in range(L) for e in range(2)],
        "line_diffuse": [line_diffuse.get((l, e), 0) for l in range(L) for e in range(2)],
    }
    return blocks, expected


def scene_file():
    parts = [header()]
    parts.append(group("Root"))
    # A parent declared later in the file, and one never declared.
    parts.append(model("Box", [("Root", SHIFTED), ("Late", IDENTITY)], "BoxMesh", 0x7))
    parts.append(group("Late", [("Ghost", IDENTITY)]))
    parts.append(light("Lamp", [("Root", IDENTITY)], "Sun"))
    parts.append(view("Camera", [("Root", IDENTITY)], "CamView", 0, (0.5, 800.0), [45.0],
                      (640.0, 480.0, 10.0, 20.0),
                      backdrops=[("Sky", [0.5, 15.0, 1.0, 2.0, 3.0, 4.0, 2.0, 0.5])]))
    parts.append(view("Ortho", [], "Flat", 2, (0.0, 50.0), [64.0], (0.0, 1.0, 0.0, 0.0),
                      overlays=[("Logo", [1, 0, 0, 0, 0, 0, 1, 1]), ("Wood", [1, 0, 0, 0, 0, 0, 1, 1])]))
    parts.append(view("Plain", [], "Flat", 1, (2.0, 60.0), [], (100.0, 50.0, 1.0, 2.0)))
    parts.append(view_resource("CamView", [("Root", 3, 2, (0.1, 0.2, 0.3, 0.4), 5.0, 90.0),
                                           ("Nowhere", 0, 0, (0, 0, 0, 1), 1.0, 2.0)]))
    parts.append(light_resource("Bulb", 3, 2, (1.0, 0.5, 0.25, 1.0), (0.5, 0.1, 0.01), 30.0, 2.5))
    parts.append(material("Steel", 0xFF, [(0.1, 0.2, 0.3), (0.4, 0.5, 0.6), (0.7, 0.8, 0.9), (0.0, 0.1, 0.0)],
                          0.25, 0.75))
    parts.append(shader("Shiny", 1, 1.5, 0x610, 0x604, 1, 0x5, 0, "Chrome",
                        [("Wood", 0.5, 1, 2, 0.25, 3, 1), ("Rust", 1.0, 0, 1, 0.0, 0, 3)]))
    parts.append(texture("Wood"))
    parts.append(texture("Wood", continuation=True))
    parts.append(texture("Wood", continuation=True))
    parts.append(priority(0x10))
    # A modifier chain for Box: the shading modifier at chain index 2, leaving index 1 empty.
    parts.append(modifier_chain("Box", [shading_modifier("Box", 2, 1, [["Shiny", "Matte"], []])], attributes=3))
    # A mesh declaration and its continuations: nothing decodes them, the file still loads.
    parts.append(named(0xFFFFFF31, "BoxMesh", b"\1\2\3\4\5\6\7\0", chain=0))
    parts.append(named(0xFFFFFF3B, "BoxMesh", b"\7\7\7\7", chain=0))
    parts.append(named(0xFFFFFF3C, "BoxMesh", b"\6\6", chain=0))
    parts.append(named(0xFFFFFF41, "Box", chain=1))
    parts.append(block(0xFFFFFF21, Writer_named("Meta"), meta=b"key=value"))
    return b"".join(parts)


def Writer_named(name):
    w = Writer()
    w.string(name)
    w.u32(0)
    return w.data()


def lines_file(plain):
    blocks, _ = line_set_blocks(plain)
    return header(0x4 if plain else 0) + b"".join(blocks)


def units_file():
    return (header(0x8, units=2.0) +
            view_resource("V", [("Grüße", 0, 1, (0, 0, 0, 1), 3.0, 40.0)]))


def hostile_files():
    out = {}
    # Block sizes near 2^32 that wrap a 32-bit sum.
    out["sizes"] = header() + struct.pack("<III", 0xFFFFFF21, 0xFFFFFFFD, 0x00000008) + b"\0" * 16
    out["chain_index"] = header() + named(0xFFFFFF45, "Box", chain=0xFFFFFFFF)
    out["chain_index_large"] = header() + named(0xFFFFFF42, "Box", chain=100000)
    nested = named(0xFFFFFF21, "Deep")
    for _ in range(10000):
        w = Writer()
        w.string("")
        w.u32(0)
        w.u32(0)
        nested = block(0xFFFFFF14, pad4(w.data()) + struct.pack("<I", 1) + nested)
    out["nested_chains"] = header() + nested
    w = Writer()
    w.string("L")
    w.u32(0)
    w.u32(0)
    for c in (0xFFFFFFFF,) * 7:
        w.u32(c)
    out["counts"] = header(0x4) + block(0xFFFFFF37, w.data()) + named(0xFFFFFF3F, "L", chain=0)
    w = Writer()
    node_head(w, "N", [])
    w.string("")  # resource
    out["parent_count"] = header() + block(0xFFFFFF21, Writer_count("N", 0xFFFFFFFF))
    out["shader_lists"] = header() + block(0xFFFFFF45, Writer_lists())
    # A node parenting its own ancestor: A under B, B under A.
    out["cycle"] = header() + group("A", [("B", IDENTITY)]) + group("B", [("A", IDENTITY)])
    out["self_parent"] = header() + group("S", [("S", IDENTITY)])
    # Long chains either way round: each node under the one declared after it, or before it.
    out["chain_forward"] = header() + b"".join(group(f"f{i}", [(f"f{i + 1}", IDENTITY)]) for i in range(4000))
    out["chain_backward"] = header() + b"".join(
        group(f"b{i}", [(f"b{i - 1}", IDENTITY)] if i else []) for i in range(4000))
    # A coded line joining position 0 to an earlier one: the context of no symbols.
    out["line_at_zero"] = header() + line_at_zero()
    out["continuation_undeclared"] = header() + named(0xFFFFFF3F, "Nobody", chain=0)
    out["coded_lines"] = header() + coded_lines(48 * 1024, 6 * 1024)
    return out


def coded_lines(count, room):
    """A coded line set of `count` lines, all joining positions 0 and 1, at a small fraction of a
    bit each once the contexts have learnt them; `room` unread bytes let the count be declared."""
    d = Writer()
    d.string("C")
    d.u32(0)
    d.u32(0)
    for c in (count, 2, 0, 0, 0, 0, 0):
        d.u32(c)
    for _ in range(3):
        d.u32(0)
    for _ in range(5):
        d.f32(1.0)
    for _ in range(3):
        d.u32(0)
    w = Writer()
    w.string("C")
    w.u32(0)
    w.u32(0)
    w.u32(2)
    for p in range(2):
        w.cu32(STATIC + 1, 0)
        w.cu8(20, 0)
        for k in range(3):
            w.cu32(21 + k, 0)
        w.cu32(40, 0)
        w.cu32(1, count if p else 0)
    for _ in range(count):
        w.cu32(1, 0)
        w.cu32(STATIC + 1, 0)
        w.cu32(45, 0)
        w.cu32(45, 0)
    return block(0xFFFFFF37, d.data() + b"\0" * room) + block(0xFFFFFF3F, w.data())


def Writer_count(name, count):
    w = Writer()
    w.string(name)
    w.u32(count)
    return w.data()


def Writer_lists():
    w = Writer()
    w.string("M")
    w.u32(0)
    w.u32(0)
    w.u32(0xFFFFFFFF)
    return w.data()


def line_at_zero():
    d = Writer()
    d.string("Z")
    d.u32(0)
    d.u32(0)
    for c in (1, 2, 0, 0, 0, 0, 0):
        d.u32(c)
    for _ in range(3):
        d.u32(0)
    for _ in range(5):
        d.f32(1.0)
    for _ in range(3):
        d.u32(0)
    w = Writer()
    w.string("Z")
    w.u32(0)
    w.u32(0)
    w.u32(1)
    w.cu32(STATIC + 1, 0)
    w.cu8(20, 0)
    for k in range(3):
        w.cu32(21 + k, 0)
    w.cu32(40, 0)
    w.cu32(1, 1)
    w.cu32(1, 0)
    # The first position index of a line at position 0 has no symbol to take: written plain.
    w.u32(0)
    return block(0xFFFFFF37, d.data()) + block(0xFFFFFF3F, w.data())


def coded_values():
    """One block's data of 30,000 coded values across adaptive contexts (long enough for their
    counts to be halved, with values too large to be counted), static ranges and plain fields
    between them; and the list of (kind, context, value) a reader must find."""
    import random
    rng = random.Random(363)
    w = Writer()
    expected = []
    for i in range(30000):
        pick = rng.random()
        if pick < 0.6:
            context = rng.choice([1, 2, 3, 700, 1023])
            value = rng.choice([0, 1, 2, 3, 5, 8, 13]) if rng.random() < 0.9 else rng.randrange(0, 1 << 32)
            if rng.random() < 0.01:
                value = rng.choice([0xFFFD, 0xFFFE, 0xFFFF, 0xFFFFFFFF])
            w.cu32(context, value)
            expected.append(("cu32", context, value))
        elif pick < 0.75:
            context = rng.choice([41, 56])
            value = rng.choice([0, 1, 255]) if rng.random() < 0.8 else rng.randrange(256)
            w.cu8(context, value)
            expected.append(("cu8", context, value))
        elif pick < 0.9:
            size = rng.choice([2, 3, 100, 16383])
            value = rng.randrange(size)
            w.cu32(STATIC + size, value)
            expected.append(("cu32", STATIC + size, value))
        elif pick < 0.95:
            value = rng.randrange(256)
            w.u8(value)
            expected.append(("u8", 0, value))
        else:
            value = rng.randrange(1 << 32)
            w.u32(value)
            expected.append(("u32", 0, value))
    return w.data(), "".join(f"{k} {c} {v}\n" for k, c, v in expected)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {
        "scene": scene_file(),
        "lines_plain": lines_file(True),
        "lines_coded": lines_file(False),
        "units": units_file(),
        "header_only": header(),
    }
    for name, data in hostile_files().items():
        files["hostile_" + name] = data
    for name, data in files.items():
        with open(os.path.join(out, name + ".u3d"), "wb") as f:
            f.write(data)
    data, listing = coded_values()
    with open(os.path.join(out, "coded_values.bin"), "wb") as f:
        f.write(data)
    with open(os.path.join(out, "coded_values.txt"), "w") as f:
        f.write(listing)
    with open(os.path.join(out, "manifest.txt"), "w") as f:
        f.write("\n".join(sorted(files)) + "\n")


if __name__ == "__main__":
    main()
