"""The generated XPS packages the XPS comparisons time: pages of text lines in the embedded
DejaVu Sans of the fixtures, written with the fixture generator's helpers."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "xps"))
import make_xps_fixtures as m  # noqa: E402

N = m.XPS
FONT_PART = "Resources/DejaVuSans.ttf"


def text_runs(lines):
    """`lines` Glyphs runs of 12-point text, one below the other."""
    return [m.glyphs(96, 120 + 40 * i, "Line %d of the page: quick brown foxes jump over lazy dogs" % i, size=12)
            for i in range(lines)]


def write_package(path, count, runs, font_as_resource=False):
    """A package of `count` equal pages holding `runs`; with `font_as_resource` each page names
    the font as a required resource in a relationship part of its own."""
    with open(m.FONT, "rb") as f:
        font = f.read()
    types = m.CONTENT_TYPES.replace(
        "<Default Extension=\"xml\"",
        "<Default Extension=\"ttf\" ContentType=\"application/vnd.ms-opentype\"/><Default Extension=\"xml\"")
    page = m.text_page(N, runs)
    parts = [
        ("[Content_Types].xml", types),
        ("_rels/.rels", m.rels([(N["fixedrep"], "/FixedDocSeq.fdseq", False)])),
        ("FixedDocSeq.fdseq", m.sequence(N, ["Documents/1/FixedDoc.fdoc"])),
        ("Documents/1/FixedDoc.fdoc", m.document(N, ["Pages/%d.fpage" % (i + 1) for i in range(count)])),
        (FONT_PART, font),
    ] + [("Documents/1/Pages/%d.fpage" % (i + 1), page) for i in range(count)]
    if font_as_resource:
        resource = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
                    'package/2006/relationships"><Relationship Id="rFont" Type="%s/required-resource" '
                    'Target="/%s"/></Relationships>' % (N["ns"], FONT_PART))
        parts += [("Documents/1/Pages/_rels/%d.fpage.rels" % (i + 1), resource) for i in range(count)]
    m.write(path, parts)
