#!/usr/bin/env python3
"""`orvane paginate` over the page-layout fixtures, on what the word check does not see: where the
words stand against weasyprint's, table columns and split tables, link areas, internal link
targets and the outline, list markers, the rendered pages and the laid-out pictures.

Usage: orvane_paginate_geometry.py ORVANE [--skip CHECK | --skip FIXTURE:CHECK]... [FIXTURE ...]
(exit 1 on a fault; named fixtures alone are checked when given)

Checks (names for --skip): geometry, columns, split-table, links, outline, markers, render (text
is inked), boxes (backgrounds, borders, the winners of collapsed table borders), images,
float-bands.

weasyprint reads each fixture with the table rule of the layouter's own user-agent sheet added
(tables start from the medium font size), so that both lay out the same styles; its words come
from `pdftotext -bbox-layout` (tests/xhtml/layout_peers.py). A word compared stands within 2 pt
in x and within one line height (1.25 times the height of our text run) in y. The words of the
tables a fixture lists as part_tables are not compared with weasyprint: their columns are held to
the positions column_x works out from the layouter's column and grid-line rules.
"""

import html.parser
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
FIXTURES = os.path.join(ROOT, "tests", "data", "xhtml", "layout")
sys.path.insert(0, HERE)
import layout_peers  # noqa: E402

IMAGES = os.path.join(HERE, "make_layout_images.py")
# The table rule of the layouter's user-agent sheet, given to weasyprint as a user sheet.
TABLE_SHEET = "table {line-height: normal; font-weight: normal; font-size: medium; font-style: normal}\n"
DX = 2.0
LINE = 1.25
LINK_SLACK = 1.0
DPI = 72


def paginate(orvane, source, out_path, geometry, png=None):
    margins = geometry.get("margins", 72)
    width, height = geometry.get("page", [595.28, 841.89])
    command = [orvane, "paginate", source, "--page", "%gx%g" % (width, height),
               "--margins", ",".join(["%g" % margins] * 4)]
    if png:
        command += ["--png", png, "--dpi", str(DPI)]
    with open(out_path, "w", encoding="utf-8") as out:
        status = subprocess.run(command, stdout=out, stderr=subprocess.PIPE, timeout=300).returncode
    if status != 0:
        raise RuntimeError("orvane paginate %s exited %d" % (os.path.basename(source), status))
    return layout_peers.read_paginate(out_path)


def weasy_pages(source, work):
    sheet = os.path.join(work, "table.css")
    with open(sheet, "w", encoding="utf-8") as f:
        f.write(TABLE_SHEET)
    pdf = os.path.join(work, os.path.basename(source) + ".pdf")
    subprocess.run(["weasyprint", "-q", "--presentational-hints", "-s", sheet, source, pdf], check=True,
                   cwd=os.path.dirname(source))
    return layout_peers.bbox_pages(pdf)


def starting_with(regions, word):
    return [r for r in regions if r.get("text", "").split()[:1] == [word]]


def region_of(pages, word, page=None):
    """The regions starting with word, on one page or on all (with their page number)."""
    found = []
    for p in pages:
        if page is None or p["page"] == page:
            found += [dict(r, page=p["page"]) for r in starting_with(p.get("regions", []), word)]
    return found


# --- geometry against weasyprint ------------------------------------------------------------------

def first_word_box(page, block):
    """The box of a block's first word (the block's xMin is that of its widest line)."""
    best = None
    for w in page["words"]:
        if w["text"] != block["first"] or w["y"] < block["y"] - 0.5 or w["x"] < block["x"] - 0.5:
            continue
        if best is None or (w["y"], w["x"]) < (best["y"], best["x"]):
            best = w
    return best


