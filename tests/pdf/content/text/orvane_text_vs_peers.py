#!/usr/bin/env python3
"""`orvane text` against the text tools of poppler and mutool, per document:

  flags 0x1000500 against `pdftotext -raw`, flags 0x1003500 against `mutool draw -F txt`: with
    whitespace collapsed, at least 99% of the peer's words are found in ours and the word-sequence
    similarity is at least 0.97;
  `--quads`: our characters are paired with the peer's by their place in the text (see `align`),
    and at least 99% of our character centres lie inside the `mutool draw -F stext` quad of the
    character they are paired with, or inside the `pdftotext -bbox` box of the word holding it.

usage: orvane_text_vs_peers.py ORVANE FILE... (a FILE may carry ":text" or ":quads" to run one half,
or ":mutool" to leave pdftotext's text out: it reads vertical text a character at a time and gives
Type 3 glyphs no text from their names; ":misplaced" checks the quad check itself: with the quads
of each letter handed to its other occurrences, it must fail)
"""

import collections
import difflib
import html
import json
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

WORDS_FOUND = 0.99
SIMILARITY = 0.97
CENTRES_INSIDE = 0.99
# Positions of the peers are printed to a few decimals; a centre on an edge counts as inside.
TOLERANCE = 0.05
# The shortest run of letters paired with the peer's outside the order of the text.
MIN_RUN = 3


def run(argv):
    result = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (argv[0], result.stderr.decode(errors="replace")[:400]))
    return result.stdout


# Ligatures and typographic forms written out, so that both sides spell words alike.
FOLD = {"\ufb00": "ff", "\ufb01": "fi", "\ufb02": "fl", "\ufb03": "ffi", "\ufb04": "ffl", "\ufb05": "st",
        "\ufb06": "st", "\u2019": "'", "\u2018": "'", "\u201c": '"', "\u201d": '"', "\u2010": "-", "\u2011": "-",
        "\u2013": "-", "\u2014": "-", "\u2212": "-", "\u00a0": " ", "\u00ad": ""}


def words(text):
    text = "".join(FOLD.get(c, c) for c in text)
    return [w for w in re.split(r"\s+", text) if w]


def compare_words(name, ours, theirs):
    mine = words(ours)
    peer = words(theirs)
    if not peer:
        return True, "%s: the peer found no words" % name
    counts = collections.Counter(mine)
    found = 0
    for w in peer:
        if counts[w] > 0:
            counts[w] -= 1
            found += 1
    ratio = found / len(peer)
    matcher = difflib.SequenceMatcher(None, mine, peer, autojunk=False)
    similarity = matcher.ratio()
    ok = ratio >= WORDS_FOUND and similarity >= SIMILARITY
    return ok, "%s: %d peer words, %.4f found, similarity %.4f" % (name, len(peer), ratio, similarity)


def inside(quad, x, y):
    # Convex quadrilateral in perimeter order p0, p1, p3, p2, either orientation.
    pts = [(quad[0], quad[1]), (quad[2], quad[3]), (quad[6], quad[7]), (quad[4], quad[5])]
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    if x < min(xs) - TOLERANCE or x > max(xs) + TOLERANCE or y < min(ys) - TOLERANCE or y > max(ys) + TOLERANCE:
        return False
    sign = 0
    for i in range(4):
        ax, ay = pts[i]
        bx, by = pts[(i + 1) % 4]
        length = ((bx - ax) ** 2 + (by - ay) ** 2) ** 0.5
        if length < 1e-9:
            continue
        cross = ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / length
        if abs(cross) <= TOLERANCE:
            continue
        s = 1 if cross > 0 else -1
        if sign == 0:
            sign = s
        elif s != sign:
            return False
    return True


def stext_chars(path):
    """Per page: the peer's characters in its order, as (character, quad of 8 numbers)."""
    root = ET.fromstring(run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", path]))
    pages = []
    for page in root.iter("page"):
        pages.append([(ch.get("c"), [float(v) for v in ch.get("quad").split()]) for ch in page.iter("char")])
    return pages


def bbox_chars(path):
    """Per page: the characters of `pdftotext -bbox`'s words in its order, each with its word's box."""
    document = run(["pdftotext", "-bbox", path, "-"]).decode("utf-8", errors="replace")
    pages = []
    for block in re.split(r"<page ", document)[1:]:
        entries = []
        for m in re.finditer(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*?)</word>',
                             block):
            x0, y0, x1, y1 = (float(m.group(i)) for i in range(1, 5))
            for c in html.unescape(m.group(5)):
                entries.append((c, [x0, y0, x1, y0, x0, y1, x1, y1]))
        pages.append(entries)
    return pages


def folded(chars):
    """Characters without white space, ligatures and typographic forms written out; each letter
    keeps the index of the character it came from."""
    letters = []
    for index, c in enumerate(chars):
        for letter in FOLD.get(c, c):
            if not letter.isspace():
                letters.append((letter, index))
    return letters


