#!/usr/bin/env python3
"""`orvane xps text --quads` against `mutool draw -F stext`: every character of the generated
packages (embedded DejaVu Sans, and Liberation Serif stored obfuscated) with its quadrilateral,
in page units, within one unit of the peer's quad scaled by 96/72.

Both edges of every quad are compared on every fixture: a character's box spans the font's
ascender to its descender above and below the baseline, as the peer's does.

Page 2 of resources.xps holds the hostile font references ("file:", "..", "%2e%2e", "\\"), which
this engine never opens and the peer does: its runs have no measured boxes here, so only page 1
is compared. On page 2 of text.xps the peer drops the first character of the two-character
cluster "fi" drawn as one glyph; that character is left out of ours too.

On text_styles.xps the right-to-left, italic and plain runs are compared. The bold runs and the
sideways run are left out: a simulated bold face here widens every advance by 1/24 em, as the
text service's simulated faces do, where the peer widens it by about 1 %; and a sideways glyph
here advances by the face's advance height (ascent plus descent when the font has no vertical
metrics) and its box is em wide and as tall as the advance width, where the peer's boxes are em
squares a whole em apart.

orvane_xps_quads_vs_mutool.py ORVANE
"""
import html
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCALE = 96.0 / 72.0
TOLERANCE = 1.0


def peer_pages(path):
    out = subprocess.run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", path], capture_output=True,
                         text=True, check=True).stdout
    pages = []
    for page in out.split("<page ")[1:]:
        chars = []
        for m in re.finditer(r'<char quad="([^"]+)"[^>]* c="([^"]*)"', page):
            q = [float(v) * SCALE for v in m.group(1).split()]
            c = html.unescape(m.group(2))
            # ul, ur, ll, lr as (x, y) pairs.
            chars.append((c, [(q[0], q[1]), (q[2], q[3]), (q[4], q[5]), (q[6], q[7])]))
        pages.append([entry for entry in chars if not entry[0].isspace()])
    return pages


def our_pages(orvane, path):
    out = subprocess.run([orvane, "xps", "text", path, "--quads"], capture_output=True, text=True,
                         check=True).stdout
    pages = []
    for line in out.splitlines():
        page = json.loads(line)
        chars = []
        for c, q in zip(page["text"], page["quads"]):
            if c.isspace():
                continue
            # p0 top left, p1 top right, p2 bottom right, p3 bottom left.
            chars.append((c, [(q[0], q[1]), (q[2], q[3]), (q[6], q[7]), (q[4], q[5])]))
        if len(page["text"]) != len(page["quads"]):
            chars.append(("<count>", []))
        pages.append(chars)
    return pages


def outside(bands, entry):
    """False for a character whose top left corner lies in one of the bands of page heights."""
    return not any(low <= entry[1][0][1] <= high for low, high in bands)


def compare(name, orvane, path, pages, drop, bands=()):
    failures = 0
    compared = 0
    worst = 0.0
    peer = peer_pages(path)
    ours = our_pages(orvane, path)
    if len(peer) != len(ours):
        print("%s: %d pages, mutool %d" % (name, len(ours), len(peer)))
        return 1, 0, 0.0
    for number, (mine, theirs) in enumerate(zip(ours, peer), 1):
        if pages is not None and number not in pages:
            continue
        if number in drop:
            mine = mine[:drop[number]] + mine[drop[number] + 1:]
        mine = [entry for entry in mine if not entry[1] or outside(bands, entry)]
        theirs = [entry for entry in theirs if outside(bands, entry)]
        if [c for c, _ in mine] != [c for c, _ in theirs]:
            print("%s page %d: characters %r, mutool %r" % (name, number, "".join(c for c, _ in mine),
                                                            "".join(c for c, _ in theirs)))
            failures += 1
            continue
        for (c, a), (_, b) in zip(mine, theirs):
            compared += 1
            for (ax, ay), (bx, by) in zip(a, b):
                off = max(abs(ax - bx), abs(ay - by))
                worst = max(worst, off)
                if off > TOLERANCE:
                    print("%s page %d %r: %r, mutool %r" % (name, number, c, a, b))
                    failures += 1
                    break
    return failures, compared, worst


def main():
    orvane = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        fixtures = os.path.join(work, "fixtures")
        subprocess.run([sys.executable, os.path.join(HERE, "make_xps_fixtures.py"), fixtures], check=True)
        # Page heights of the bold runs and of the sideways run of text_styles.xps.
        styles = ((170, 215), (330, 375), (590, 660))
        for name, pages, drop, bands in (("resources.xps", {1}, {}, ()), ("text.xps", {1, 2}, {2: 0}, ()),
                                         ("links.xps", None, {}, ()), ("text_styles.xps", None, {}, styles)):
            bad, compared, worst = compare(name, orvane, os.path.join(fixtures, name), pages, drop, bands)
            print("%s: %d characters, largest difference %.3f" % (name, compared, worst))
            failures += bad
            if compared == 0:
                failures += 1
    if failures:
        sys.exit(1)
    print("xps quads agree with mutool")


if __name__ == "__main__":
    main()
