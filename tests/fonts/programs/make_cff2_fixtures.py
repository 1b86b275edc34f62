#!/usr/bin/env python3
"""Writes a variable OpenType font with CFF2 outlines, made with fontTools, for the tests of CFF2
reading and embedding.

    /usr/bin/python3 tests/fonts/programs/make_cff2_fixtures.py OUT_DIR

cff2_var.otf  a wght axis (300 to 900, default 400) over two masters; glyphs .notdef, A, B, C,
              D with lines and curves that move between the masters, advances that vary (HVAR),
              and local and global subroutines shared by several glyphs
cff2_hints.otf a static CFF2 font whose glyph H has nine stems (two mask bytes), one of them
              given only before the first hintmask, and a second hintmask in a subroutine
cff2_fds.otf  a static CFF2 font of two Font DICTs (H in the second), each with a local
              subroutine of its own that H and I call by the same number
"""
import os
import sys

from fontTools.designspaceLib import AxisDescriptor, DesignSpaceDocument, SourceDescriptor
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools import varLib
from fontTools.cffLib import FDSelect, SubrsIndex
from fontTools.misc.psCharStrings import T2CharString

NAMES = [".notdef", "A", "B", "C", "D"]


def draw(name, bold):
    w = 80 if bold else 0
    pen = T2CharStringPen(0, None)
    if name == ".notdef":
        pen.moveTo((50, 0)); pen.lineTo((450, 0)); pen.lineTo((450, 700)); pen.lineTo((50, 700)); pen.closePath()
    elif name == "A":
        pen.moveTo((20, 0)); pen.lineTo((120 + w, 0)); pen.lineTo((300, 600 + w // 2)); pen.lineTo((480 - w, 0))
        pen.lineTo((580, 0)); pen.lineTo((330 + w // 3, 700)); pen.lineTo((270 - w // 3, 700)); pen.closePath()
    elif name == "B":
        pen.moveTo((60, 0)); pen.lineTo((300, 0))
        pen.curveTo((450 + w, 0), (520 + w, 100), (520 + w, 200))
        pen.curveTo((520 + w, 300), (450, 360), (300 - w, 360)); pen.lineTo((60, 360)); pen.closePath()
        pen.moveTo((160 + w, 100)); pen.lineTo((160 + w, 260)); pen.lineTo((300, 260 - w // 4))
        pen.curveTo((380, 260), (420, 230), (420, 180)); pen.curveTo((420, 130), (380, 100), (300, 100))
        pen.closePath()
    elif name == "C":
        pen.moveTo((300, -10)); pen.curveTo((150 - w, -10), (40 - w, 120), (40 - w, 350))
        pen.curveTo((40 - w, 580), (150, 710 + w // 8), (300, 710)); pen.lineTo((300, 620 - w))
        pen.curveTo((200, 620), (140 + w, 520), (140 + w, 350)); pen.curveTo((140 + w, 180), (200, 80), (300, 80 + w))
        pen.closePath()
    elif name == "D":
        pen.moveTo((70, 0)); pen.lineTo((170 + w, 0)); pen.lineTo((170 + w, 700)); pen.lineTo((70, 700)); pen.closePath()
    return pen.getCharString()


def master(path, bold):
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(NAMES)
    fb.setupCharacterMap({ord(n): n for n in NAMES if len(n) == 1})
    fb.setupCFF("CFFTwoFixture", {"FullName": "CFF Two Fixture"}, {n: draw(n, bold) for n in NAMES}, {})
    fb.setupHorizontalMetrics({n: (600 + (40 if bold else 0) + 10 * i, 20) for i, n in enumerate(NAMES)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "CFF Two Fixture", "styleName": "Bold" if bold else "Regular",
                       "psName": "CFFTwoFixture-" + ("Bold" if bold else "Regular")})
    fb.setupOS2(usWeightClass=900 if bold else 400)
    fb.setupPost()
    fb.save(path)


def add_subroutines(font):
    # The first contour of D and .notdef goes to a local subroutine, the closing lines of A to a
    # global one, so that drawing and embedding must follow the calls.
    cff = font["CFF2"].cff
    top = cff.topDictIndex[0]
    charstrings = top.CharStrings
    private = top.FDArray[0].Private
    from fontTools.cffLib import GlobalSubrsIndex, SubrsIndex
    local = SubrsIndex()
    private.Subrs = local
    global_subrs = cff.GlobalSubrs
    for name in ("D", ".notdef", "A"):
        cs = charstrings[name]
        cs.decompile()
        program = cs.program
        # Split after the first operator that ends a drawing segment list.
        cut = next(i for i, token in enumerate(program) if isinstance(token, str) and token.endswith("moveto")) + 1
        head, tail = program[:cut], program[cut:]
        target = global_subrs if name == "A" else local
        subr = T2CharString(program=tail, private=private, globalSubrs=global_subrs)
        target.append(subr)
        bias = 107
        cs.program = head + [len(target) - 1 - bias, "callgsubr" if name == "A" else "callsubr"]


def hinted(path):
    names = [".notdef", "H", "I"]
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({ord("H"): "H", ord("I"): "I"})
    programs = {
        ".notdef": [50, 0, "rmoveto", 400, 700, -400, "hlineto"],
        "H": [0, 20, 30, 20, 30, 20, 30, 20, "hstemhm", 40, 10, 10, 10, 10, 10, 10, 10, "vstemhm", 400, 80,
              "hintmask", bytes([0xFF, 0x00]), 40, 0, "rmoveto", 80, 700, -80, "hlineto", -107, "callsubr"],
        "I": [100, 90, "vstem", 100, 0, "rmoveto", 90, 700, -90, "hlineto", -107, "callgsubr"],
    }
    fb.setupCFF2({n: T2CharString(program=p) for n, p in programs.items()})
    cff = fb.font["CFF2"].cff
    top = cff.topDictIndex[0]
    private = top.FDArray[0].Private
    private.Subrs = SubrsIndex()
    private.Subrs.append(T2CharString(program=["hintmask", bytes([0x80, 0x00]), 360, -700, "rmoveto", 80, 700, -80,
                                               "hlineto"]))
    cff.GlobalSubrs.append(T2CharString(program=[-10, 10, 10, 10, 10, -10, "rrcurveto"]))
    for name in top.CharStrings.keys():
        top.CharStrings[name].private = private
        top.CharStrings[name].globalSubrs = cff.GlobalSubrs
    fb.setupHorizontalMetrics({n: (600 + 10 * i, 40) for i, n in enumerate(names)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "CFF Two Hints", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    fb.save(path)


def two_font_dicts(path):
    names = [".notdef", "H", "I"]
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({ord("H"): "H", ord("I"): "I"})
    programs = {
        ".notdef": [50, 0, "rmoveto", 400, 700, -400, "hlineto"],
        "H": [40, 0, "rmoveto", 80, 700, -80, "hlineto", -107, "callsubr"],
        "I": [100, 0, "rmoveto", 90, 700, -90, "hlineto", -107, "callsubr"],
    }
    fb.setupCFF2({n: T2CharString(program=p) for n, p in programs.items()}, fdArrayList=[{}, {}])
    cff = fb.font["CFF2"].cff
    top = cff.topDictIndex[0]
    for i, fd in enumerate(top.FDArray):
        fd.Private.Subrs = SubrsIndex()
        fd.Private.Subrs.append(T2CharString(program=[300 + 100 * i, -700, "rmoveto", 80, 700, -80, "hlineto"]))
    select = FDSelect()
    select.format = 3
    select.gidArray = [0, 1, 0]
    top.FDSelect = select
    for glyph, name in enumerate(names):
        top.CharStrings[name].private = top.FDArray[select.gidArray[glyph]].Private
        top.CharStrings[name].globalSubrs = cff.GlobalSubrs
    fb.setupHorizontalMetrics({n: (600 + 10 * i, 40) for i, n in enumerate(names)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "CFF Two Font DICTs", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    fb.save(path)


def main(out):
    os.makedirs(out, exist_ok=True)
    regular, bold = os.path.join(out, "m-regular.otf"), os.path.join(out, "m-bold.otf")
    master(regular, False)
    master(bold, True)
    doc = DesignSpaceDocument()
    axis = AxisDescriptor()
    axis.tag, axis.name, axis.minimum, axis.default, axis.maximum = "wght", "Weight", 300, 400, 900
    doc.addAxis(axis)
    for path, weight in ((regular, 400), (bold, 900)):
        source = SourceDescriptor()
        source.path, source.location = path, {"Weight": weight}
        doc.addSource(source)
    font, _, _ = varLib.build(doc)
    add_subroutines(font)
    font.save(os.path.join(out, "cff2_var.otf"))
    os.remove(regular)
    os.remove(bold)
    hinted(os.path.join(out, "cff2_hints.otf"))
    two_font_dicts(os.path.join(out, "cff2_fds.otf"))


if __name__ == "__main__":
    main(sys.argv[1])
