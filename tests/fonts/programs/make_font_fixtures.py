#!/usr/bin/python3
"""Makes the font files of the font-program tests with fontTools, and fontTools' answers for the
system fonts the tests read (names and cmaps).

    make_font_fixtures.py OUTDIR

Writes OUTDIR/*.ttf, *.ttc, and OUTDIR/reference/*.txt; OUTDIR/done.txt last.
"""
import glob
import os
import struct
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, TTFont, newTable
from fontTools.ttLib.tables.TupleVariation import TupleVariation
from fontTools.ttLib.tables import ttProgram
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent, GlyphCoordinates

SYSTEM_FONTS = sorted(glob.glob("/usr/share/fonts/truetype/dejavu/*.ttf") +
                      glob.glob("/usr/share/fonts/truetype/liberation2/*.ttf") +
                      glob.glob("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"))


def square(size=100, x=0, y=0):
    pen = TTGlyphPen(None)
    pen.moveTo((x, y))
    pen.lineTo((x, y + size))
    pen.lineTo((x + size, y + size))
    pen.lineTo((x + size, y))
    pen.closePath()
    return pen.glyph()


def raw_glyph(points, on_curve, ends):
    g = Glyph()
    g.coordinates = GlyphCoordinates(points)
    g.flags = bytearray(1 if on else 0 for on in on_curve)
    g.endPtsOfContours = ends
    g.numberOfContours = len(ends)
    g.program = ttProgram.Program()
    g.program.fromBytecode(b"")
    return g


def all_off_curve():
    return raw_glyph([(0, 0), (100, 0), (100, 100), (0, 100)], [False] * 4, [3])


def composite(*components):
    g = Glyph()
    g.numberOfContours = -1
    g.components = []
    for name, x, y, transform in components:
        c = GlyphComponent()
        c.glyphName = name
        c.x, c.y = x, y
        c.flags = 0x0002  # ARGS_ARE_XY_VALUES
        if transform is not None:
            c.transform = transform
        g.components.append(c)
    return g


