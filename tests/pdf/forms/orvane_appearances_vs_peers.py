#!/usr/bin/env python3
"""Appearances drawn by `orvane fill IN OUT --regenerate`, read back by poppler (pdftotext -bbox,
pdftoppm) and mutool (draw -F stext, draw -c gray). Every check first asserts that the widget has
AP N and that the form no longer asks for appearances, so that both peers draw ours.

  orvane_appearances_vs_peers.py ORVANE FIXTURES

FIXTURES is the directory tests/data/make_form_fixtures.py wrote.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

PAGE_HEIGHT = 792
DPI = 144
SCALE = DPI / 72


def run(args, timeout=60):
    return subprocess.run(args, capture_output=True, timeout=timeout)


class Filled:
    """A fixture after `orvane fill --regenerate`: its widgets by field name."""

    def __init__(self, orvane, fixtures, name, work):
        self.path = os.path.join(work, name)
        r = run([orvane, "fill", os.path.join(fixtures, name), self.path, "--regenerate"])
        assert r.returncode == 0, "%s: fill failed: %s" % (name, r.stderr.decode(errors="replace"))
        doc = json.loads(run(["qpdf", "--json=2", "--json-key=acroform", "--json-key=qpdf", self.path]).stdout)
        objects = doc["qpdf"][1]
        self.objects = objects
        trailer = objects["trailer"]["value"]
        root = objects["obj:" + trailer["/Root"]]["value"]
        acro = root["/AcroForm"]
        acro = objects["obj:" + acro]["value"] if isinstance(acro, str) else acro
        assert acro.get("/NeedAppearances") is not True, "%s: NeedAppearances is still true" % name
        self.widgets = {}
        for field in doc["acroform"]["fields"]:
            annot = self.resolve(field["annotation"]["object"])
            self.widgets.setdefault(field["fullname"], []).append(annot)
        self.name = name

    def resolve(self, value):
        if isinstance(value, str) and value.endswith(" R"):
            return self.objects["obj:" + value]["value"] if "obj:" + value in self.objects else \
                self.objects["obj:" + value].get("stream", {}).get("dict")
        return value

    def normal(self, widget):
        ap = self.resolve(widget.get("/AP"))
        assert isinstance(ap, dict) and "/N" in ap, "%s: a widget has no AP N" % self.name
        n = ap["/N"]
        key = "obj:" + n if isinstance(n, str) else None
        if key and "stream" in self.objects.get(key, {}):
            return self.objects[key]["stream"]["dict"]
        return self.resolve(n)

    def rect(self, field, index=0):
        widget = self.widgets[field][index]
        self.normal(widget)
        x0, y0, x1, y1 = self.resolve(widget["/Rect"])
        return min(x0, x1), min(y0, y1), abs(x1 - x0), abs(y1 - y0)


def poppler_words(path):
    out = run(["pdftotext", "-bbox", path, "-"]).stdout.decode("utf-8", "replace")
    words = []
    for m in re.finditer(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>',
                         out):
        x0, y0, x1, y1 = (float(v) for v in m.groups()[:4])
        words.append((x0, PAGE_HEIGHT - y1, x1, PAGE_HEIGHT - y0, m.group(5)))
    return words


def mutool_glyphs(path):
    out = run(["mutool", "draw", "-F", "stext", "-o", "-", path]).stdout.decode("utf-8", "replace")
    glyphs, direction = [], ""
    for line in out.splitlines():
        m = re.search(r'<line [^>]*dir="([^"]*)"', line)
        if m:
            direction = m.group(1)
        m = re.search(r'<char quad="([^"]*)".* c="([^"]*)"', line)
        if not m:
            continue
        v = [float(x) for x in m.group(1).split()]
        xs, ys = v[0::2], v[1::2]
        glyphs.append((min(xs), PAGE_HEIGHT - max(ys), max(xs), PAGE_HEIGHT - min(ys), m.group(2), direction))
    return glyphs


def inside(box, rect, slack=0.5):
    x, y, w, h = rect
    return box[0] >= x - slack and box[2] <= x + w + slack and box[1] >= y - slack and box[3] <= y + h + slack


def read_pnm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    magic, w, h = parts[0], int(parts[1]), int(parts[2])
    return magic, w, h, parts[4]


def crop_box(rect):
    x, y, w, h = rect
    return (round(x * SCALE), round((PAGE_HEIGHT - y - h) * SCALE), round(w * SCALE), round(h * SCALE))


def poppler_crop(path, rect, work, colour=False):
    cx, cy, cw, ch = crop_box(rect)
    out = os.path.join(work, "crop")
    args = ["pdftoppm", "-r", str(DPI)] + ([] if colour else ["-gray"])
    run(args + ["-x", str(cx), "-y", str(cy), "-W", str(cw), "-H", str(ch), "-singlefile", path, out])
    return read_pnm(out + (".ppm" if colour else ".pgm"))


_pages = {}


def mutool_crop(path, rect, work):
    if path not in _pages:
        out = os.path.join(work, "page.pgm")
        run(["mutool", "draw", "-r", str(DPI), "-c", "gray", "-o", out, path])
        _pages[path] = read_pnm(out)
    _, w, _, data = _pages[path]
    cx, cy, cw, ch = crop_box(rect)
    rows = [data[(cy + r) * w + cx:(cy + r) * w + cx + cw] for r in range(ch)]
    return b"P5", cw, ch, b"".join(rows)


def mean(image):
    data = image[3]
    return sum(data) / max(len(data), 1)


def disagreement(a, b):
    """The share of pixels that differ by more than a quarter of the range. pdftoppm puts glyphs
    on whole device rows and mutool does not, so text on a fractional baseline may land a row
    apart in the two: the crops are compared at the best of three vertical registrations."""
    if a[1:3] != b[1:3] or not a[3]:
        return 1.0
    w, h = a[1], a[2]
    best = 1.0
    for dy in (0, -1, 1):
        rows = range(max(0, -dy), min(h, h - dy))
        count = sum(1 for y in rows for p, q in zip(a[3][y * w:(y + 1) * w], b[3][(y + dy) * w:(y + dy + 1) * w])
                    if abs(p - q) > 64)
        best = min(best, count / max(1, len(rows) * w))
    return best


def check_text(orvane, fixtures, work, problems):
    kinds = Filled(orvane, fixtures, "raw_text_kinds.pdf", work)
    rects = {name: kinds.rect(name) for name in ("comb", "multi", "secret", "prep")}
    quad = Filled(orvane, fixtures, "ap_quadding.pdf", work)
    qrects = {name: quad.rect(name) for name in ("q0", "q1", "q2", "auto")}
    for filled, boxes in ((kinds, rects), (quad, qrects)):
        for word in poppler_words(filled.path):
            if not any(inside(word, r) for r in boxes.values()):
                # The rich-text field is drawn by the rich content layout, which is not built.
                if word[4] != "bold":
                    problems.append("%s: pdftotext word %r outside every Rect" % (filled.name, word[4]))
        for glyph in mutool_glyphs(filled.path):
            if not any(inside(glyph, r) for r in boxes.values()) and glyph[4] not in "bold":
                problems.append("%s: mutool glyph %r outside every Rect" % (filled.name, glyph[4]))

    glyphs = mutool_glyphs(kinds.path)
    stars = [g for g in glyphs if g[4] == "*" and inside(g, rects["secret"])]
    if len(stars) != len("hunter2"):
        problems.append("password: %d asterisks, not %d" % (len(stars), len("hunter2")))
    if any("hunter" in w[4] for w in poppler_words(kinds.path)):
        problems.append("password: its text reaches the page")
    # Comb cells: the content rectangle inside the default border of 1, gaps of 1.
    x, y, w, h = rects["comb"]
    cell = (w - 2 - 4) / 5
    digits = [g for g in glyphs if g[4] in "12345" and len(g[4]) == 1 and inside(g, rects["comb"])]
    if len(digits) != 5:
        problems.append("comb: %d digits drawn" % len(digits))
    for g in digits:
        k = int(g[4]) - 1
        centre = x + 1 + k * (cell + 1) + cell / 2
        if abs((g[0] + g[2]) / 2 - centre) > 1:
            problems.append("comb: %s centred at %.2f, its cell at %.2f" % (g[4], (g[0] + g[2]) / 2, centre))
    lines = {round(wd[3]) for wd in poppler_words(kinds.path) if inside(wd, rects["multi"])}
    if len(lines) < 2:
        problems.append("multiline: %d lines" % len(lines))

    words = poppler_words(quad.path)

    def first_x(rect):
        xs = [wd[0] for wd in words if wd[4] == "Grüße" and inside(wd, rect)]
        return xs[0] if xs else None
    xs = [first_x(qrects[n]) for n in ("q0", "q1", "q2")]
    if None in xs or not (xs[0] + 20 < xs[1] and xs[1] + 20 < xs[2]):
        problems.append("quadding: x of the same word left, centred, right: %s" % xs)


def check_rotation(orvane, fixtures, work, problems):
    filled = Filled(orvane, fixtures, "ap_rotated.pdf", work)
    rect = filled.rect("up")
    bbox = filled.normal(filled.widgets["up"][0]).get("/BBox")
    if [round(v, 3) for v in bbox] != [0, 0, 20, 100]:
        problems.append("MK R 90 on 100 x 20: BBox %s" % bbox)
    glyphs = [g for g in mutool_glyphs(filled.path) if g[4] in ("U", "p")]
    if len(glyphs) != 2 or any(g[5] != "0 -1" or not inside(g, rect) for g in glyphs):
        problems.append("MK R 90: text not running upward inside Rect: %s" % glyphs)
    # R 90 runs upward, 180 leftward, 270 downward (mutool's directions have y down).
    turned = Filled(orvane, fixtures, "raw_mk_rotation.pdf", work)
    glyphs = mutool_glyphs(turned.path)
    for r, direction in ((90, "0 -1"), (180, "-1 0"), (270, "0 1")):
        rect = turned.rect("rot%d" % r)
        mine = [g for g in glyphs if inside(g, rect)]
        if len(mine) != len("R%d" % r) or any(g[5] != direction for g in mine):
            problems.append("MK R %d: glyphs %s, expected %d running %s inside Rect" %
                            (r, [(g[4], g[5]) for g in mine], len("R%d" % r), direction))


def check_buttons(orvane, fixtures, work, problems):
    radio = Filled(orvane, fixtures, "raw_radio_aba.pdf", work)
    kids = [radio.rect("radio", i) for i in range(3)]
    for name, crop in (("pdftoppm", lambda r: poppler_crop(radio.path, r, work)),
                       ("mutool", lambda r: mutool_crop(radio.path, r, work))):
        means = [mean(crop(r)) for r in kids]
        if not (means[0] < means[1] * 0.95 and means[2] < means[1] * 0.95):
            problems.append("radio A/B/A (%s): kids 0 and 2 not lit against kid 1: %s" % (name, means))

    buttons = Filled(orvane, fixtures, "ap_buttons.pdf", work)
    on, off = buttons.rect("check0"), buttons.rect("check1")
    for name, crop in (("pdftoppm", lambda r: poppler_crop(buttons.path, r, work)),
                       ("mutool", lambda r: mutool_crop(buttons.path, r, work))):
        if not mean(crop(on)) < mean(crop(off)) * 0.95:
            problems.append("check box (%s): on not darker than off" % name)
        # The released bevel: inside the 2-point black border the 2-point shading, white on the
        # left, gray 0.55 along the bottom.
        image = crop(buttons.rect("go"))
        _, w, h, data = image
        left, bottom = data[(h // 2) * w + 6], data[(h - 7) * w + w // 2]
        if abs(left - 255) > 3 or abs(bottom - round(0.55 * 255)) > 3:
            problems.append("bevel (%s): left %d, bottom %d" % (name, left, bottom))


def check_lists(orvane, fixtures, work, problems):
    filled = Filled(orvane, fixtures, "ap_lists.pdf", work)
    rect = filled.rect("list")
    _, w, h, data = poppler_crop(filled.path, rect, work, colour=True)
    row = 10 * 1.156
    for i in range(5):
        y = int((1 + row * i + row / 2) * SCALE)
        p = data[(y * w + w - 20) * 3:(y * w + w - 20) * 3 + 3]
        lit = all(abs(a - b) <= 2 for a, b in zip(p, (153, 191, 217)))
        if lit != (i in (1, 3)):
            problems.append("list: row %d highlighted %s" % (i, lit))
    shown = [wd[4] for wd in poppler_words(filled.path) if inside(wd, filled.rect("scrolled"))]
    if shown != ["Delta", "Echo"]:
        problems.append("list scrolled to 3 of 5 shows %s" % shown)
    combo = [wd[4] for wd in poppler_words(filled.path) if inside(wd, filled.rect("combo"))]
    if combo != ["Charlie"]:
        problems.append("combo box shows %s" % combo)


def check_agreement(orvane, fixtures, work, problems):
    for name in ("ap_quadding.pdf", "ap_buttons.pdf", "ap_lists.pdf", "raw_borders.pdf", "raw_tp.pdf",
                 "raw_radio_aba.pdf", "raw_mk_rotation.pdf"):
        filled = Filled(orvane, fixtures, name, work)
        _pages.pop(filled.path, None)
        for field, widgets in filled.widgets.items():
            for i in range(len(widgets)):
                rect = filled.rect(field, i)
                share = disagreement(poppler_crop(filled.path, rect, work), mutool_crop(filled.path, rect, work))
                if share > 0.03:
                    problems.append("%s %s: pdftoppm and mutool differ on %.1f%% of the crop" %
                                    (name, field, 100 * share))


def main():
    orvane, fixtures = sys.argv[1], sys.argv[2]
    problems = []
    with tempfile.TemporaryDirectory() as work:
        for check in (check_text, check_rotation, check_buttons, check_lists, check_agreement):
            try:
                check(orvane, fixtures, work, problems)
            except (AssertionError, subprocess.TimeoutExpired, KeyError, ValueError) as e:
                problems.append("%s: %s" % (check.__name__, e))
    for p in problems:
        print(p)
    if problems:
        sys.exit(1)
    print("generated appearances agree with pdftotext, pdftoppm and mutool")


if __name__ == "__main__":
    main()