def align(ours, theirs):
    """Pairs (i, j) of our letters with the peer's by their place in the text.

    Runs common to both are taken longest first, each read forwards or backwards (right-to-left
    text may come in visual or in logical order, and blocks and columns in another order); what
    is left is aligned in order, so that a letter is only ever paired with the one at its own
    place in the peer's text, never with the same letter elsewhere on the page."""
    a = list(ours)
    b = list(theirs)
    pairs = []
    while True:
        best = None
        for backwards in (False, True):
            seq = a[::-1] if backwards else a
            m = difflib.SequenceMatcher(None, seq, b, autojunk=False).find_longest_match(0, len(seq), 0, len(b))
            if m.size >= MIN_RUN and (best is None or m.size > best[2]):
                best = (m.a, m.b, m.size, backwards)
        if best is None:
            break
        start, j, size, backwards = best
        for k in range(size):
            i = len(a) - 1 - (start + k) if backwards else start + k
            pairs.append((i, j + k))
            a[i] = ("ours", i)  # matched: never equal to anything again
            b[j + k] = ("theirs", j + k)
    left_a = [i for i, c in enumerate(a) if isinstance(c, str)]
    left_b = [j for j, c in enumerate(b) if isinstance(c, str)]
    matcher = difflib.SequenceMatcher(None, [a[i] for i in left_a], [b[j] for j in left_b], autojunk=False)
    for block in matcher.get_matching_blocks():
        for k in range(block.size):
            pairs.append((left_a[block.a + k], left_b[block.b + k]))
    return dict(pairs)


def misplace(text, quads):
    """Our quads with those of each letter's occurrences handed out in reverse order: a fault the
    check must catch, every centre still lying in a quad of its own letter."""
    places = collections.defaultdict(list)
    for i, c in enumerate(text):
        if not c.isspace():
            places[c].append(i)
    quads = list(quads)
    for indices in places.values():
        moved = [quads[i] for i in reversed(indices)]
        for i, quad in zip(indices, moved):
            quads[i] = quad
    return quads


def compare_quads(orvane, path, misplaced=False):
    peers = [stext_chars(path), bbox_chars(path)]
    total = hit = 0
    misses = []
    for line in run([orvane, "text", path, "--quads"]).decode().splitlines():
        page = json.loads(line)
        index = page["page"] - 1
        text = page["text"]
        quads = misplace(text, page["quads"]) if misplaced else page["quads"]
        ours = folded(text)
        matched = []
        for peer in peers:
            chars = peer[index] if index < len(peer) else []
            theirs = folded([c for c, _ in chars])
            pairs = align([c for c, _ in ours], [c for c, _ in theirs])
            matched.append({i: chars[theirs[j][1]][1] for i, j in pairs.items()})
        for i, (c, source) in enumerate(ours):
            q = quads[source]
            x = (q[0] + q[2] + q[4] + q[6]) / 4
            y = (q[1] + q[3] + q[5] + q[7]) / 4
            total += 1
            if any(i in quads_of and inside(quads_of[i], x, y) for quads_of in matched):
                hit += 1
            elif len(misses) < 5:
                misses.append("page %d char %r at (%.2f, %.2f)" % (page["page"], c, x, y))
    if total == 0:
        return True, "quads: no characters"
    ratio = hit / total
    return ratio >= CENTRES_INSIDE, "quads: %d characters, %.4f inside the peer's at their place%s" % (
        total, ratio, "" if ratio >= CENTRES_INSIDE else "; e.g. " + "; ".join(misses))


def main():
    orvane = sys.argv[1]
    failed = False
    for argument in sys.argv[2:]:
        path, _, part = argument.partition(":")
        checks = []
        if part in ("", "text"):
            ours = run([orvane, "text", path, "--flags", "1000500"]).decode("utf-8")
            theirs = run(["pdftotext", "-raw", "-enc", "UTF-8", path, "-"]).decode("utf-8", errors="replace")
            checks.append(compare_words("pdftotext -raw", ours, theirs))
        if part in ("", "text", "mutool"):
            ours = run([orvane, "text", path, "--flags", "1003500"]).decode("utf-8")
            theirs = run(["mutool", "draw", "-q", "-F", "txt", "-o", "-", path]).decode("utf-8", errors="replace")
            checks.append(compare_words("mutool txt", ours, theirs))
        if part in ("", "quads", "mutool"):
            checks.append(compare_quads(orvane, path))
        if part == "misplaced":
            caught, message = compare_quads(orvane, path, misplaced=True)
            checks.append((not caught, "misplaced " + message))
        for ok, message in checks:
            print("%s %s: %s" % ("ok  " if ok else "FAIL", path, message))
            failed = failed or not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