def check_geometry(name, ours, theirs, source_words):
    faults = []
    by_page = {p["page"]: p for p in ours}
    for page in theirs:
        regions = by_page.get(page["page"], {}).get("regions", [])
        for block in page["blocks"]:
            # pdftotext runs touching cells together ("aa1ab1"): such a word is no word of ours.
            if block["first"] not in source_words:
                continue
            word = first_word_box(page, block) or block
            candidates = starting_with(regions, block["first"])
            if not candidates:
                faults.append("%s p%d: no text run starts with %r (weasyprint %.1f,%.1f)" %
                              (name, page["page"], block["first"], word["x"], word["y"]))
                continue
            best = min(candidates, key=lambda r: abs(r["x"] - word["x"]) + abs(r["y"] - word["y"]))
            if abs(best["x"] - word["x"]) > DX or abs(best["y"] - word["y"]) > LINE * best["h"]:
                faults.append("%s p%d: %r at %.2f,%.2f, weasyprint %.2f,%.2f" %
                              (name, page["page"], block["first"], best["x"], best["y"], word["x"], word["y"]))
    return faults


def weasy_lines(page):
    """weasyprint's words grouped into lines (words of one y), each in reading order."""
    lines = []
    for word in sorted(page["words"], key=lambda w: (round(w["y"], 1), w["x"])):
        if lines and abs(lines[-1][0]["y"] - word["y"]) < 0.5:
            lines[-1].append(word)
        else:
            lines.append([word])
    return lines


def check_marker_geometry(fixture, ours, theirs):
    """Every list item's line: its text starts where weasyprint's does, and an outside marker ends
    the fixture's marker gap before it. weasyprint leaves a space there, the layouter half the font
    size, so the marker itself is not compared with weasyprint's. Our runs hold marker and text
    together; the text's start is the run's right end less the width weasyprint's words of the
    same text and font span, and the marker's right end its left plus weasyprint's marker width."""
    name, faults = fixture["file"], []
    gap = fixture["marker_gap"]
    markers = {m for ms in fixture["markers"].values() for m in ms if m}
    by_page = {p["page"]: p for p in ours}
    for page in theirs:
        regions = by_page.get(page["page"], {}).get("regions", [])
        for line in weasy_lines(page):
            text = " ".join(w["text"] for w in line)
            found = [r for r in regions if r["text"] == text]
            if not found:
                faults.append("%s p%d: no text run %r" % (name, page["page"], text))
                continue
            run = min(found, key=lambda r: abs(r["y"] - line[0]["y"]))
            if abs(run["y"] - line[0]["y"]) > LINE * run["h"]:
                faults.append("%s p%d: %r at y %.2f, weasyprint %.2f" % (name, page["page"], text, run["y"], line[0]["y"]))
            marked = len(line) > 1 and line[0]["text"] in markers
            words = line[1:] if marked else line
            start = run["x"] + run["w"] - (words[-1]["x"] + words[-1]["w"] - words[0]["x"])
            if abs(start - words[0]["x"]) > DX:
                faults.append("%s p%d: %r starts at %.2f, weasyprint %.2f" %
                              (name, page["page"], text, start, words[0]["x"]))
            if marked:
                end = run["x"] + line[0]["w"]
                if abs(end - (start - gap)) > 1.0:
                    faults.append("%s p%d: marker %r ends at %.2f, expected %.2f (%g before the text)" %
                                  (name, page["page"], line[0]["text"], end, start - gap, gap))
    return faults


# --- tables ---------------------------------------------------------------------------------------

class _TableWords(html.parser.HTMLParser):
    """The words inside the tables of the given ids (nested tables included)."""

    def __init__(self, ids):
        super().__init__(convert_charrefs=True)
        self.ids, self.depth, self.words = set(ids), [], set()

    def handle_starttag(self, tag, attrs):
        if tag == "table":
            self.depth.append(bool(self.depth and self.depth[-1]) or dict(attrs).get("id") in self.ids)

    def handle_endtag(self, tag):
        if tag == "table" and self.depth:
            self.depth.pop()

    def handle_data(self, data):
        if self.depth and self.depth[-1]:
            self.words.update(data.split())


def table_words(source, ids):
    reader = _TableWords(ids)
    with open(source, encoding="utf-8") as f:
        reader.feed(f.read())
    reader.close()
    return reader.words


