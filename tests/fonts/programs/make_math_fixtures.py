#!/usr/bin/python3
"""Makes the math fonts of the MATH table tests: a small TrueType font (1000 units per em) built
with fontTools' FontBuilder, whose MATH table is written as TTX and merged in by `ttx -m` (this
fontTools has no MATH builder), and one patched copy per damaged or degenerate case.

    make_math_fixtures.py OUTDIR

Writes OUTDIR/math.ttf, OUTDIR/math_*.ttf and the MATH tables alone as OUTDIR/seeds/*.bin (the
fuzzer's seeds); OUTDIR/done.txt last.
"""
import os
import struct
import subprocess
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.DefaultTable import DefaultTable

# Glyph name, advance, box (xMin, yMin, xMax, yMax). Every box differs, so that a construction
# that measures the wrong glyph shows.
GLYPHS = [
    (".notdef", 500, (50, 0, 450, 700)),
    ("f", 400, (20, -10, 380, 720)),
    ("a", 600, (40, -12, 560, 480)),  # covered by nothing: its accent attachment is 0.3 em
    ("acute", 300, (60, 500, 240, 700)),
    ("integral", 500, (30, -300, 470, 900)),
    ("parenleft", 350, (80, -200, 300, 800)),
    ("parenleft.v1", 380, (82, -450, 310, 1050)),
    ("parenleft.v2", 410, (84, -700, 320, 1300)),
    ("paren.bot", 420, (90, -250, 330, 350)),
    ("paren.ext", 430, (90, 0, 200, 400)),
    ("paren.top", 440, (90, -250, 330, 350)),
    ("arrow", 800, (20, 100, 780, 400)),
    ("arrow.h1", 1200, (22, 110, 1180, 390)),
    ("arrow.lft", 300, (20, 100, 300, 400)),
    ("arrow.ext", 200, (0, 200, 200, 300)),
    ("arrow.rgt", 300, (0, 100, 280, 400)),
    ("bar", 250, (100, -100, 150, 600)),
    ("bar.v1", 260, (100, -400, 160, 1000)),
    ("brace", 500, (50, -200, 450, 800)),
    ("brace.thin", 510, (55, -210, 455, 810)),
    ("brace.zero", 520, (60, -220, 460, 820)),
]

# The constants in table order, each given its own value: (name, value). A field read at the
# wrong offset, or the display field of another operation, gives another value.
CONSTANT_NAMES = """ScriptPercentScaleDown ScriptScriptPercentScaleDown DelimitedSubFormulaMinHeight
DisplayOperatorMinHeight MathLeading AxisHeight AccentBaseHeight FlattenedAccentBaseHeight
SubscriptShiftDown SubscriptTopMax SubscriptBaselineDropMin SuperscriptShiftUp
SuperscriptShiftUpCramped SuperscriptBottomMin SuperscriptBaselineDropMax SubSuperscriptGapMin
SuperscriptBottomMaxWithSubscript SpaceAfterScript UpperLimitGapMin UpperLimitBaselineRiseMin
LowerLimitGapMin LowerLimitBaselineDropMin StackTopShiftUp StackTopDisplayStyleShiftUp
StackBottomShiftDown StackBottomDisplayStyleShiftDown StackGapMin StackDisplayStyleGapMin
StretchStackTopShiftUp StretchStackBottomShiftDown StretchStackGapAboveMin StretchStackGapBelowMin
FractionNumeratorShiftUp FractionNumeratorDisplayStyleShiftUp FractionDenominatorShiftDown
FractionDenominatorDisplayStyleShiftDown FractionNumeratorGapMin FractionNumDisplayStyleGapMin
FractionRuleThickness FractionDenominatorGapMin FractionDenomDisplayStyleGapMin
SkewedFractionHorizontalGap SkewedFractionVerticalGap OverbarVerticalGap OverbarRuleThickness
OverbarExtraAscender UnderbarVerticalGap UnderbarRuleThickness UnderbarExtraDescender
RadicalVerticalGap RadicalDisplayStyleVerticalGap RadicalRuleThickness RadicalExtraAscender
RadicalKernBeforeDegree RadicalKernAfterDegree RadicalDegreeBottomRaisePercent""".split()
PLAIN_FIELDS = {"ScriptPercentScaleDown", "ScriptScriptPercentScaleDown", "DelimitedSubFormulaMinHeight",
                "DisplayOperatorMinHeight", "RadicalDegreeBottomRaisePercent"}


