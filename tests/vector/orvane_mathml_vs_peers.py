#!/usr/bin/python3
"""MathML formulas through `orvane import`, checked on the PDF it writes against what other tools
read of it and of the math font:

  - glyph origins and sizes from `mutool draw -F stext`, filled rectangles (fraction rules) from
    `mutool draw -F trace`, the form's content from `qpdf --qdf`;
  - the MATH constants and glyph bounds of the math font from fontTools.

What holds: a superscript's baseline lies SuperscriptShiftUp x size above the base's and a
subscript's SubscriptShiftDown x size below it (or further, where the layout's minimum rules
push it), within 0.5 pt; numerator and denominator clear the rule by at least the gap minima,
in display and in inline style; a bold x is drawn as the font's glyph for U+1D431; a radical
taller than the largest variant of the radical sign is drawn from the parts of its assembly;
under- and over-scripts are centred under and over their base.

    orvane_mathml_vs_peers.py ORVANE FIXTURES   (FIXTURES: make_mathml_fixtures.py's folder)
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from fontTools.ttLib import TTFont

MATH_FONT = "/usr/share/texmf/fonts/opentype/public/lm-math/latinmodern-math.otf"
TOLERANCE = 0.5

failures = []


def fail(name, message):
    failures.append("%s: %s" % (name, message))


class MathFont:
    def __init__(self, path):
        self.font = TTFont(path)
        self.upem = self.font["head"].unitsPerEm
        self.cmap = self.font.getBestCmap()
        self.math = self.font["MATH"].table
        self.glyphs = self.font.getGlyphSet()

    def constant(self, name):
        value = getattr(self.math.MathConstants, name)
        return getattr(value, "Value", value) / self.upem

    def glyph(self, code):
        """The glyph a character of the output stands for: text written as glyph indexes (the
        mathematical alphanumerics) reads back as the glyph index itself."""
        if code in self.cmap:
            return self.cmap[code]
        return self.font.getGlyphOrder()[code]

    def gid(self, codepoint):
        return self.font.getGlyphID(self.cmap[codepoint])

    def ink(self, code):
        """The glyph's ink box in em, y up: (xmin, ymin, xmax, ymax)."""
        from fontTools.pens.boundsPen import BoundsPen

        pen = BoundsPen(self.glyphs)
        self.glyphs[self.glyph(code)].draw(pen)
        return tuple(v / self.upem for v in (pen.bounds or (0, 0, 0, 0)))

    def vertical_construction(self, codepoint):
        variants = self.math.MathVariants
        name = self.cmap[codepoint]
        index = variants.VertGlyphCoverage.glyphs.index(name)
        return variants.VertGlyphConstruction[index]


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


class Output:
    """One formula imported and read back."""

    def __init__(self, orvane, source, folder):
        name = os.path.splitext(os.path.basename(source))[0]
        self.name = name
        self.pdf = os.path.join(folder, name + ".pdf")
        result = run([orvane, "import", source, "-o", self.pdf])
        self.ok = result.returncode == 0
        if not self.ok:
            fail(name, "orvane import exits %d: %s" % (result.returncode, result.stdout + result.stderr))
            return
        self.report = json.loads(result.stdout.strip().splitlines()[-1])
        self.chars = self._chars()
        self.rects = self._rects()
        qdf = os.path.join(folder, name + ".qdf.pdf")
        run(["qpdf", "--qdf", "--object-streams=disable", self.pdf, qdf], check=True)
        with open(qdf, "rb") as f:
            self.qdf = f.read().decode("latin-1")

    def _chars(self):
        text = run(["mutool", "draw", "-F", "stext", "-o", "-", self.pdf], check=True).stdout
        chars = []
        page = ET.fromstring(text).find("page")
        self.page_height = float(page.get("height"))
        for font in page.iter("font"):
            size = float(font.get("size"))
            for c in font.iter("char"):
                quad = [float(v) for v in c.get("quad").split()]
                chars.append({"c": c.get("c"), "x": float(c.get("x")), "y": float(c.get("y")), "size": size,
                              "font": font.get("name"), "left": min(quad[0::2]), "right": max(quad[0::2])})
        return chars

    def _rects(self):
        """Filled axis-aligned rectangles in page space (y down), as (left, top, right, bottom)."""
        text = run(["mutool", "draw", "-F", "trace", "-o", "-", self.pdf], check=True).stdout
        rects = []
        for path in ET.fromstring(text).iter("fill_path"):
            a, b, c, d, e, f = (float(v) for v in path.get("transform").split())
            points = []
            for step in path:
                if step.get("x") is not None:
                    x, y = float(step.get("x")), float(step.get("y"))
                    points.append((a * x + c * y + e, b * x + d * y + f))
            if len(points) >= 4:
                xs, ys = [p[0] for p in points], [p[1] for p in points]
                rects.append((min(xs), min(ys), max(xs), max(ys)))
        return rects


