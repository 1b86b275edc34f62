#!/usr/bin/env python3
"""`orvane control --call` against pdftoppm and mutool: the canvas's SetZoom f through the call
script, then the control's finished picture of the first page of the rectangles fixture, cut to the
page, beside `pdftoppm -r 96f` and `mutool draw -r 96f` of that page. `compare -metric AE -fuzz 10%`
against each peer stays within 1.5 times the peers' AE against each other. The call answers are
checked too: the zoom reads back, a page index past the end and -1 answer 0x80074003, a zoom that is
not a number 0x80074007, and an unknown member exits 2.

  orvane_control_call_vs_peers.py ORVANE

Prints "control calls agree with pdftoppm and mutool" when every case passes.
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
from ppm_images import crop, read_ppm  # noqa: E402


def write_ppm(path, image):
    w, h, data = image
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(data)


def to_ppm(path, out):
    subprocess.run(["convert", path, "-alpha", "off", out], check=True)
    return read_ppm(out)


def compare_ae(one, two):
    done = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", one, two, "null:"], capture_output=True,
                          text=True)
    return float(done.stderr.split()[0])


def page_box(image):
    """The first page in the view: the pixels that are not the view's background, without the frame
    drawn around the page."""
    w, h, data = image
    px = lambda x, y: data[(y * w + x) * 3:(y * w + x) * 3 + 3]
    background = px(0, 0)
    y0 = next(y for y in range(h) if any(px(x, y) != background for x in range(w)))
    xs = [x for x in range(w) if px(x, y0) != background]
    x0, x1 = xs[0], xs[-1]
    y1 = y0
    while y1 + 1 < h and any(px(x, y1 + 1) != background for x in range(x0, x1 + 1, 7)):
        y1 += 1
    frame = px(x0, y0)
    near = lambda a, b: all(abs(a[k] - b[k]) <= 8 for k in range(3))
    for _ in range(4):
        if all(near(px(x0, y), frame) for y in range(y0, y1 + 1)): x0 += 1
        if all(near(px(x1, y), frame) for y in range(y0, y1 + 1)): x1 -= 1
        if all(near(px(x, y0), frame) for x in range(x0, x1 + 1)): y0 += 1
        if all(near(px(x, y1), frame) for x in range(x0, x1 + 1)): y1 -= 1
    return x0, y0, x1 - x0 + 1, y1 - y0 + 1


def calls(orvane, pdf, tmp, lines, *options):
    script = os.path.join(tmp, "calls.txt")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    done = subprocess.run([orvane, "control", pdf, "--call", script] + list(options), capture_output=True,
                          text=True)
    answers = [json.loads(line) for line in done.stdout.splitlines() if line.startswith('{"call"')]
    return done.returncode, answers


def main():
    orvane = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, os.path.join(HERE, "..", "data", "make_control_fixtures.py"), tmp],
                       check=True, capture_output=True)
        pdf = os.path.join(tmp, "rects.pdf")
        for zoom in (0.75, 1.5, 2.5):
            label = "page 1 at zoom %g" % zoom
            dpi = 96 * zoom
            out = os.path.join(tmp, "control.ppm")
            status, answers = calls(orvane, pdf, tmp, ["Canvas.SetZoomMode 0", "Canvas.SetZoom %r" % zoom,
                                                       "Canvas.ScrollToPagePoint 0 0 0", "Canvas.GetZoom"],
                                    "--size", "1500x1800", "-o", out)
            if status != 0 or answers[-1].get("result") != zoom:
                failures.append("%s: status %d, answers %s" % (label, status, answers))
                continue
            ours = crop(read_ppm(out), *page_box(read_ppm(out)))
            base = os.path.join(tmp, "pdftoppm")
            subprocess.run(["pdftoppm", "-r", "%g" % dpi, "-png", "-f", "1", "-l", "1", "-singlefile", pdf, base],
                           check=True)
            mutool_path = os.path.join(tmp, "mutool.png")
            subprocess.run(["mutool", "draw", "-q", "-r", "%g" % dpi, "-c", "rgb", "-o", mutool_path, pdf, "1"],
                           check=True, capture_output=True)
            peers = {"pdftoppm": to_ppm(base + ".png", os.path.join(tmp, "p.ppm")),
                     "mutool": to_ppm(mutool_path, os.path.join(tmp, "m.ppm"))}
            cw = min([ours[0]] + [p[0] for p in peers.values()])
            ch = min([ours[1]] + [p[1] for p in peers.values()])
            paths = {}
            for name, image in list(peers.items()) + [("ours", ours)]:
                if abs(image[0] - cw) > 1 or abs(image[1] - ch) > 1:
                    failures.append("%s: %s is %dx%d, others %dx%d" % (label, name, image[0], image[1], cw, ch))
                paths[name] = os.path.join(tmp, name + "_cut.ppm")
                write_ppm(paths[name], crop(image, 0, 0, cw, ch))
            mutual = compare_ae(paths["pdftoppm"], paths["mutool"])
            # Solid rectangles: the peers agree almost everywhere, so an edge's length is the floor.
            allowed = max(1.5 * mutual, float(cw + ch))
            for name in ("pdftoppm", "mutool"):
                got = compare_ae(paths["ours"], paths[name])
                print("%s: AE vs %s %d (peers %d, allowed %d)" % (label, name, got, mutual, allowed))
                if got > allowed:
                    failures.append("%s: AE %d against %s, allowed %d" % (label, got, name, allowed))

        # Answers of failing members, and lines that are no call.
        status, answers = calls(orvane, pdf, tmp, ["Canvas.GetPageRect 3", "Canvas.GetPageRow -1",
                                                   "Canvas.GetPageColumn 2147483647", "Canvas.SetZoom nan",
                                                   "Canvas.SetZoom inf", "Config.SetPageGap 0", "Config.GetPageGap",
                                                   "ToolMode tool_mode_ink", "ToolMode"])
        want = ["0x80074003", "0x80074003", "0x80074003", "0x80074007", "0x80074007", None, 1, None, 66]
        got = [a.get("hresult", a.get("result")) for a in answers]
        if status != 0 or got != want:
            failures.append("answers %s, expected %s (status %d)" % (got, want, status))
        for line in ("Canvas.NoSuchMember", "Canvas.SetZoom", "Canvas.GetPageRect x"):
            status, _ = calls(orvane, pdf, tmp, [line])
            if status != 2:
                failures.append("%s: status %d, expected 2" % (line, status))
    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print("control calls agree with pdftoppm and mutool")


main()
