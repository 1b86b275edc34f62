#!/usr/bin/env python3
"""Writes a text PDF for the search tests and benchmarks: make_search_fixtures.py OUT.pdf [PAGES].

Ghostscript makes it from PostScript: every page has two columns of Times-Roman text drawn word by
word, the words the tests look for at places that change from page to page (cat, catalog, Cat,
CAT, colour, color, dates such as 2024-05), words with the fi and fl ligatures drawn as the
ligature glyphs, and a word hyphenated across two lines. PAGES is 50 unless given.
"""

import os
import random
import subprocess
import sys
import tempfile

WORDS = ["cat", "catalog", "Cat", "CAT", "concat", "colour", "color", "colr", "the", "river", "stone",
         "office", "final", "flow", "field", "water", "tree", "window", "garden", "paper", "light",
         "2024-05", "1999-12", "12345-678", "north", "south"]
LIGATURES = ("fi", "fl")


def literal(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def show(word):
    """The word drawn with its fi and fl drawn as the ligature glyphs."""
    pieces = []
    i = 0
    while i < len(word):
        if word[i:i + 2] in LIGATURES:
            pieces.append("/%s glyphshow" % word[i:i + 2])
            i += 2
        else:
            j = i
            while j < len(word) and word[j:j + 2] not in LIGATURES:
                j += 1
            pieces.append("%s show" % literal(word[i:j]))
            i = j
    return " ".join(pieces)


def page_lines(rng, page):
    lines = []
    for _ in range(22):
        lines.append([rng.choice(WORDS) for _ in range(rng.randint(3, 5))])
    # A hyphenated word across two lines, at a place of its own on each page.
    at = page % 20
    lines[at].append("docu-")
    lines[at + 1].insert(0, "ment")
    return lines


def postscript(pages):
    rng = random.Random(71)
    ps = ["%!PS", "/Times-Roman findfont 11 scalefont setfont"]
    for page in range(pages):
        for column, x in enumerate((72, 320)):
            y = 720
            for words in page_lines(rng, page * 2 + column):
                parts = []
                for k, word in enumerate(words):
                    if k:
                        parts.append("( ) show")
                    parts.append(show(word))
                ps.append("%d %d moveto %s" % (x, y, " ".join(parts)))
                y -= 15
        ps.append("showpage")
    return "\n".join(ps) + "\n"


def main():
    out = sys.argv[1]
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "search.ps")
        with open(source, "w") as f:
            f.write(postscript(pages))
        subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                        "-dEmbedAllFonts=true", "-o", out, source], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
