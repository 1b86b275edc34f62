#!/usr/bin/python3
"""Checks a font file the TrueType writer made, with fontTools and the command-line peers.

  check_written_font.py cmap FONT GLYPHS EXPECTED   getBestCmap() equals the "code glyph" lines
  check_written_font.py sfnt FONT GLYPHS [ots] [skip:TAG]
                                                    ttx, every table through fontTools with
                                                    checksums checked, the file sum, ftdump's
                                                    glyph count (and ots-sanitize with "ots");
                                                    ttx leaves out a table copied unchanged from
                                                    the source with skip:TAG

Prints one line and exits 0 when every check passes, 1 otherwise. A missing tool is a failure.
"""

import io
import re
import struct
import subprocess
import sys

from fontTools.ttLib import TTFont


def check_cmap(path, glyphs, expected_path):
    font = TTFont(path)
    font.setGlyphOrder(["g%d" % i for i in range(glyphs)])
    best = {code: int(name[1:]) for code, name in font["cmap"].getBestCmap().items()}
    expected = {}
    with open(expected_path) as f:
        for line in f:
            if line.strip():
                code, glyph = line.split()
                expected[int(code)] = int(glyph)
    if best != expected:
        missing = sorted(set(expected) - set(best))[:5]
        extra = sorted(set(best) - set(expected))[:5]
        wrong = sorted(c for c in expected if c in best and best[c] != expected[c])[:5]
        print("cmap differs: missing %s extra %s wrong %s" % (missing, extra, wrong))
        return 1
    # Every subtable, the format 4 beside a format 12 too, maps only what the map has.
    for table in font["cmap"].tables:
        for code, name in table.cmap.items():
            if expected.get(code) != int(name[1:]):
                print("subtable %d/%d maps %d to %s" % (table.platformID, table.platEncID, code, name))
                return 1
    print("cmap ok: %d codes" % len(best))
    return 0


def run(command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def check_sfnt(path, glyphs, ots, skip):
    data = open(path, "rb").read()
    total = 0
    padded = data + b"\0" * (-len(data) % 4)
    for (word,) in struct.iter_unpack(">I", padded):
        total = (total + word) & 0xFFFFFFFF
    if total != 0xB1B0AFBA:
        print("file sum 0x%08X" % total)
        return 1
    font = TTFont(io.BytesIO(data), checkChecksums=2)
    for tag in font.keys():
        if tag != "GlyphOrder":
            font[tag]  # decompiles the table
    if "glyf" in font:
        glyf = font["glyf"]
        for name in font.getGlyphOrder():
            glyf[name].expand(glyf)
    if font["maxp"].numGlyphs != glyphs:
        print("maxp has %d glyphs" % font["maxp"].numGlyphs)
        return 1
    ttx = run(["ttx", "-q", "-o", "-"] + (["-x", skip] if skip else []) + [path])
    if ttx.returncode != 0:
        print("ttx failed: %s" % ttx.stderr.strip()[-300:])
        return 1
    ftdump = run(["ftdump", path])
    match = re.search(r"glyph count:\s*(\d+)", ftdump.stdout)
    if ftdump.returncode != 0 or not match or int(match.group(1)) != glyphs:
        print("ftdump: %s" % (match.group(0) if match else ftdump.stderr.strip()))
        return 1
    if ots:
        sanitized = run(["ots-sanitize", path, "/dev/null"])
        if sanitized.returncode != 0:
            print("ots-sanitize: %s" % (sanitized.stderr + sanitized.stdout).strip()[-300:])
            return 1
    print("sfnt ok")
    return 0


def main():
    mode, path, glyphs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if mode == "cmap":
        return check_cmap(path, glyphs, sys.argv[4])
    options = sys.argv[4:]
    skips = [o[5:] for o in options if o.startswith("skip:")]
    return check_sfnt(path, glyphs, "ots" in options, skips[0] if skips else None)


if __name__ == "__main__":
    sys.exit(main())