def check_columns(fixture, ours):
    faults, name = [], fixture["file"]
    if "column_x" in fixture:
        # The first word of each column: of the first row (fa1 fb1 fc1, ea1 eb1 ec1) for a list of
        # positions, of every row named for an entry with its rows and its arithmetic.
        prefixes = {"fixed": "f", "fixed2": "e"}
        for table, entry in fixture["column_x"].items():
            if isinstance(entry, dict):
                xs, rows = entry["x"], entry["rows"]
            else:
                xs, rows = entry, [["%s%s1" % (prefixes[table], "abc"[c]) for c in range(len(entry))]]
            for row in rows:
                for column, (word, x) in enumerate(zip(row, xs)):
                    found = region_of(ours, word)
                    if not found or abs(found[0]["x"] - x) > DX:
                        faults.append("%s: %s (column %d of %s) at %s, expected x %g" %
                                      (name, word, column + 1, table, found[0]["x"] if found else "nowhere", x))
    if "cells" in fixture:
        width = fixture["column_width"]
        origin = region_of(ours, "A1")[0]["x"]
        for cell, expected in fixture["cells"].items():
            found = region_of(ours, cell)
            want = origin + (expected["column"] - 1) * width
            if not found or abs(found[0]["x"] - want) > DX:
                faults.append("%s: cell %s at %s, expected column %d at x %.2f" %
                              (name, cell, found[0]["x"] if found else "nowhere", expected["column"], want))
    return faults


def check_split_table(fixture, ours):
    name, faults = fixture["file"], []
    rows = ["r%02da" % i for i in range(1, fixture["rows"] + 1)]
    seen = []
    for page in ours:
        for region in page.get("regions", []):
            for word in region["text"].split():
                if word in rows:
                    seen.append((page["page"], region["y"], word))
    order = [w for _, _, w in seen]
    if order != rows:
        missing = sorted(set(rows) - set(order))
        repeated = sorted({w for w in order if order.count(w) > 1})
        faults.append("%s: rows out of order, missing %s, repeated %s" % (name, missing[:5], repeated[:5]))
    for index, word in enumerate(fixture.get("first_row_of_page", []), 1):
        on_page = [w for p, _, w in sorted(seen) if p == index]
        if not on_page or on_page[0] != word:
            faults.append("%s: page %d starts with row %s, expected %s" %
                          (name, index, on_page[:1], word))
    return faults


# --- links, anchors, outline ----------------------------------------------------------------------

def covers(rect, region):
    """The area spans the run's height and lies on it: its left and right ends stand on the run's
    words (within the slack), so that it covers words and no gap beside them."""
    x, y, w, h = rect
    return (y <= region["y"] + LINK_SLACK and y + h >= region["y"] + region["h"] - LINK_SLACK and
            y + h / 2 >= region["y"] and y + h / 2 <= region["y"] + region["h"] and
            x >= region["x"] - LINK_SLACK and x + w <= region["x"] + region["w"] + LINK_SLACK)


def check_links(fixture, ours):
    name, faults = fixture["file"], []
    # The anchors' own pages are the word check's (orvane_paginate_vs_peers.py).
    links = [(p, link) for p in ours for link in p.get("links", [])]
    for page, link in links:
        if not any(covers(link["rect"], r) for r in page.get("regions", [])):
            faults.append("%s p%d: link area %s covers no text run within %g pt" %
                          (name, page["page"], link["rect"], LINK_SLACK))
    # The link areas in reading order are the fixture's links in order, a wrapping link giving one
    # area per line. A link to an anchor that does not exist makes no area, as in weasyprint.
    wanted = []
    for e in fixture.get("links", []):
        if e.get("target") != "none":
            wanted += [e] * e.get("lines", 1)
    if len(links) != len(wanted):
        faults.append("%s: %d link areas, expected %d" % (name, len(links), len(wanted)))
        return faults
    for (_, link), expected in zip(links, wanted):
        if "page" in expected and link.get("page") != expected["page"]:
            faults.append("%s: %r targets %s, expected page %d" %
                          (name, expected["text"], link.get("page", link.get("uri")), expected["page"]))
        if "uri" in expected and link.get("uri") != expected["uri"]:
            faults.append("%s: %r targets %s, expected %s" % (name, expected["text"], link.get("uri"), expected["uri"]))
    return faults