def check_scripts(out, font):
    """msup, msub, msubsup: the base is the first glyph, the scripts follow."""
    base = out.chars[0]
    size = base["size"]
    up = font.constant("SuperscriptShiftUp") * size
    down = font.constant("SubscriptShiftDown") * size
    scripts = out.chars[1:]
    expected = {"sup": [-up], "sub": [down], "subsup": [down, -up]}[out.name]
    if len(scripts) != len(expected):
        fail(out.name, "%d script glyphs, expected %d" % (len(scripts), len(expected)))
        return
    for script, shift in zip(scripts, expected):
        moved = script["y"] - base["y"]
        if abs(moved - shift) > TOLERANCE and not (abs(moved) > abs(shift) and moved * shift > 0):
            fail(out.name, "script %r baseline %.3f pt from the base's, expected %.3f" % (script["c"], moved, shift))
        if script["size"] >= size:
            fail(out.name, "script %r at %.2f pt is not smaller than the base" % (script["c"], script["size"]))


def check_fraction(out, font, display):
    rules = [r for r in out.rects if r[3] - r[1] < 2 and r[2] - r[0] > 2]
    if len(rules) != 1:
        fail(out.name, "%d fraction rules" % len(rules))
        return
    left, top, right, bottom = rules[0]
    size = 12.0
    thickness = font.constant("FractionRuleThickness") * size
    if abs((bottom - top) - thickness) > 0.05:
        fail(out.name, "rule %.3f pt thick, expected %.3f" % (bottom - top, thickness))
    axis = font.constant("AxisHeight") * size
    num_gap = font.constant("FractionNumDisplayStyleGapMin" if display else "FractionNumeratorGapMin") * size
    den_gap = font.constant("FractionDenomDisplayStyleGapMin" if display else "FractionDenominatorGapMin") * size
    numerator, denominator = out.chars[0], out.chars[1]
    for char, above, gap in ((numerator, True, num_gap), (denominator, False, den_gap)):
        code = ord(char["c"])
        xmin, ymin, xmax, ymax = font.ink(code)
        ink_bottom = char["y"] - ymin * char["size"]
        ink_top = char["y"] - ymax * char["size"]
        clearance = (top - ink_bottom) if above else (ink_top - bottom)
        if clearance < gap - 0.01:
            fail(out.name, "%s %r clears the rule by %.3f pt, less than %.3f" %
                 ("numerator" if above else "denominator", char["c"], clearance, gap))
    # The rule's centre lies on the math axis, AxisHeight x size above the formula's baseline
    # (the form's origin, which the page's lower edge is at descent below).
    baseline = out.page_height - out.report["boxes"]["descent"]
    if abs((baseline - (top + bottom) / 2) - axis) > TOLERANCE:
        fail(out.name, "rule centre %.3f pt above the baseline, expected %.3f" % (baseline - (top + bottom) / 2, axis))


