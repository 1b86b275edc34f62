#!/usr/bin/python3
"""Writes small fonts whose names force the system collection's lookup rules into OUTDIR, with
OUTDIR/fonts.conf, a font configuration that lists only them (its cache in OUTDIR/cache):

  make_collection_fonts.py OUTDIR

- alpha.ttf and beta.ttf: the families Alpha and Beta, both also called "Gemein" in German, so
  that a lookup of that name finds two families and must take the first.
- A family, Gamma, whose first face has its own legacy family name and whose second one has the
  legacy name "Held", and a family, Phi, whose only face has the legacy name "Held"; no family's
  preferred name is "Held". In COPIES copies with numbered names: the font service lists faces in
  an order of its own (it depends on the folder), and about a sixth of the copies come in the
  order Gamma's first face, Phi's, Gamma's second, where the family met first among the faces
  listed under "HeldN" is not the one whose first face comes first.
- foo.ttf (family Foo) and bar.ttf (preferred family Bar, legacy family Foo): the service lists
  both under Foo, but only the first is of the family Foo.
- cherokee.ttf: the family "\u13a0\u13a1 Sans" in capital Cherokee letters, which its name in small
  letters folds to (small Cherokee letters fold to the capitals), but which the font service
  does not find under that name.
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform", "dwrite"))
from make_hostile_fonts import box_glyph  # noqa: E402

COPIES = 64
GERMAN = 0x0407


def font(path, family, style="Regular", preferred=None, german=None, weight=400):
    fb = FontBuilder(1000, isTTF=True)
    names = [".notdef", "A"]
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x41: "A"})
    fb.setupGlyf({n: box_glyph() for n in names})
    fb.setupHorizontalMetrics({n: (600, 100) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    table = {"familyName": family, "styleName": style, "uniqueFontIdentifier": family + " " + style,
             "fullName": family + " " + style, "psName": "".join(c for c in family if c.isascii() and c.isalnum()) + "-" + style}
    if preferred:
        table["typographicFamily"] = preferred
        table["typographicSubfamily"] = style
    fb.setupNameTable(table, mac=False)
    if german:
        fb.font["name"].setName(german, 1, 3, 1, GERMAN)
        if preferred:
            fb.font["name"].setName(german, 16, 3, 1, GERMAN)
    fb.setupOS2(usWeightClass=weight)
    fb.setupPost()
    fb.save(path)


def main(out):
    os.makedirs(out, exist_ok=True)
    font(os.path.join(out, "alpha.ttf"), "Alpha", german="Gemein")
    font(os.path.join(out, "beta.ttf"), "Beta", german="Gemein")
    for i in range(COPIES):
        font(os.path.join(out, "held%d_a.ttf" % i), "Gamma%d" % i)
        font(os.path.join(out, "held%d_b.ttf" % i), "Held%d" % i, preferred="Phi%d" % i)
        font(os.path.join(out, "held%d_c.ttf" % i), "Held%d" % i, "Bold", preferred="Gamma%d" % i, weight=700)
    font(os.path.join(out, "foo.ttf"), "Foo")
    font(os.path.join(out, "bar.ttf"), "Foo", "Light", preferred="Bar", weight=300)
    font(os.path.join(out, "cherokee.ttf"), "\u13a0\u13a1 Sans")
    with open(os.path.join(out, "fonts.conf"), "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                "<fontconfig>\n  <dir>%s</dir>\n  <cachedir>%s</cachedir>\n</fontconfig>\n"
                % (out, os.path.join(out, "cache")))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    main(sys.argv[1])
