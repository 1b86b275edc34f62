#!/usr/bin/env python3
"""`orvane text` against the text tools of poppler and mutool, per document:

  flags 0x1000500 against `pdftotext -raw`, flags 0x1003500 against `mutool draw -F txt`: with
    whitespace collapsed, at least 99% of the peer's words are found in ours and the word-sequence
    similarity is at least 0.97;
  `--quads`: at least 99% of our character centres lie inside a `mutool draw -F stext` char quad of
    the same character, or inside a `pdftotext -bbox` word box holding it.

usage: orvane_text_vs_peers.py ORVANE FILE... (a FILE may carry ":text" or ":quads" to run one half)
"""

import collections
import difflib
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
    """Per page: character -> list of quads (8 numbers)."""
    root = ET.fromstring(run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", path]))
    pages = []
    for page in root.iter("page"):
        chars = collections.defaultdict(list)
        for ch in page.iter("char"):
            quad = [float(v) for v in ch.get("quad").split()]
            chars[ch.get("c")].append(quad)
        pages.append(chars)
    return pages


def bbox_words(path):
    """Per page: list of (word, xMin, yMin, xMax, yMax)."""
    html = run(["pdftotext", "-bbox", path, "-"]).decode("utf-8", errors="replace")
    pages = []
    for block in re.split(r"<page ", html)[1:]:
        entries = []
        for m in re.finditer(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*?)</word>',
                             block):
            entries.append((m.group(5), float(m.group(1)), float(m.group(2)), float(m.group(3)), float(m.group(4))))
        pages.append(entries)
    return pages


def compare_quads(orvane, path):
    stext = stext_chars(path)
    boxes = bbox_words(path)
    total = hit = 0
    misses = []
    for line in run([orvane, "text", path, "--quads"]).decode().splitlines():
        page = json.loads(line)
        index = page["page"] - 1
        chars = stext[index] if index < len(stext) else {}
        words_here = boxes[index] if index < len(boxes) else []
        text = page["text"]
        for i, c in enumerate(text):
            if c.isspace():
                continue
            q = page["quads"][i]
            x = (q[0] + q[2] + q[4] + q[6]) / 4
            y = (q[1] + q[3] + q[5] + q[7]) / 4
            total += 1
            folded = FOLD.get(c, c)
            candidates = chars.get(c, []) + (chars.get(folded, []) if folded != c else [])
            # A ligature expanded by us is one glyph for the peer.
            for lig, letters in FOLD.items():
                if c in letters and len(letters) > 1:
                    candidates = candidates + chars.get(lig, [])
            if any(inside(quad, x, y) for quad in candidates) or any(
                    c in w and x0 - TOLERANCE <= x <= x1 + TOLERANCE and y0 - TOLERANCE <= y <= y1 + TOLERANCE
                    for w, x0, y0, x1, y1 in words_here):
                hit += 1
            elif len(misses) < 5:
                misses.append("page %d char %r at (%.2f, %.2f)" % (page["page"], c, x, y))
    if total == 0:
        return True, "quads: no characters"
    ratio = hit / total
    return ratio >= CENTRES_INSIDE, "quads: %d characters, %.4f inside%s" % (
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
            ours = run([orvane, "text", path, "--flags", "1003500"]).decode("utf-8")
            theirs = run(["mutool", "draw", "-q", "-F", "txt", "-o", "-", path]).decode("utf-8", errors="replace")
            checks.append(compare_words("mutool txt", ours, theirs))
        if part in ("", "quads"):
            checks.append(compare_quads(orvane, path))
        for ok, message in checks:
            print("%s %s: %s" % ("ok  " if ok else "FAIL", path, message))
            failed = failed or not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
