#!/usr/bin/env python3
"""The other side of the page-layout checks: word sequences of HTML sources, weasyprint's word
positions, page counts, and readers for the JSON lines `orvane paginate` prints.

Commands (every one prints JSON on stdout; a failed comparison exits 1, a bad call 2):

  words FILE.html [--markers] [--w3m]
      The source's word sequence: html.parser text outside head, style and script, words split at
      white space and at block boundaries, text runs across inline tags joined (un<b>break</b>able
      is one word). List markers are not in the source: --markers puts each item's marker word
      ("3.", "iv.", "•") before it, worked out from ol start, li value, the type attribute and an
      inline list-style-type. --w3m takes the words of `w3m -dump -T text/html` instead, which
      lays tables out row by row.
  weasy FILE.html OUT.pdf [--columns N]
      Runs weasyprint (with a user sheet setting N columns when asked), then prints the pages of
      `pdftotext -bbox-layout OUT.pdf` (see bbox_pages).
  bbox PDF
      The same reading of an existing PDF.
  pages PDF
      {"pages": n} from pdfinfo.
  marker STYLE VALUE
      The marker text of one counter value in a list-style-type.
  paginate-json FILE.jsonl
      A summary of `orvane paginate` output: page count, sizes, word counts, outline.
  compare-words FILE.html OURS.jsonl [--markers] [--w3m]
      The page texts of OURS joined against the source's words; the first difference if any.
  compare-geometry OURS.jsonl WEASY.json [--dx 2] [--dy LINE_HEIGHT]
      For every block weasyprint starts, the nearest of our regions on the same page whose text
      starts with the block's first word must lie within dx in x and dy in y of it (weasyprint's
      y is the top of the word's glyph box, ours may be the line's top: dy is a line height).

Pages of a PDF as bbox_pages reads them (points, origin at the top left, y down):

  {"page": 1, "width": W, "height": H,
   "blocks": [{"first": "word", "x": xMin, "y": yMin, "text": "the block's words"}],
   "words": [{"text": "word", "x": xMin, "y": yMin, "w": width, "h": height}]}

The JSON lines `orvane paginate FILE` prints, one per page first, then one per outline entry:

  {"page": i, "width": W, "height": H, "words": n, "text": "...",
   "regions": [{"x": .., "y": .., "w": .., "h": .., "text": ".."}],
   "links": [{"rect": [x, y, w, h], "page": p} | {"rect": [x, y, w, h], "uri": "..."}],
   "anchors": [{"name": "..", "x": .., "y": ..}]}
  {"outline": {"level": l, "title": "..", "page": p}}

Pages count from 1 and coordinates are points from the page's top left, as in the PDF reading
above, so the two compare directly. A region is a run of text on one line of one box.
"""

import html.parser
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

SKIPPED = {"head", "style", "script", "title", "template"}
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
        "source", "track", "wbr"}
# Elements whose boundaries end a word even with no white space between them.
BREAKING = {"address", "article", "aside", "blockquote", "body", "br", "caption", "dd", "div",
            "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3",
            "h4", "h5", "h6", "header", "hr", "html", "img", "li", "main", "nav", "ol", "p", "pre",
            "section", "table", "tbody", "td", "tfoot", "th", "thead", "tr", "ul"}
LISTS = {"ol", "ul", "menu", "dir"}
TYPE_ATTRIBUTE = {"1": "decimal", "a": "lower-alpha", "A": "upper-alpha", "i": "lower-roman",
                  "I": "upper-roman"}
BULLETS = {"disc": "•", "circle": "◦", "square": "▪"}
GREEK = "αβγδεζηθικλμνξοπρστυφχψω"
# Roman counters in the engine's compact subtractive form: a smaller numeral goes before a larger
# one wherever that is shorter, so 49 is "il", 99 "ic" and 1999 "mim".
COMPACT_ROMAN = [(999, "im"), (995, "vm"), (990, "xm"), (900, "cm"), (500, "d"), (499, "id"),
                 (495, "vd"), (490, "xd"), (400, "cd"), (100, "c"), (99, "ic"), (95, "vc"), (90, "xc"),
                 (50, "l"), (49, "il"), (45, "vl"), (40, "xl"), (10, "x"), (9, "ix"), (5, "v"), (4, "iv"),
                 (1, "i")]


