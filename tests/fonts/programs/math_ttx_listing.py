#!/usr/bin/python3
"""What `ttx -t MATH` lists of a font, one fact a line with glyph ids in place of names, and
fontTools' bounds of every variant glyph (the glyf header, or a bounds pen over CFF outlines):

    math_ttx_listing.py FONT

    upem U
    constant NAME VALUE
    italic GLYPH VALUE            accent GLYPH VALUE            extended GLYPH
    kern GLYPH CORNER N H1..HN K0..KN   (CORNER 0 top right, 1 top left, 2 bottom right, 3 bottom left)
    variants V|H GLYPH G1 A1 G2 A2 ...
    assembly V|H GLYPH ITALIC G S E F FLAGS ...
    overlap MIN
    bounds GLYPH XMIN YMIN XMAX YMAX
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont


def main():
    path = sys.argv[1]
    font = TTFont(path)
    ids = {name: i for i, name in enumerate(font.getGlyphOrder())}
    with tempfile.TemporaryDirectory() as folder:
        listing = os.path.join(folder, "math.ttx")
        subprocess.run(["ttx", "-q", "-t", "MATH", "-o", listing, path], check=True)
        root = ET.parse(listing).getroot().find("MATH")
    out = [f"upem {font['head'].unitsPerEm}"]
    if root is None:
        print("\n".join(out))
        return

    def val(node):
        v = node.find("Value")
        return int((v if v is not None else node).get("value"))

    def glyphs(cov):
        return [ids[g.get("value")] for g in cov.findall("Glyph")] if cov is not None else []

    constants = root.find("MathConstants")
    for c in constants if constants is not None else []:
        out.append(f"constant {c.tag} {val(c)}")

    info = root.find("MathGlyphInfo")
    if info is not None:
        for tag, kind, cov_tag, rec_tag in (("MathItalicsCorrectionInfo", "italic", "Coverage", "ItalicsCorrection"),
                                            ("MathTopAccentAttachment", "accent", "TopAccentCoverage",
                                             "TopAccentAttachment")):
            t = info.find(tag)
            if t is None:
                continue
            for g, r in zip(glyphs(t.find(cov_tag)), t.findall(rec_tag)):
                out.append(f"{kind} {g} {val(r)}")
        for g in glyphs(info.find("ExtendedShapeCoverage")):
            out.append(f"extended {g}")
        k = info.find("MathKernInfo")
        if k is not None:
            for g, record in zip(glyphs(k.find("MathKernCoverage")), k.findall("MathKernInfoRecords")):
                for corner, tag in enumerate(("TopRightMathKern", "TopLeftMathKern", "BottomRightMathKern",
                                              "BottomLeftMathKern")):
                    m = record.find(tag)
                    if m is None:
                        continue
                    heights = [val(h) for h in m.findall("CorrectionHeight")]
                    kerns = [val(v) for v in m.findall("KernValue")]
                    out.append(" ".join(map(str, ["kern", g, corner, len(heights)] + heights + kerns)))

    variant_glyphs = set()
    mv = root.find("MathVariants")
    if mv is not None:
        out.append(f"overlap {mv.find('MinConnectorOverlap').get('value')}")
        for d, cov_tag, tag in (("V", "VertGlyphCoverage", "VertGlyphConstruction"),
                                ("H", "HorizGlyphCoverage", "HorizGlyphConstruction")):
            for g, c in zip(glyphs(mv.find(cov_tag)), mv.findall(tag)):
                line = ["variants", d, g]
                for r in c.findall("MathGlyphVariantRecord"):
                    v = ids[r.find("VariantGlyph").get("value")]
                    variant_glyphs.add(v)
                    line += [v, r.find("AdvanceMeasurement").get("value")]
                out.append(" ".join(map(str, line)))
                a = c.find("GlyphAssembly")
                if a is not None:
                    line = ["assembly", d, g, val(a.find("ItalicsCorrection"))]
                    for p in a.findall("PartRecords"):
                        line += [ids[p.find("glyph").get("value")]] + [
                            p.find(f).get("value")
                            for f in ("StartConnectorLength", "EndConnectorLength", "FullAdvance", "PartFlags")]
                    out.append(" ".join(map(str, line)))

    order = font.getGlyphOrder()
    if "glyf" in font:
        glyf = font["glyf"]
        for v in sorted(variant_glyphs):
            g = glyf[order[v]]
            if g.numberOfContours != 0:
                out.append(f"bounds {v} {g.xMin} {g.yMin} {g.xMax} {g.yMax}")
    else:
        glyph_set = font.getGlyphSet()
        for v in sorted(variant_glyphs):
            pen = BoundsPen(glyph_set)
            glyph_set[order[v]].draw(pen)
            if pen.bounds:
                out.append("bounds {} {} {} {} {}".format(v, *pen.bounds))
    print("\n".join(out))


if __name__ == "__main__":
    main()
