#!/usr/bin/env python3
"""`orvane control` against pdftoppm and mutool: the viewer control's finished picture of the first
page of the rectangles fixture in an 800 x 1000 view at zoom 1, at 96 and 144 dpi, cut to the page
(the part of the view that is not the background), beside `pdftoppm -r D -png` and
`mutool draw -r D -c rgb` of that page. `compare -metric AE -fuzz 10%` of the control's picture
against each peer stays within 1.5 times the peers' AE against each other (and never above the
page's edge length, the antialiasing the peers themselves disagree on), and each rectangle's edges
lie within 1 px of where the fixture puts them.

  orvane_control_vs_peers.py ORVANE

Prints "control agrees with pdftoppm and mutool" when every case passes.
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
from ppm_images import crop, read_ppm  # noqa: E402


def run(args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def write_ppm(path, image):
    w, h, data = image
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(data)


def to_ppm(path, out):
    subprocess.run(["convert", path, "-alpha", "off", out], check=True)
    return read_ppm(out)


def compare_ae(one, two):
    # compare prints the count on standard error and exits 1 when the images differ.
    done = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", one, two, "null:"], capture_output=True,
                          text=True)
    return float(done.stderr.split()[0])


def page_box(image):
    """The first page of the view: the columns of the first row that is not the view's
    background, down to the gap before the next page, without the frame drawn around it."""
    w, h, data = image
    px = lambda x, y: data[(y * w + x) * 3:(y * w + x) * 3 + 3]
    background = px(0, 0)
    y0 = next(y for y in range(h) if any(px(x, y) != background for x in range(w)))
    xs = [x for x in range(w) if px(x, y0) != background]
    x0, x1 = xs[0], xs[-1]
    y1 = y0
    while y1 + 1 < h and any(px(x, y1 + 1) != background for x in range(x0, x1 + 1)):
        y1 += 1
    frame = px(x0, y0)
    near = lambda a, b: all(abs(a[k] - b[k]) <= 8 for k in range(3))
    for _ in range(4):
        if all(near(px(x0, y), frame) for y in range(y0, y1 + 1)): x0 += 1
        if all(near(px(x1, y), frame) for y in range(y0, y1 + 1)): x1 -= 1
        if all(near(px(x, y0), frame) for x in range(x0, x1 + 1)): y0 += 1
        if all(near(px(x, y1), frame) for x in range(x0, x1 + 1)): y1 -= 1
    return x0, y0, x1 - x0 + 1, y1 - y0 + 1


def colour_extent(image, colour, row=None, column=None):
    """First and last index along a row or column whose pixel is within 20 of the colour."""
    w, h, data = image
    hits = []
    for i in range(w if row is not None else h):
        x, y = (i, row) if row is not None else (column, i)
        px = data[(y * w + x) * 3:(y * w + x) * 3 + 3]
        if all(abs(px[k] - colour[k]) <= 20 for k in range(3)):
            hits.append(i)
    return (hits[0], hits[-1]) if hits else None


def main():
    orvane = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, os.path.join(HERE, "..", "data", "make_control_fixtures.py"), tmp],
                       check=True, capture_output=True)
        pdf = os.path.join(tmp, "rects.pdf")
        rects = [list(map(int, line.split())) for line in open(os.path.join(tmp, "rects.txt")) if line.strip()]
        for dpi in (96, 144):
            label = "page 1 at %d dpi" % dpi
            out = os.path.join(tmp, "control.ppm")
            lines = run([orvane, "control", pdf, "--size", "800x1000", "--dpi", str(dpi), "-o", out]).splitlines()
            summary = json.loads(lines[-1])
            kinds = [json.loads(line)["kind"] for line in lines[:-1]]
            if kinds.count(260) != 1 or summary["draws"] != kinds.count(259):
                failures.append("%s: events %s" % (label, kinds))
            view = read_ppm(out)
            x, y, w, h = page_box(view)
            ours = crop(view, x, y, w, h)
            ours_path = os.path.join(tmp, "ours.ppm")
            write_ppm(ours_path, ours)
            base = os.path.join(tmp, "pdftoppm")
            subprocess.run(["pdftoppm", "-r", str(dpi), "-png", "-f", "1", "-l", "1", "-singlefile", pdf, base],
                           check=True)
            mutool_path = os.path.join(tmp, "mutool.png")
            subprocess.run(["mutool", "draw", "-q", "-r", str(dpi), "-c", "rgb", "-o", mutool_path, pdf, "1"],
                           check=True, capture_output=True)
            peers = {"pdftoppm": to_ppm(base + ".png", os.path.join(tmp, "p.ppm")),
                     "mutool": to_ppm(mutool_path, os.path.join(tmp, "m.ppm"))}
            # Every image cut to the size they share: the page's size rounds differently.
            cw = min([ours[0]] + [p[0] for p in peers.values()])
            ch = min([ours[1]] + [p[1] for p in peers.values()])
            paths = {}
            for name, image in list(peers.items()) + [("ours", ours)]:
                if abs(image[0] - cw) > 1 or abs(image[1] - ch) > 1:
                    failures.append("%s: %s is %dx%d, others %dx%d" % (label, name, image[0], image[1], cw, ch))
                paths[name] = os.path.join(tmp, name + "_cut.ppm")
                write_ppm(paths[name], crop(image, 0, 0, cw, ch))
            mutual = compare_ae(paths["pdftoppm"], paths["mutool"])
            allowed = max(1.5 * mutual, float(cw + ch))
            for name in ("pdftoppm", "mutool"):
                got = compare_ae(paths["ours"], paths[name])
                print("%s: AE vs %s %d (peers %d, allowed %d)" % (label, name, got, mutual, allowed))
                if got > allowed:
                    failures.append("%s: AE %d against %s, allowed %d" % (label, got, name, allowed))
            scale = dpi / 72.0
            page_height = 500
            for page, rx, ry, rw, rh, r, g, b in rects:
                if page != 1:
                    continue
                left, right = rx * scale, (rx + rw) * scale
                top, bottom = (page_height - ry - rh) * scale, (page_height - ry) * scale
                mid_row = int((top + bottom) / 2)
                mid_col = int((left + right) / 2)
                across = colour_extent(ours, (r, g, b), row=mid_row)
                down = colour_extent(ours, (r, g, b), column=mid_col)
                if not across or not down:
                    failures.append("%s: rectangle %s missing" % (label, (rx, ry)))
                    continue
                for got, want in ((across[0], left), (across[1] + 1, right), (down[0], top), (down[1] + 1, bottom)):
                    if abs(got - want) > 1:
                        failures.append("%s: rectangle %s edge at %d, expected %.1f" % (label, (rx, ry), got, want))
    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print("control agrees with pdftoppm and mutool")


main()