def compact_roman(n):
    """The lower-case compact Roman numeral of a positive n."""
    text = "m" * (n // 1000)
    n %= 1000
    for amount, letters in COMPACT_ROMAN:
        # Only the letters that may repeat (m, c, x, i) stand more than once.
        while n >= amount:
            text += letters
            n -= amount
    return text


def _alphabetic(value, letters):
    text = ""
    while value > 0:
        value -= 1
        text = letters[value % len(letters)] + text
        value //= len(letters)
    return text


def counter_text(value, style):
    """The counter representation without suffix; styles out of their range fall back to decimal."""
    if style == "decimal-leading-zero":
        # A zero goes before the digits of any value below ten in magnitude: -5 is "-05".
        digits = str(abs(value)).rjust(2, "0")
        return "-" + digits if value < 0 else digits
    if style in ("lower-roman", "upper-roman") and 1 <= value <= 3999:
        text = compact_roman(value)
        return text if style == "lower-roman" else text.upper()
    if style in ("lower-alpha", "lower-latin") and value >= 1:
        return _alphabetic(value, "abcdefghijklmnopqrstuvwxyz")
    if style in ("upper-alpha", "upper-latin") and value >= 1:
        return _alphabetic(value, "ABCDEFGHIJKLMNOPQRSTUVWXYZ")
    if style == "lower-greek" and value >= 1:
        return _alphabetic(value, GREEK)
    return str(value)


def marker(value, style):
    """The marker word of a list item: a bullet, the counter and its full stop, or nothing."""
    if style == "none":
        return ""
    if style in BULLETS:
        return BULLETS[style]
    return counter_text(value, style) + "."


def _inline_list_style(attrs):
    match = re.search(r"list-style-type\s*:\s*([a-z-]+)", attrs.get("style") or "")
    return match.group(1) if match else None


class _WordReader(html.parser.HTMLParser):
    def __init__(self, markers):
        super().__init__(convert_charrefs=True)
        self.markers = markers
        self.words = []
        self.current = ""
        self.skip = 0
        self.stack = []  # open elements, for skipped content and implied ends
        self.lists = []  # per open list: [style, next counter value]

    def _flush(self):
        if self.current:
            self.words.append(self.current)
            self.current = ""

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag in SKIPPED:
            self.skip += 1
        if tag in BREAKING:
            self._flush()
        if tag in LISTS:
            style = _inline_list_style(attrs)
            if style is None and attrs.get("type") in TYPE_ATTRIBUTE:
                style = TYPE_ATTRIBUTE[attrs["type"]]
            if style is None:
                if tag == "ol":
                    style = "decimal"
                else:
                    # As the layouter's user-agent sheet has it: circles for every ul inside
                    # another list, with no square for a third level.
                    style = "disc" if not self.lists else "circle"
            start = attrs.get("start")
            self.lists.append([style, int(start) if tag == "ol" and start not in (None, "") else 1])
        elif tag == "li" and self.lists:
            entry = self.lists[-1]
            if attrs.get("value") not in (None, ""):
                entry[1] = int(attrs["value"])
            style = _inline_list_style(attrs) or TYPE_ATTRIBUTE.get(attrs.get("type") or "") or entry[0]
            if self.markers and not self.skip:
                text = marker(entry[1], style)
                if text:
                    self.words.append(text)
            entry[1] += 1
        if tag not in VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.handle_endtag(tag)

    def handle_endtag(self, tag):
        if tag not in self.stack:
            return
        while self.stack:
            top = self.stack.pop()
            if top in SKIPPED:
                self.skip -= 1
            if top in BREAKING:
                self._flush()
            if top in LISTS:
                self.lists.pop()
            if top == tag:
                break

    def handle_data(self, data):
        if self.skip:
            return
        parts = re.split(r"[ \t\n\r\f]+", data)
        for i, part in enumerate(parts):
            if i:
                self._flush()
            self.current += part

    def close(self):
        super().close()
        self._flush()


def source_words(path, markers=False):
    reader = _WordReader(markers)
    with open(path, encoding="utf-8") as f:
        reader.feed(f.read())
    reader.close()
    return reader.words


BOX_DRAWING = re.compile(r"^[\u2500-\u257f|+\-=_]+$")


def w3m_words(path):
    out = subprocess.run(["w3m", "-dump", "-T", "text/html", "-cols", "2000", "-O", "UTF-8", path],
                         check=True, capture_output=True).stdout.decode("utf-8")
    return [w for w in out.split() if not BOX_DRAWING.match(w)]


def page_count(pdf):
    out = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", out, re.M).group(1))


def bbox_pages(pdf):
    """pdftotext -bbox-layout read into pages of blocks and words (see the module's text)."""
    with tempfile.NamedTemporaryFile(suffix=".html") as out:
        subprocess.run(["pdftotext", "-bbox-layout", pdf, out.name], check=True)
        tree = ElementTree.parse(out.name)
    pages = []
    for index, page in enumerate(tree.iter("{http://www.w3.org/1999/xhtml}page"), 1):
        blocks, words = [], []
        for block in page.iter("{http://www.w3.org/1999/xhtml}block"):
            texts = [w.text or "" for w in block.iter("{http://www.w3.org/1999/xhtml}word")]
            if texts:
                blocks.append({"first": texts[0], "x": float(block.get("xMin")), "y": float(block.get("yMin")),
                               "text": " ".join(texts)})
        for word in page.iter("{http://www.w3.org/1999/xhtml}word"):
            x, y = float(word.get("xMin")), float(word.get("yMin"))
            words.append({"text": word.text or "", "x": x, "y": y, "w": float(word.get("xMax")) - x,
                          "h": float(word.get("yMax")) - y})
        pages.append({"page": index, "width": float(page.get("width")), "height": float(page.get("height")),
                      "blocks": blocks, "words": words})
    return pages


def weasy(path, pdf, columns=None):
    # Presentational hints: width and height, start, value and type attributes count.
    command = ["weasyprint", "-q", "--presentational-hints"]
    sheet = None
    if columns:
        sheet = tempfile.NamedTemporaryFile("w", suffix=".css", delete=False)
        sheet.write("body { column-count: %d; column-gap: 18pt }\n" % columns)
        sheet.close()
        command += ["-s", sheet.name]
    try:
        subprocess.run(command + [path, pdf], check=True, cwd=os.path.dirname(os.path.abspath(path)))
    finally:
        if sheet:
            os.unlink(sheet.name)
    return bbox_pages(pdf)


def parse_paginate(lines):
    """Splits `orvane paginate` output into its page lines and outline entries."""
    pages, outline = [], []
    for line in lines:
        line = line.strip()
        if not line:
            continue
        record = json.loads(line)
        if "outline" in record:
            outline.append(record["outline"])
        elif "page" in record:
            pages.append(record)
        else:
            raise ValueError("neither a page nor an outline line: " + line[:80])
    return pages, outline


def read_paginate(path):
    with open(path, encoding="utf-8") as f:
        return parse_paginate(f)


def paginate_words(pages):
    """The page texts joined, as one word sequence."""
    return [w for page in pages for w in page.get("text", "").split()]


def first_difference(expected, actual):
    """None when equal, else where the two sequences part, with a few words of context."""
    for i, (a, b) in enumerate(zip(expected, actual)):
        if a != b:
            return {"index": i, "expected": expected[max(0, i - 3):i + 4], "actual": actual[max(0, i - 3):i + 4]}
    if len(expected) != len(actual):
        i = min(len(expected), len(actual))
        return {"index": i, "expected": expected[i:i + 4], "actual": actual[i:i + 4],
                "lengths": [len(expected), len(actual)]}
    return None


def compare_geometry(ours, theirs, dx=2.0, dy=15.0):
    """Each of weasyprint's blocks against the nearest of our regions on its page starting with the
    same word: returns the blocks with no such region or one too far away."""
    faults = []
    by_page = {p["page"]: p for p in ours}
    for page in theirs:
        regions = by_page.get(page["page"], {}).get("regions", [])
        for block in page["blocks"]:
            candidates = [r for r in regions if r.get("text", "").split()[:1] == [block["first"]]]
            if not candidates:
                faults.append({"page": page["page"], "block": block, "fault": "no region starts with it"})
                continue
            best = min(candidates, key=lambda r: abs(r["x"] - block["x"]) + abs(r["y"] - block["y"]))
            if abs(best["x"] - block["x"]) > dx or abs(best["y"] - block["y"]) > dy:
                faults.append({"page": page["page"], "block": block, "region": best, "fault": "too far"})
    return faults


def _option(args, name, default=None, cast=str):
    if name in args:
        i = args.index(name)
        value = cast(args[i + 1])
        del args[i:i + 2]
        return value
    return default


def _flag(args, name):
    if name in args:
        args.remove(name)
        return True
    return False


def main(argv):
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    command, args = argv[0], list(argv[1:])
    if command == "words":
        markers, use_w3m = _flag(args, "--markers"), _flag(args, "--w3m")
        words = w3m_words(args[0]) if use_w3m else source_words(args[0], markers)
        print(json.dumps(words, ensure_ascii=False))
    elif command == "weasy":
        columns = _option(args, "--columns", None, int)
        print(json.dumps(weasy(args[0], args[1], columns), ensure_ascii=False))
    elif command == "bbox":
        print(json.dumps(bbox_pages(args[0]), ensure_ascii=False))
    elif command == "pages":
        print(json.dumps({"pages": page_count(args[0])}))
    elif command == "marker":
        print(json.dumps(marker(int(args[1]), args[0]), ensure_ascii=False))
    elif command == "paginate-json":
        pages, outline = read_paginate(args[0])
        print(json.dumps({"pages": len(pages),
                          "sizes": [[p.get("width"), p.get("height")] for p in pages],
                          "words": [p.get("words") for p in pages], "outline": outline},
                         ensure_ascii=False))
    elif command == "compare-words":
        markers, use_w3m = _flag(args, "--markers"), _flag(args, "--w3m")
        expected = w3m_words(args[0]) if use_w3m else source_words(args[0], markers)
        pages, _ = read_paginate(args[1])
        difference = first_difference(expected, paginate_words(pages))
        print(json.dumps({"equal": difference is None, "difference": difference}, ensure_ascii=False))
        return 0 if difference is None else 1
    elif command == "compare-geometry":
        dx = _option(args, "--dx", 2.0, float)
        dy = _option(args, "--dy", 15.0, float)
        pages, _ = read_paginate(args[0])
        with open(args[1], encoding="utf-8") as f:
            theirs = json.load(f)
        faults = compare_geometry(pages, theirs, dx, dy)
        print(json.dumps({"faults": faults}, ensure_ascii=False))
        return 0 if not faults else 1
    else:
        print("unknown command " + command, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