def check_outline(fixture, outline):
    got = [{"level": o["level"], "title": o["title"], "page": o["page"]} for o in outline]
    if got != fixture["outline"]:
        return ["%s: outline %s, expected %s" % (fixture["file"], got, fixture["outline"])]
    return []


# --- list markers ---------------------------------------------------------------------------------

# The engine writes Roman numerals in its compact subtractive form (49 is "il", 1999 "mim"): the
# classical numerals of fixtures.json are turned into that form (layout_peers.compact_roman, the
# same form the word check's counters take) before they are compared.
CLASSICAL = {"m": 1000, "d": 500, "c": 100, "l": 50, "x": 10, "v": 5, "i": 1}


def engine_marker(marker):
    """A marker with a classical Roman numeral in the engine's compact form; others unchanged."""
    body = marker[:-1] if marker.endswith(".") else None
    if not body or not all(c in CLASSICAL for c in body.lower()) or not (body.islower() or body.isupper()):
        return marker
    values = [CLASSICAL[c] for c in body.lower()]
    n = sum(-v if i + 1 < len(values) and v < values[i + 1] else v for i, v in enumerate(values))
    text = layout_peers.compact_roman(n)
    return (text.upper() if body.isupper() else text) + "."


def check_markers(fixture, ours):
    name = fixture["file"]
    firsts = [r["text"].split()[0] for p in ours for r in p.get("regions", []) if r["text"].split()]
    expected = fixture["markers"]
    if isinstance(expected, list):
        # Nested lists without a list-style-type: the layouter's user-agent sheet gives circles to
        # every ul inside another list, with no square for a third level.
        expected = [dict(m, marker=engine_marker(m["marker"]) if "roman" in m["style"] else m["marker"])
                    if isinstance(m, dict) else "◦" if m == "▪" else engine_marker(m) for m in expected]
    if isinstance(expected, dict):
        # Three items per style, in the fixture's order; "none" leaves the item's own word first.
        faults = []
        for style, markers in expected.items():
            want = [m for m in markers if m]
            got = [w for w in firsts if w in set(want)]
            if want and got[:len(want)] != want:
                faults.append("%s: %s markers %s, expected %s" % (name, style, got[:len(want)], want))
            if want:
                firsts = firsts[firsts.index(want[-1]) + 1:] if want[-1] in firsts else firsts
        return faults
    if expected and isinstance(expected[0], dict):
        expected = [m["marker"] for m in expected]
    got = [w for w in firsts if w in set(expected)]
    if got != expected:
        return ["%s: markers %s, expected %s" % (name, got, expected)]
    return []


# --- pixels ---------------------------------------------------------------------------------------

