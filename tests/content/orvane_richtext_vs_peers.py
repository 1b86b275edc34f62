#!/usr/bin/python3
"""`orvane richtext` against hb-shape and ICU: the glyphs of every line are hb-shape's glyphs of the
line's text (no kerning, no ligatures) at hb-shape's advances, and every line starts at an ICU
line-break opportunity of the whole text."""

import json
import subprocess
import sys

import icu

ORVANE = sys.argv[1]
TEXT = ("Sphinx of black quartz, judge my vow. The five boxing wizards jump quickly; "
        "pack my box with five dozen liquor jugs.")
FONT, SIZE, WIDTH = "DejaVu Sans", 11.0, 150.0


def run(*args):
    return subprocess.run(list(args), check=True, capture_output=True, text=True).stdout


font_file = run("fc-match", "--format=%{file}", FONT)
upem = int(run("/usr/bin/python3", "-c",
               "import sys\nfrom fontTools.ttLib import TTFont\nprint(TTFont(sys.argv[1])['head'].unitsPerEm)",
               font_file))
lines = [json.loads(line) for line in run(ORVANE, "richtext", "--font", FONT, "--size", str(SIZE), "--width",
                                          str(WIDTH), TEXT).splitlines()]
assert len(lines) > 2, lines
iterator = icu.BreakIterator.createLineInstance(icu.Locale("en"))
iterator.setText(icu.UnicodeString(TEXT))
opportunities = set(iterator)
position = 0
for line in lines:
    text = line["text"]
    assert TEXT.startswith(text, position), (text, position)
    assert position == 0 or position in opportunities, ("no opportunity", position)
    position += len(text)
    peer = json.loads(run("hb-shape", "--font-file=" + font_file, "--features=-kern,-liga", "--no-glyph-names",
                          "--output-format=json", "--", text))
    glyphs = line["glyphs"]
    assert [g["g"] for g in peer] == [g[0] for g in glyphs], (text, peer, glyphs)
    x = glyphs[0][1]
    for peer_glyph, glyph in zip(peer, glyphs):
        assert abs(glyph[1] - x) < 1e-3, (text, glyph, x)
        x += peer_glyph["ax"] * SIZE / upem
assert position == len(TEXT)
print("richtext agrees with hb-shape and ICU")
