#!/usr/bin/python3
"""Checks a subset font against its source with fontTools and otfinfo.

  check_subset.py SOURCE SUBSET KEPT [FACE]

KEPT is a file that lists the source glyph id of each subset glyph, one a line, in subset order,
or "glyphs=0,5,7-9": the glyphs requested, which with glyph 0 and their components make the
subset. Checks that
every subset glyph has the advance and left side bearing of its source glyph, that composites
name the subset ids of their source components, and that `otfinfo -u` lists exactly the source's
BMP codes whose glyphs were kept, with the subset ids (besides U+FFFF on glyph 0).
Prints one line and exits 0 when every check passes, 1 otherwise. A missing tool is a failure.
"""

import re
import subprocess
import sys

from fontTools.ttLib import TTFont


def closure(font, listing):
    order = font.getGlyphOrder()
    kept, work = {0}, [0]
    for item in listing.split(","):
        first, _, last = item.partition("-")
        for glyph in range(int(first), int(last or first) + 1):
            if glyph < len(order) and glyph not in kept:
                kept.add(glyph)
                work.append(glyph)
    glyf = font["glyf"]
    while work:
        glyph = glyf[order[work.pop()]]
        for name in glyph.getComponentNames(glyf) if glyph.isComposite() else []:
            component = font.getGlyphID(name)
            if component not in kept:
                kept.add(component)
                work.append(component)
    return sorted(kept)


def main():
    source_path, subset_path, kept_path = sys.argv[1:4]
    face = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    source = TTFont(source_path, fontNumber=face)
    if kept_path.startswith("glyphs="):
        kept = closure(source, kept_path[len("glyphs="):])
    else:
        kept = [int(line) for line in open(kept_path) if line.strip()]
    new_id = {old: new for new, old in enumerate(kept)}
    subset = TTFont(subset_path)
    source_order = source.getGlyphOrder()
    subset_order = subset.getGlyphOrder()
    if len(subset_order) != len(kept):
        print("subset has %d glyphs, expected %d" % (len(subset_order), len(kept)))
        return 1

    source_hmtx, subset_hmtx = source["hmtx"], subset["hmtx"]
    for new, old in enumerate(kept):
        if subset_hmtx[subset_order[new]] != source_hmtx[source_order[old]]:
            print("glyph %d (source %d): metrics %s, source %s" % (
                new, old, subset_hmtx[subset_order[new]], source_hmtx[source_order[old]]))
            return 1

    composites = 0
    source_glyf, subset_glyf = source["glyf"], subset["glyf"]
    for new, old in enumerate(kept):
        theirs = source_glyf[source_order[old]]
        ours = subset_glyf[subset_order[new]]
        if not theirs.isComposite():
            if ours.isComposite():
                print("glyph %d became a composite" % new)
                return 1
            continue
        composites += 1
        expected = [new_id[source.getGlyphID(c.glyphName)] for c in theirs.components]
        got = [subset.getGlyphID(c.glyphName) for c in ours.components] if ours.isComposite() else None
        if got != expected:
            print("glyph %d (source %d): components %s, expected %s" % (new, old, got, expected))
            return 1

    expected_codes = {}
    for code, name in source.getBestCmap().items():
        glyph = source.getGlyphID(name)
        if code <= 0xFFFF and glyph in new_id and new_id[glyph] != 0:
            expected_codes[code] = new_id[glyph]
    listing = subprocess.run(["otfinfo", "-u", subset_path], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    if listing.returncode != 0:
        print("otfinfo failed: %s" % listing.stderr.strip()[-300:])
        return 1
    listed = {}
    for line in listing.stdout.splitlines():
        match = re.match(r"uni([0-9A-F]{4})\s+(\d+)", line)
        if match:
            code, glyph = int(match.group(1), 16), int(match.group(2))
            if code == 0xFFFF and glyph == 0:
                continue
            listed[code] = glyph
    if listed != expected_codes:
        missing = sorted(set(expected_codes) - set(listed))[:5]
        extra = sorted(set(listed) - set(expected_codes))[:5]
        wrong = sorted(c for c in listed if c in expected_codes and listed[c] != expected_codes[c])[:5]
        print("otfinfo -u differs: missing %s extra %s wrong %s" % (missing, extra, wrong))
        return 1
    print("subset ok: %d glyphs, %d composites, %d codes" % (len(kept), composites, len(listed)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