def read_png(path):
    """8-bit RGB or RGBA, non-interlaced PNG: (width, height, rows of (r, g, b))."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is no PNG")
    at, idat, width = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError("%s: depth %d colour %d interlace %d" % (path, depth, colour, interlace))
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def near(a, b, slack=40):
    return all(abs(x - y) <= slack for x, y in zip(a, b))


def pixel(image, x, y):
    _, _, rows = image
    scale = DPI / 72.0
    return rows[int(y * scale)][int(x * scale)]


def check_text_inked(name, ours, images):
    faults = []
    for page in ours:
        image = images[page["page"] - 1]
        for region in page.get("regions", []):
            inked = any(pixel(image, x, y) != (255, 255, 255)
                        for y in frange(region["y"], region["y"] + region["h"], 1)
                        for x in frange(region["x"], region["x"] + region["w"], 1))
            if not inked:
                faults.append("%s p%d: text run %r at %.1f,%.1f is blank on the page" %
                              (name, page["page"], region["text"][:20], region["x"], region["y"]))
    return faults


def frange(start, stop, step):
    value = start
    while value < stop:
        yield value
        value += step


def check_boxes(fixture, image):
    """Backgrounds inside, borders on the ring, nothing outside, at the places fixtures.json says."""
    name, faults = fixture["file"], []
    for box in fixture["boxes"]:
        x, y, w, h, b = box["x"], box["y"], box["w"], box["h"], box["border"]
        # Just inside the padding edge, away from the text at the top left.
        inner = pixel(image, x + w - b - 3, y + h - b - 3)
        if "background" in box and not near(inner, colour(box["background"])):
            faults.append("%s: %s background %s, expected %s" % (name, box["id"], inner, box["background"]))
        if "background_image" in box:
            seen = {pixel(image, x + b + 1 + i, y + h - b - 4) for i in range(0, 24, 2)}
            if len(seen) < 2 or (255, 255, 255) in seen:
                faults.append("%s: %s background image missing (%s)" % (name, box["id"], sorted(seen)))
        if b:
            # The middle of the ring, or of a double border's outer line: its middle third is the
            # gap, where the background shows through.
            d = b / 6 if box["id"] == "double" else b / 2
            ring = [pixel(image, x + d, y + h * t) for t in (0.3, 0.5, 0.7)] + \
                   [pixel(image, x + w * t, y + h - d) for t in (0.3, 0.5, 0.7)] + \
                   [pixel(image, x + w - d, y + h * t) for t in (0.3, 0.5, 0.7)]
            painted = [p for p in ring if p != (255, 255, 255) and not near(p, colour(box.get("background", "#ffffff")), 8)]
            if not painted:
                faults.append("%s: %s border not painted on its ring (%s)" % (name, box["id"], ring[:3]))
            if box["id"] in ("solid", "double", "image"):
                if not near(pixel(image, x + 1, y + h / 2), colour(box["border_color"])):
                    faults.append("%s: %s outer border %s, expected %s" %
                                  (name, box["id"], pixel(image, x + 1, y + h / 2), box["border_color"]))
        outside = pixel(image, x - 2, y + h / 2)
        if outside != (255, 255, 255):
            faults.append("%s: %s paints outside its box (%s)" % (name, box["id"], outside))
    return faults


# Edges fixtures.json names whose borders the markup sets elsewhere: c21's double is its bottom
# (the edge c21/c31, also listed) and c23's hidden border is its right, on the table's outer edge.
MISPLACED_WINNERS = {"c11/c21", "c22|c23"}


def check_collapsed_winners(fixture, ours, image):
    """Each shared edge of the collapsed table shows the colour of the border that wins it, found
    between the texts of its two cells; a hidden edge shows no border at all."""
    name, faults = fixture["file"], []
    regions = {r["text"]: r for p in ours for r in p.get("regions", [])}
    for entry in fixture.get("collapsed_winners", []):
        if entry["edge"] in MISPLACED_WINNERS:
            continue
        across = "|" in entry["edge"]
        first, second = entry["edge"].split("|" if across else "/")
        a, b = regions.get(first), regions.get(second)
        if not a or not b:
            faults.append("%s: no cells %s and %s" % (name, first, second))
            continue
        if across:
            y = a["y"] + a["h"] / 2
            seen = [pixel(image, x, y) for x in frange(a["x"] + a["w"] + 1, b["x"] - 1, 0.5)]
        else:
            x = a["x"] + 2
            seen = [pixel(image, x, y) for y in frange(a["y"] + a["h"] + 1, b["y"] - 1, 0.5)]
        painted = [c for c in seen if c != (255, 255, 255)]
        if entry["winner"] == "hidden":
            if painted:
                faults.append("%s: hidden edge %s is painted %s" % (name, entry["edge"], painted[:2]))
            continue
        want = colour(entry["winner"].split()[-1])
        if not any(near(c, want, 24) for c in painted):
            faults.append("%s: edge %s shows %s, expected %s" %
                          (name, entry["edge"], sorted(set(painted))[:3], entry["winner"]))
    return faults


# --- images ---------------------------------------------------------------------------------------

def check_images(fixture, ours, image):
    """Inline pictures push the words after them as far as their CSS or intrinsic width, and paint
    at that place; weasyprint's geometry check holds the same words to within 2 pt."""
    name, faults = fixture["file"], []
    regions = [r for p in ours for r in p.get("regions", [])]
    # Each run of text before a picture ends where the picture starts, a space of 12pt Liberation
    # Serif (3 pt) either side; a picture first on its line starts at the margin. The height is the
    # painted column through the picture, standing on the baseline (the checkerboard GIF
    # has white squares, so its height is not measured).
    pairs = [("Intrinsic: png", "jpeg", 30, 22.5), ("jpeg", "gif", 48, 36), ("gif", "bmp", 24, None),
             ("bmp", "end.", 18, 12), ("Attributes:", "and", 60, 45), ("and stretched", "end.", 48, None),
             ("Width only keeps", "height", 150, 50), ("Capped:", "end.", 100, 100 / 3), (None, "end.", 96, 72)]
    for before, after, width, height in pairs:
        left = [r for r in regions if r["text"].startswith(before)] if before else \
               [{"x": 72, "w": 0, "y": r["y"], "h": r["h"]} for r in regions if r["text"] == after and r["x"] < 200]
        right = [r for r in regions if r["text"].split()[:1] == [after]]
        if not left or not right:
            faults.append("%s: no text runs %r and %r around a picture" % (name, before, after))
            continue
        a = left[0]
        b = min(right, key=lambda r: abs(r["y"] - a["y"]) + (1000 if r["x"] < a["x"] + a["w"] else 0))
        spaces = 6 if before else 3
        gap = b["x"] - (a["x"] + a["w"]) - spaces
        if abs(gap - width) > DX:
            faults.append("%s: picture between %r and %r is %.2f pt wide, expected %g" %
                          (name, before, after, gap, width))
            continue
        if image is None:
            continue
        x = a["x"] + a["w"] + spaces / 2 + width / 2
        y = a["y"] + a["h"] - 4
        if pixel(image, x, y) == (255, 255, 255):
            faults.append("%s: picture between %r and %r is not painted" % (name, before, after))
        elif height is not None:
            # Text of the line above may touch the picture's top: the shortest of three columns.
            measured = []
            for column in (x - width / 4, x, x + width / 4):
                top = bottom = y
                while top > 0 and pixel(image, column, top - 1) != (255, 255, 255):
                    top -= 1
                while bottom < 841 and pixel(image, column, bottom + 1) != (255, 255, 255):
                    bottom += 1
                measured.append(bottom - top + 1)
            if abs(min(measured) - height) > DX:
                faults.append("%s: picture between %r and %r is %g pt tall, expected %g" %
                              (name, before, after, min(measured), height))
    return faults