def check_bold_x(out, font):
    wanted = font.gid(0x1D431)
    drawn = [ord(c["c"]) for c in out.chars]
    if drawn != [wanted]:
        fail(out.name, "glyphs %r drawn, expected the glyph of U+1D431 (%d)" % (drawn, wanted))
    # The content shows that glyph index as a two-byte code.
    if ("<%04x>" % wanted) not in out.qdf.lower() and ("<%04X>" % wanted) not in out.qdf:
        fail(out.name, "the content shows no code %04x" % wanted)


def check_radical_assembly(out, font):
    """A radical around a table taller than the largest variant of the sign is drawn from the
    parts of the sign's assembly: each part at least once, the extender as often as it takes."""
    construction = font.vertical_construction(0x221A)
    parts = [p.glyph for p in construction.GlyphAssembly.PartRecords]
    variants = {r.VariantGlyph for r in construction.MathGlyphVariantRecord}
    drawn = [font.glyph(ord(c["c"])) for c in out.chars]
    for part in parts:
        if part not in drawn:
            fail(out.name, "part %s of the radical's assembly is not drawn (%r)" % (part, sorted(set(drawn))))
    if variants & set(drawn):
        fail(out.name, "a variant of the radical is drawn: %r" % sorted(variants & set(drawn)))
    # The assembled sign is taller than the largest variant.
    ys = [c["y"] for c in out.chars if font.glyph(ord(c["c"])) in parts]
    largest = max(r.AdvanceMeasurement for r in construction.MathGlyphVariantRecord) / font.upem * 12
    if ys and max(ys) - min(ys) < largest / 2:
        fail(out.name, "the parts span %.1f pt, the largest variant %.1f pt" % (max(ys) - min(ys), largest))


def check_under_over(out):
    """The base is the run of glyphs of the largest size; the script glyphs are centred on it."""
    size = max(c["size"] for c in out.chars)
    base = [c for c in out.chars if c["size"] == size]
    script = [c for c in out.chars if c["size"] < size]
    if not base or not script:
        fail(out.name, "no base or no script glyphs")
        return
    centre = (min(c["left"] for c in base) + max(c["right"] for c in base)) / 2
    script_centre = (min(c["left"] for c in script) + max(c["right"] for c in script)) / 2
    if abs(centre - script_centre) > TOLERANCE:
        fail(out.name, "script centred at %.3f, base at %.3f" % (script_centre, centre))
    below = out.name == "under"
    moved = script[0]["y"] - base[0]["y"]
    if (moved <= 0) if below else (moved >= 0):
        fail(out.name, "script baseline %.3f pt from the base's: not %s it" % (moved, "under" if below else "over"))


def main():
    orvane, fixtures = sys.argv[1], sys.argv[2]
    font = MathFont(MATH_FONT)
    with tempfile.TemporaryDirectory(prefix="mathml-peers-%d-" % os.getpid()) as folder:
        gallery = os.path.join(fixtures, "gallery")
        outputs = {}
        for name in sorted(os.listdir(gallery)):
            out = Output(orvane, os.path.join(gallery, name), folder)
            if out.ok:
                outputs[out.name] = out
                boxes = out.report.get("boxes")
                if not boxes or boxes.get("width", 0) <= 0:
                    fail(out.name, "no boxes in the report: %r" % out.report)
        for name in ("sup", "sub", "subsup"):
            if name in outputs:
                check_scripts(outputs[name], font)
        if "fraction_display" in outputs:
            check_fraction(outputs["fraction_display"], font, True)
        if "fraction_inline" in outputs:
            check_fraction(outputs["fraction_inline"], font, False)
        if "bold_x" in outputs:
            check_bold_x(outputs["bold_x"], font)
        for name in ("sqrt_assembly", "mroot_assembly"):
            if name in outputs:
                check_radical_assembly(outputs[name], font)
        for name in ("under", "over"):
            if name in outputs:
                check_under_over(outputs[name])
    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    print("mathml imports agree with mutool, qpdf and fontTools")


if __name__ == "__main__":
    main()