def build(path, glyphs, cmap=None, names=None, post_angle=0, upem=1000, extra=None, tweak=None):
    order = [name for name, _ in glyphs]
    fb = FontBuilder(upem, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap or {})
    fb.setupGlyf(dict(glyphs))
    # Left side bearings equal each glyph's xMin, as in a well-made font.
    glyf = fb.font["glyf"]
    bearings = {}
    for name in order:
        g = glyf[name]
        g.recalcBounds(glyf)
        bearings[name] = getattr(g, "xMin", 0)
    fb.setupHorizontalMetrics({name: (500 + 10 * i, bearings[name]) for i, name in enumerate(order)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    family = (names or {}).get("family", "Fixture")
    fb.setupNameTable({"familyName": family, "styleName": "Regular",
                       "psName": (names or {}).get("ps", family.replace(" ", "") + "-Regular")})
    fb.setupOS2(sTypoAscender=800, usWinAscent=900, usWinDescent=250, sTypoLineGap=90, usWeightClass=700,
                usWidthClass=3, yStrikeoutPosition=300, yStrikeoutSize=50, xAvgCharWidth=480)
    fb.setupPost(italicAngle=post_angle)
    for tag, data in (extra or {}).items():
        table = newTable(tag)
        table.data = data
        fb.font[tag] = table
    if tweak:
        tweak(fb.font)
    fb.save(path)


def outline_fixture(out):
    glyphs = [
        (".notdef", square(500)),
        ("square", square()),
        ("alloff", all_off_curve()),
        # Off-curve first point, then on-curve points: the contour starts at the second point.
        ("offstart", raw_glyph([(50, 120), (0, 0), (100, 0)], [False, True, True], [2])),
        ("space", Glyph()),
        ("scaled", composite(("square", 10, 20, [[0.5, 0], [0, 0.5]]))),
        ("xyscaled", composite(("square", 0, 0, [[0.5, 0], [0, 1.5]]))),
        ("twobytwo", composite(("square", 30, 40, [[1, 0.5], [0, 1]]))),
        ("bytes", composite(("square", 0, 0, None), ("alloff", -3, -5, None))),
        ("nested", composite(("bytes", 1000, 0, None), ("scaled", 0, 1000, [[1, 0], [0, -1]]))),
    ]
    cmap = {0x41: "square", 0x42: "alloff", 0x43: "offstart", 0x20: "space", 0x44: "bytes",
            0x1F600: "square", 0x1F601: "alloff"}
    build(os.path.join(out, "outlines.ttf"), glyphs, cmap, {"family": "Outline Fixture"}, post_angle=-12)


def symbol_fixture(out):
    glyphs = [(".notdef", square(500)), ("a", square()), ("b", all_off_curve())]

    def symbol_cmap(font):
        sub = cmap_format_4(4)
        sub.platformID, sub.platEncID, sub.language = 3, 0, 0
        sub.cmap = {0xF020: "a", 0xF041: "b"}
        font["cmap"].tables = [sub]

    build(os.path.join(out, "symbol.ttf"), glyphs, {0x20: "a"}, {"family": "Symbol Fixture"}, tweak=symbol_cmap)


def dttf_fixture(out):
    glyphs = [(".notdef", square(500))] + [("g%d" % i, square(10 * i)) for i in range(1, 7)]
    # Entry i holds the glyph id that stands for glyph i: glyph 5 maps back to 2.
    entries = [0, 1, 5]
    dttf = bytes(12) + struct.pack(">HHH", 1, 0, len(entries)) + b"".join(struct.pack(">H", e) for e in entries)
    build(os.path.join(out, "dttf.ttf"), glyphs, {0x41: "g5", 0x42: "g3"}, {"family": "Dttf Fixture"},
          extra={"dttf": dttf})


def variable_fixtures(out):
    # wght 100-400-900 and wdth 50-100-200. The square moves two of its points at full weight and
    # leaves the other two to follow them; the composite moves its component's offset.
    glyphs = [(".notdef", square(500)), ("square", square()),
              ("placed", composite(("square", 10, 0, None)))]

    def axes(avar):
        def tweak(font):
            fb = FontBuilder(font=font)
            fb.setupFvar([("wght", 100, 400, 900, "Weight"), ("wdth", 50, 100, 200, "Width")], [])
            fb.setupGvar({
                "square": [TupleVariation({"wght": (0, 1.0, 1.0)},
                                          [None, (0, 50), (100, 50), None, (0, 0), (0, 0), (0, 0), (0, 0)])],
                "placed": [TupleVariation({"wght": (0, 1.0, 1.0)}, [(100, 0), (0, 0), (0, 0), (0, 0), (0, 0)])],
            })
            if avar is not None:
                table = newTable("avar")
                table.segments = {"wght": avar, "wdth": {}}
                font["avar"] = table
        return tweak

    build(os.path.join(out, "variable.ttf"), glyphs, {0x41: "square", 0x42: "placed"},
          {"family": "Variable Fixture"}, tweak=axes(None))
    build(os.path.join(out, "avar.ttf"), glyphs, {0x41: "square"}, {"family": "Avar Fixture"},
          tweak=axes({-1.0: -1.0, 0.0: 0.0, 0.5: 0.75, 1.0: 1.0}))
    build(os.path.join(out, "avar_without_zero.ttf"), glyphs, {0x41: "square"}, {"family": "Avar Fixture"},
          tweak=axes({-1.0: -1.0, 0.5: 0.75, 1.0: 1.0}))


def vertical_references(ref):
    # The 'vert' substitutes of two CJK punctuation marks, as the GSUB table lists them.
    fonts = [("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", -1),
             ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0),
             ("/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc", 0)]
    with open(os.path.join(ref, "vertical.txt"), "w") as f:
        for path, face in fonts:
            if not os.path.exists(path):
                continue
            font = TTFont(path, fontNumber=face, lazy=True) if face >= 0 else TTFont(path, lazy=True)
            order = {n: i for i, n in enumerate(font.getGlyphOrder())}
            cmap = font.getBestCmap()
            gsub = font["GSUB"].table
            for code in (0x3001, 0x3002):
                name = cmap[code]
                result = name
                for record in gsub.FeatureList.FeatureRecord:
                    if record.FeatureTag not in ("vert", "vrt2") or result != name:
                        continue
                    for index in record.Feature.LookupListIndex:
                        lookup = gsub.LookupList.Lookup[index]
                        for sub in lookup.SubTable:
                            if lookup.LookupType == 7:
                                sub = sub.ExtSubTable
                            if sub.LookupType == 1 and name in sub.mapping and result == name:
                                result = sub.mapping[name]
                f.write("%s %d %d %d %d\n" % (path, max(face, 0), code, order[name], order[result]))


def collection_fixtures(out):
    def face(family):
        path = os.path.join(out, "face.tmp.ttf")
        build(path, [(".notdef", square(500)), ("a", square())], {0x41: "a"}, {"family": family})
        font = TTFont(path)
        os.remove(path)
        return font

    for name, families in (("light_and_regular.ttc", ["Foo Light", "Foo"]),
                           ("light_and_black.ttc", ["Bar", "Foo Light", "Foo Black"])):
        ttc = TTCollection()
        ttc.fonts = [face(f) for f in families]
        ttc.save(os.path.join(out, name))


def references(out):
    ref = os.path.join(out, "reference")
    os.makedirs(ref, exist_ok=True)
    with open(os.path.join(ref, "system_fonts.txt"), "w", encoding="utf-8") as listing:
        for index, path in enumerate(SYSTEM_FONTS):
            font = TTFont(path)
            name = font["name"]

            def english(name_id):
                for rec in name.names:
                    if rec.platformID == 3 and rec.langID == 0x409 and rec.nameID == name_id:
                        return rec.toUnicode()
                return ""

            cmap_file = "cmap_%d.txt" % index
            listing.write("%s\t%s\t%s\t%s\n" % (path, english(1), english(6), cmap_file))
            sub = font["cmap"].getcmap(3, 1)
            order = {n: i for i, n in enumerate(font.getGlyphOrder())}
            with open(os.path.join(ref, cmap_file), "w") as f:
                for code, glyph in sorted((sub.cmap if sub else {}).items()):
                    f.write("%d %d\n" % (code, order[glyph]))
    vertical_references(ref)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    outline_fixture(out)
    symbol_fixture(out)
    dttf_fixture(out)
    collection_fixtures(out)
    variable_fixtures(out)
    references(out)
    with open(os.path.join(out, "done.txt"), "w") as f:
        f.write("ok\n")


if __name__ == "__main__":
    main()