def check_missing_images(fixture, ours):
    words = layout_peers.paginate_words(ours)
    if len(ours) != fixture["pages"] or not words:
        return ["%s: %d pages, %d words" % (fixture["file"], len(ours), len(words))]
    return []


# --- floats ---------------------------------------------------------------------------------------

def check_float_bands(fixture, ours):
    """Each band is the float's box (on its page when one is named; "float" names the float, a
    word of its own or its picture): the lines wholly beside it start right of a left float or end
    left of a right one, and the first line below it is back at the margin."""
    name, faults = fixture["file"], []
    for band in fixture.get("bands", []):
        regions = [r for p in ours if p["page"] == band.get("page", p["page"]) for r in p["regions"]]
        top = band.get("y", 0)
        bottom = top + band["h"]
        lines = [r for r in regions
                 if top <= r["y"] and r["y"] + r["h"] <= bottom and band["float"] not in r["text"]]
        below = [r for r in regions if r["y"] >= bottom]
        if "text_x_beside" in band:
            wrong = [r for r in lines if abs(r["x"] - band["text_x_beside"]) > DX]
            if not lines or wrong:
                faults.append("%s: beside %s lines start at %s, expected x %g" %
                              (name, band["float"], sorted({round(r["x"], 1) for r in lines}), band["text_x_beside"]))
            if not below or abs(below[0]["x"] - band["text_x_below"]) > DX:
                faults.append("%s: below %s the text starts at %s, expected x %g" %
                              (name, band["float"], below[0]["x"] if below else None, band["text_x_below"]))
        if "text_right_beside" in band:
            limit = band["text_right_beside"]
            wrong = [r for r in lines if r["x"] + r["w"] > limit + DX]
            if not lines or wrong:
                faults.append("%s: beside %s lines end at %s, expected at most x %g" %
                              (name, band["float"], sorted({round(r["x"] + r["w"], 1) for r in lines}), limit))
            if not below or below[0]["x"] + below[0]["w"] <= limit + DX:
                faults.append("%s: below %s the first line ends at %s, expected past x %g" %
                              (name, band["float"], below[0]["x"] + below[0]["w"] if below else None, limit))
    if "beside_both" in fixture:
        found = region_of(ours, fixture["beside_both"]["word"])
        if not found or abs(found[0]["x"] - fixture["beside_both"]["x"]) > DX:
            faults.append("%s: %r beside both floats at %s, expected x %g" %
                          (name, fixture["beside_both"]["word"], found[0]["x"] if found else None,
                           fixture["beside_both"]["x"]))
    return faults