def constant_value(index, name):
    """Each field's byte offset in MathConstants, so a test can tell every field apart; the
    stack gaps read 96 and 100 (offsets 96 and 100); the kern after the degree is negative."""
    if name == "ScriptPercentScaleDown":
        return 73
    if name == "ScriptScriptPercentScaleDown":
        return 51
    if name == "RadicalDegreeBottomRaisePercent":
        return 62
    if name == "RadicalKernAfterDegree":
        return -208
    offset = 4 if index == 2 else 6 if index == 3 else 8 + 4 * (index - 4)
    return offset


def box_glyph(box):
    x0, y0, x1, y1 = box
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def build_base(path):
    fb = FontBuilder(1000, isTTF=True)
    order = [g[0] for g in GLYPHS]
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x66: "f", 0x61: "a", 0xB4: "acute", 0x222B: "integral", 0x28: "parenleft",
                          0x2192: "arrow", 0x7C: "bar", 0x7B: "brace"})
    fb.setupGlyf({name: box_glyph(box) for name, _, box in GLYPHS})
    fb.setupHorizontalMetrics({name: (advance, box[0]) for name, advance, box in GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Orvane Math Fixture", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    fb.save(path)


def value(tag, v, indent, index=None):
    pad = " " * indent
    attribute = "" if index is None else f' index="{index}"'
    return f'{pad}<{tag}{attribute}>\n{pad}  <Value value="{v}"/>\n{pad}</{tag}>\n'


def coverage(tag, names, indent):
    pad = " " * indent
    return f"{pad}<{tag}>\n" + "".join(f'{pad}  <Glyph value="{n}"/>\n' for n in names) + f"{pad}</{tag}>\n"


def kern(tag, heights, values, indent):
    pad = " " * indent
    out = f"{pad}<{tag}>\n"
    for i, h in enumerate(heights):
        out += value("CorrectionHeight", h, indent + 2, i)
    for i, k in enumerate(values):
        out += value("KernValue", k, indent + 2, i)
    return out + f"{pad}</{tag}>\n"


def part(index, glyph, start, end, full, flags, indent):
    pad = " " * indent
    return (f'{pad}<PartRecords index="{index}">\n{pad}  <glyph value="{glyph}"/>\n'
            f'{pad}  <StartConnectorLength value="{start}"/>\n{pad}  <EndConnectorLength value="{end}"/>\n'
            f'{pad}  <FullAdvance value="{full}"/>\n{pad}  <PartFlags value="{flags}"/>\n{pad}</PartRecords>\n')


def construction(tag, index, variants, assembly, indent):
    pad = " " * indent
    out = f'{pad}<{tag} index="{index}">\n'
    if assembly:
        italic, parts = assembly
        out += f"{pad}  <GlyphAssembly>\n" + value("ItalicsCorrection", italic, indent + 4)
        for i, p in enumerate(parts):
            out += part(i, *p, indent + 4)
        out += f"{pad}  </GlyphAssembly>\n"
    for i, (glyph, advance) in enumerate(variants):
        out += (f'{pad}  <MathGlyphVariantRecord index="{i}">\n{pad}    <VariantGlyph value="{glyph}"/>\n'
                f'{pad}    <AdvanceMeasurement value="{advance}"/>\n{pad}  </MathGlyphVariantRecord>\n')
    return out + f"{pad}</{tag}>\n"


def math_ttx(min_overlap=20, brace_parts=None):
    """The MATH table as TTX. `brace_parts` replaces the brace's extender (fullAdvance) for the
    degenerate assemblies."""
    out = '<?xml version="1.0" encoding="UTF-8"?>\n<ttFont>\n  <MATH>\n    <Version value="0x00010000"/>\n'
    out += "    <MathConstants>\n"
    for i, name in enumerate(CONSTANT_NAMES):
        v = constant_value(i, name)
        out += f'      <{name} value="{v}"/>\n' if name in PLAIN_FIELDS else value(name, v, 6)
    out += "    </MathConstants>\n    <MathGlyphInfo>\n"
    out += "      <MathItalicsCorrectionInfo>\n" + coverage("Coverage", ["f", "integral"], 8)
    out += value("ItalicsCorrection", 50, 8, 0)
    out += value("ItalicsCorrection", -20, 8, 1)
    out += "      </MathItalicsCorrectionInfo>\n"
    out += "      <MathTopAccentAttachment>\n" + coverage("TopAccentCoverage", ["f", "acute"], 8)
    out += value("TopAccentAttachment", 210, 8, 0)
    out += value("TopAccentAttachment", 150, 8, 1)
    out += "      </MathTopAccentAttachment>\n"
    out += coverage("ExtendedShapeCoverage", ["integral", "parenleft.v2"], 6)
    out += "      <MathKernInfo>\n" + coverage("MathKernCoverage", ["f", "integral"], 8)
    out += '        <MathKernInfoRecords index="0">\n'
    out += kern("TopRightMathKern", [100, 200], [10, 20, 30], 10)
    out += kern("TopLeftMathKern", [-50], [-7, 7], 10)
    out += kern("BottomRightMathKern", [], [-5], 10)
    out += "        </MathKernInfoRecords>\n"
    out += '        <MathKernInfoRecords index="1">\n'
    # 2007 units is one of the heights that come back a little above themselves from em.
    out += kern("BottomLeftMathKern", [0, 300, 2007], [40, 30, 20, 10], 10)
    out += "        </MathKernInfoRecords>\n"
    out += "      </MathKernInfo>\n    </MathGlyphInfo>\n"
    out += f'    <MathVariants>\n      <MinConnectorOverlap value="{min_overlap}"/>\n'
    out += coverage("VertGlyphCoverage", ["parenleft", "bar", "brace"], 6)
    out += coverage("HorizGlyphCoverage", ["arrow"], 6)
    out += construction("VertGlyphConstruction", 0,
                        [("parenleft", 1000), ("parenleft.v1", 1500), ("parenleft.v2", 2000)],
                        (15, [("paren.bot", 0, 150, 600, 0), ("paren.ext", 200, 200, 400, 1),
                              ("paren.top", 150, 0, 600, 0)]), 6)
    out += construction("VertGlyphConstruction", 1, [("bar", 700), ("bar.v1", 1400)], None, 6)
    brace = brace_parts or [("brace", 0, 100, 500, 0), ("brace.thin", 60, 60, 300, 1), ("brace", 100, 0, 500, 0)]
    out += construction("VertGlyphConstruction", 2, [("brace", 900)], (0, brace), 6)
    out += construction("HorizGlyphConstruction", 0, [("arrow", 800), ("arrow.h1", 1200)],
                        (-3, [("arrow.lft", 0, 100, 300, 0), ("arrow.ext", 80, 80, 200, 1),
                              ("arrow.rgt", 100, 0, 300, 0)]), 6)
    return out + "    </MathVariants>\n  </MATH>\n</ttFont>\n"


def merge(base, ttx_text, out_path, folder):
    ttx_path = os.path.join(folder, os.path.basename(out_path) + ".MATH.ttx")
    with open(ttx_path, "w") as f:
        f.write(ttx_text)
    subprocess.run(["ttx", "-q", "-m", base, "-o", out_path, ttx_path], check=True)
    os.remove(ttx_path)


def math_bytes(path):
    return TTFont(path).reader["MATH"]


def with_math(source, data, out_path):
    font = TTFont(source)
    table = DefaultTable("MATH")
    table.data = data
    font["MATH"] = table
    font.save(out_path)


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "seeds"), exist_ok=True)
    base = os.path.join(out, "math_base.ttf")
    build_base(base)
    main_font = os.path.join(out, "math.ttf")
    merge(base, math_ttx(), main_font, out)

    # MathConstants ending one byte beyond the table: the table stops 213 bytes after them.
    data = math_bytes(main_font)
    constants = struct.unpack(">H", data[4:6])[0]
    with_math(main_font, data[:constants + 213], os.path.join(out, "math_short_constants.ttf"))
    # An extender no longer than MinConnectorOverlap, and one of fullAdvance 0.
    merge(base, math_ttx(min_overlap=300,
                         brace_parts=[("brace", 0, 400, 500, 0), ("brace.thin", 400, 400, 300, 1),
                                      ("brace", 400, 0, 500, 0)]),
          os.path.join(out, "math_short_extender.ttf"), out)
    merge(base, math_ttx(brace_parts=[("brace", 0, 100, 500, 0), ("brace.zero", 0, 0, 0, 1),
                                      ("brace", 100, 0, 500, 0)]),
          os.path.join(out, "math_zero_extender.ttf"), out)
    os.remove(base)

    for name in ("math", "math_short_constants", "math_short_extender", "math_zero_extender"):
        with open(os.path.join(out, "seeds", name + ".bin"), "wb") as f:
            f.write(math_bytes(os.path.join(out, name + ".ttf")))
    for path in ("/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf",
                 "/usr/share/fonts/opentype/asana-math/Asana-Math.otf"):
        if os.path.exists(path):
            with open(os.path.join(out, "seeds", os.path.basename(path) + ".bin"), "wb") as f:
                f.write(math_bytes(path))
    with open(os.path.join(out, "done.txt"), "w") as f:
        f.write("done\n")


if __name__ == "__main__":
    main()