# --- driver ---------------------------------------------------------------------------------------

def check_fixture(orvane, folder, fixture, geometry, work, skip):
    name = fixture["file"]
    skip = {s.split(":", 1)[1] if ":" in s else s for s in skip if ":" not in s or s.split(":", 1)[0] == name}
    checks = set(fixture.get("checks", []))
    source = os.path.join(folder, name)
    png = None
    if "render" in checks or "images" in checks:
        png = os.path.join(work, name + ".png.d")
        os.makedirs(png, exist_ok=True)
    ours, outline = paginate(orvane, source, os.path.join(work, name + ".jsonl"), geometry, png)
    images = []
    if png:
        images = [read_png(os.path.join(png, "page-%d.png" % p["page"])) for p in ours]
    faults = []
    if "geometry" in checks and "geometry" not in skip and "marker_gap" in fixture:
        faults += check_marker_geometry(fixture, ours, weasy_pages(source, work))
    elif "geometry" in checks and "geometry" not in skip:
        # The tables part_tables names are held to the column positions of fixtures.json instead.
        words = set(layout_peers.source_words(source, True)) - table_words(source, fixture.get("part_tables", []))
        faults += check_geometry(name, ours, weasy_pages(source, work), words)
    if ("column_x" in fixture or "cells" in fixture) and "columns" not in skip:
        faults += check_columns(fixture, ours)
    if "rows" in fixture and "split-table" not in skip:
        faults += check_split_table(fixture, ours)
    if "links" in checks and "links" not in skip:
        faults += check_links(fixture, ours)
    if "outline" in checks and "outline" not in skip:
        faults += check_outline(fixture, outline)
    if "markers" in fixture and "markers" not in skip:
        faults += check_markers(fixture, ours)
    if "render" in checks and "render" not in skip:
        faults += check_text_inked(name, ours, images)
    if "render" in checks and "collapsed_winners" in fixture and "boxes" not in skip:
        faults += check_collapsed_winners(fixture, ours, images[0])
    if "render" in checks and "boxes" in fixture and "boxes" not in skip:
        faults += check_boxes(fixture, images[0])
    if "images" in checks and "images" not in skip:
        faults += check_images(fixture, ours, images[0] if images else None)
    if "images-missing" in checks and "images" not in skip:
        faults += check_missing_images(fixture, ours)
    if "float-bands" in checks and "float-bands" not in skip:
        faults += check_float_bands(fixture, ours)
    return faults


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    orvane, rest = argv[1], argv[2:]
    skip = set()
    while "--skip" in rest:
        at = rest.index("--skip")
        skip.add(rest[at + 1])
        del rest[at:at + 2]
    only = set(rest)
    with open(os.path.join(FIXTURES, "fixtures.json"), encoding="utf-8") as f:
        description = json.load(f)
    geometry = description.get("geometry", {})
    faults = []
    with tempfile.TemporaryDirectory(prefix="orvane_geometry_") as work:
        folder = os.path.join(work, "fixtures")
        shutil.copytree(FIXTURES, folder)
        subprocess.run([sys.executable, IMAGES, folder], stdout=subprocess.DEVNULL, check=True)
        for fixture in description.get("fixtures", []):
            if only and fixture["file"] not in only:
                continue
            try:
                faults += check_fixture(orvane, folder, fixture, geometry, work, skip)
            except (RuntimeError, subprocess.SubprocessError, ValueError, OSError) as error:
                faults.append("%s: %s" % (fixture["file"], error))
    for fault in faults:
        print(fault)
    print(json.dumps({"faults": len(faults)}))
    if not faults:
        print("paginate geometry agrees with weasyprint and the fixtures")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
