#!/usr/bin/env python3
"""`orvane control --script` input against the peers, on the control's fixtures at 96 dpi:

- a scroll (a finger's pan, a wheel notch) of N px moves every rectangle edge by N px;
- a zoom step (Ctrl+wheel) to zoom f draws the page as `pdftoppm -r 96*f` and `mutool draw -r 96*f`
  do: AE against each within 1.5 times the peers' AE against each other;
- a pinch keeps the content under the fingers' centre with the centre, whatever order the two
  fingers' moves come in: every rectangle edge e goes to c1 + s * (e - c0) within 1 px, s the
  zoom's ratio, c0 and c1 the first and last centre (one point for a pinch about a point);
- a mouse drag over the word page with the text selection tool, then `copy`, puts on the clipboard
  what `pdftotext -f 1 -l 1 -x X -y Y -W W -H H` gives for the same rectangle (whitespace folded).

  orvane_control_input_vs_peers.py ORVANE

Prints "control input agrees with the peers" when every case passes.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
from ppm_images import crop, read_ppm  # noqa: E402

ORVANE = sys.argv[1]
SIZE = (1000, 1200)
TMP = tempfile.mkdtemp(prefix="orvane_input_%d_" % os.getpid())
failures = []


def control(pdf, script_lines, name, size=SIZE):
    script = os.path.join(TMP, name + ".txt")
    with open(script, "w") as f:
        f.write("\n".join(script_lines) + "\n")
    out = os.path.join(TMP, name + ".ppm")
    done = subprocess.run([ORVANE, "control", pdf, "--script", script, "--size", "%dx%d" % size, "-o", out],
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit("%s: orvane control exited %d: %s" % (name, done.returncode, done.stderr))
    lines = [json.loads(line) for line in done.stdout.splitlines()]
    return lines[-1], out


def write_ppm(path, image):
    w, h, data = image
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(data)


def colour_box(path, colour):
    """x0, y0, x1, y1 (edges, exclusive end) of the pixels near the colour, or None."""
    spec = "rgb(%d,%d,%d)" % tuple(colour)
    text = subprocess.run(["convert", path, "-fuzz", "8%", "-fill", "white", "+opaque", spec, "-fill", "black",
                           "-opaque", spec, "-format", "%@", "info:"], check=True, capture_output=True,
                          text=True).stdout
    m = re.match(r"(\d+)x(\d+)\+(\d+)\+(\d+)", text)
    if not m:
        return None
    w, h, x, y = map(int, m.groups())
    return (x, y, x + w, y + h) if w > 1 and h > 1 else None


def boxes(path, rects, size=SIZE):
    """The boxes of the fixture's rectangles seen whole in the view (not touching its edge)."""
    found = {}
    for rect in rects:
        box = colour_box(path, rect[5:8])
        if box and box[0] > 0 and box[1] > 0 and box[2] < size[0] and box[3] < size[1]:
            found[tuple(rect[:3])] = box
    return found


def compare_ae(one, two):
    done = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", one, two, "null:"], capture_output=True,
                          text=True)
    return float(done.stderr.split()[0])


def page_box(image):
    """The first page seen whole in the view, without the frame around it (as
    orvane_control_vs_peers.py finds it)."""
    w, h, data = image
    px = lambda x, y: data[(y * w + x) * 3:(y * w + x) * 3 + 3]
    background = px(0, 0)
    y0 = next(y for y in range(h) if px(w // 2, y) != background)
    xs = [x for x in range(w) if px(x, y0 + 2) != background]
    x0, x1 = xs[0], xs[-1]
    y1 = y0
    while y1 + 1 < h and px((x0 + x1) // 2, y1 + 1) != background:
        y1 += 1
    frame = px(x0, y0)
    near = lambda a, b: all(abs(a[k] - b[k]) <= 8 for k in range(3))
    for _ in range(4):
        if all(near(px(x0, y), frame) for y in range(y0, y1 + 1)): x0 += 1
        if all(near(px(x1, y), frame) for y in range(y0, y1 + 1)): x1 -= 1
        if all(near(px(x, y0), frame) for x in range(x0, x1 + 1)): y0 += 1
        if all(near(px(x, y1), frame) for x in range(x0, x1 + 1)): y1 -= 1
    return x0, y0, x1 - x0 + 1, y1 - y0 + 1


def check_scrolls(pdf, rects, base, base_path):
    before = boxes(base_path, rects)
    for label, line in (("pan 0 -60", "pan 0 -60"), ("wheel notch", "wheel -120 500 600"),
                        ("pan back", "pan 0 -200\npan 0 130")):
        summary, path = control(pdf, line.split("\n"), "scroll")
        dx = summary["scrollX"] - base["scrollX"]
        dy = summary["scrollY"] - base["scrollY"]
        after = boxes(path, rects)
        shared = set(before) & set(after)
        print("%s: scrolled by (%d, %d), %d rectangles compared" % (label, dx, dy, len(shared)))
        if dy <= 0 or not shared:
            failures.append("%s: scroll (%d, %d), rectangles %d" % (label, dx, dy, len(shared)))
        for key in shared:
            moved = [after[key][i] - before[key][i] for i in range(4)]
            if moved != [-dx, -dy, -dx, -dy]:
                failures.append("%s: rectangle %s moved by %s, the view by (%d, %d)" % (label, key, moved, dx, dy))


def check_zoom_step(pdf):
    summary, path = control(pdf, ["wheel 120 500 0 ctrl"], "zoom")
    zoom = summary["zoom"]
    label = "zoom step to %.4g" % zoom
    if not zoom > 1:
        failures.append("%s: no step" % label)
        return
    view = read_ppm(path)
    x, y, w, h = page_box(view)
    ours = crop(view, x, y, w, h)
    dpi = "%.4f" % (96 * zoom)
    base = os.path.join(TMP, "pdftoppm")
    subprocess.run(["pdftoppm", "-r", dpi, "-f", "1", "-l", "1", "-singlefile", pdf, base], check=True)
    mutool = os.path.join(TMP, "mutool.ppm")
    subprocess.run(["mutool", "draw", "-q", "-r", dpi, "-c", "rgb", "-o", mutool, pdf, "1"], check=True,
                   capture_output=True)
    images = {"ours": ours, "pdftoppm": read_ppm(base + ".ppm"), "mutool": read_ppm(mutool)}
    cw = min(image[0] for image in images.values())
    ch = min(image[1] for image in images.values())
    paths = {}
    for name, image in images.items():
        if abs(image[0] - cw) > 1 or abs(image[1] - ch) > 1:
            failures.append("%s: %s is %dx%d, others %dx%d" % (label, name, image[0], image[1], cw, ch))
        paths[name] = os.path.join(TMP, name + "_zoom.ppm")
        write_ppm(paths[name], crop(image, 0, 0, cw, ch))
    mutual = compare_ae(paths["pdftoppm"], paths["mutool"])
    allowed = max(1.5 * mutual, float(cw + ch))
    for name in ("pdftoppm", "mutool"):
        got = compare_ae(paths["ours"], paths[name])
        print("%s: AE vs %s %d (peers %d, allowed %d)" % (label, name, got, mutual, allowed))
        if got > allowed:
            failures.append("%s: AE %d against %s, allowed %d" % (label, got, name, allowed))


def fingers(a0, b0, a1, b1, steps, order):
    """Two fingers from a0, b0 to a1, b1 in `steps` moves each, one finger's move per event: in
    turn, the second finger first, or all of the first finger's moves before the second's."""
    at = lambda p, q, i: (p[0] + (q[0] - p[0]) * i / steps, p[1] + (q[1] - p[1]) * i / steps)
    line = lambda verb, p, finger: "%s %.3f %.3f touch %d" % (verb, p[0], p[1], finger)
    moves = {1: [line("move", at(a0, a1, i), 1) for i in range(1, steps + 1)],
             2: [line("move", at(b0, b1, i), 2) for i in range(1, steps + 1)]}
    if order == "one then the other":
        ordered = moves[1] + moves[2]
    else:
        first, second = (1, 2) if order == "in turn" else (2, 1)
        ordered = [m for pair in zip(moves[first], moves[second]) for m in pair]
    return ([line("press", a0, 1), line("press", b0, 2)] + ordered +
            [line("release", a1, 1), line("release", b1, 2)])


def check_pinch(pdf, rects):
    # A view narrower than the page, so that no pan the pinch makes is clamped by the content's
    # centring in the view; the pinches are about points near the blue rectangle of page 1, which
    # stays whole in the view. Each case is the script before the pinch, the pinch, its scale and
    # the fingers' first and last centre: every rectangle edge e goes to c1 + s * (e - c0).
    size = (500, 700)
    _, zero_path = control(pdf, [], "pinch_zero", size)
    blue = colour_box(zero_path, (0, 0, 255))
    bx, by = (blue[0] + blue[2]) // 2, (blue[1] + blue[3]) // 2
    cases = [("", [], ["pinch %d %d 1.5" % (bx, by)], 1.5, (bx, by), (bx, by)),
             ("", [], ["pinch %d %d 1.25" % (bx - 40, by + 30)], 1.25, (bx - 40, by + 30), (bx - 40, by + 30)),
             (" after a pinch", ["pinch %d %d 1.6" % (bx, by)], ["pinch %d %d 0.75" % (bx + 20, by - 20)], 0.75,
              (bx + 20, by - 20), (bx + 20, by - 20))]
    # Touch screens deliver one finger's move at a time, in no set order, and fingers part at
    # their own speeds.
    px, py = bx - 40, by + 30
    for order in ("one then the other", "second first"):
        cases.append((", " + order, [], fingers((px - 50, py), (px + 50, py), (px - 62.5, py), (px + 62.5, py), 8,
                                                order), 1.25, (px, py), (px, py)))
    cases.append((", upright, one then the other", [],
                  fingers((px, py - 40), (px, py + 40), (px, py - 60), (px, py + 60), 10, "one then the other"),
                  1.5, (px, py), (px, py)))
    cases.append((", uneven speeds", [],
                  fingers((px - 50, py), (px + 50, py), (px - 80, py), (px + 60, py), 12, "in turn"), 1.4,
                  (px, py), (px - 10, py)))
    for how, start, pinch, scale, c0, c1 in cases:
        label = "pinch %g about (%g, %g)%s" % (scale, c0[0], c0[1], how)
        base, base_path = control(pdf, start, "pinch_base", size)
        before = boxes(base_path, rects, size)
        summary, path = control(pdf, start + pinch, "pinch", size)
        s = summary["zoom"] / base["zoom"]
        after = boxes(path, rects, size)
        shared = set(before) & set(after)
        print("%s: zoom %.4g to %.4g, %d rectangles compared" % (label, base["zoom"], summary["zoom"], len(shared)))
        if abs(s - scale) > 1e-3 or not shared:
            failures.append("%s: zoom ratio %g, rectangles %d" % (label, s, len(shared)))
        for key in shared:
            want = [c1[0] + s * (before[key][0] - c0[0]), c1[1] + s * (before[key][1] - c0[1]),
                    c1[0] + s * (before[key][2] - c0[0]), c1[1] + s * (before[key][3] - c0[1])]
            if any(abs(after[key][i] - want[i]) > 1 for i in range(4)):
                failures.append("%s: rectangle %s at %s, expected %s" % (label, key, after[key],
                                                                         ["%.1f" % v for v in want]))


def fold(text):
    return " ".join(text.split())


def check_copy(words):
    # Where the page lies in the view, and where pdftotext puts the words.
    summary, path = control(words, [], "words")
    x0, y0, _, _ = page_box(read_ppm(path))
    scale = 96 / 72.0 * summary["zoom"]
    bbox = subprocess.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", words, "-"], check=True, capture_output=True,
                          text=True).stdout

    def word(name):
        m = re.search(r'<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">%s</word>'
                      % name, bbox)
        return [float(v) for v in m.groups()]

    for first, last in (("echo", "lima"), ("bravo", "charlie"), ("alpha", "papa")):
        a, b = word(first), word(last)
        view = lambda x, y: (x0 + x * scale, y0 + y * scale)
        sx, sy = view(a[0] + 1, (a[1] + a[3]) / 2)
        ex, ey = view(b[2] - 1, (b[1] + b[3]) / 2)
        summary, _ = control(words, ["tool 5", "press %.1f %.1f" % (sx, sy),
                                     "move %.1f %.1f" % ((sx + ex) / 2, (sy + ey) / 2),
                                     "move %.1f %.1f" % (ex, ey), "release %.1f %.1f" % (ex, ey), "copy"], "copy")
        # Whole lines when the drag crosses lines; within one line, the words it covers.
        top, bottom = a[1] - 1, b[3] + 1
        left, width = (60, 480) if a[1] != b[1] else (int(a[0]) - 1, int(b[2] - a[0]) + 3)
        peer = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-x", str(left), "-y", str(int(top)), "-W", str(width), "-H",
                               str(int(bottom - top) + 1), words, "-"], check=True, capture_output=True,
                              text=True).stdout
        got = fold(summary["clipboard"] or "")
        print("drag %s..%s: %r (pdftotext %r)" % (first, last, got, fold(peer)))
        if got != fold(peer) or not got:
            failures.append("drag %s..%s: clipboard %r, pdftotext %r" % (first, last, got, fold(peer)))


def main():
    subprocess.run([sys.executable, os.path.join(HERE, "..", "data", "make_control_fixtures.py"), TMP], check=True,
                   capture_output=True)
    pdf = os.path.join(TMP, "rects.pdf")
    rects = [list(map(int, line.split())) for line in open(os.path.join(TMP, "rects.txt")) if line.strip()]
    base, base_path = control(pdf, [], "base")
    base_copy = os.path.join(TMP, "base_kept.ppm")
    os.replace(base_path, base_copy)
    check_scrolls(pdf, rects, base, base_copy)
    check_zoom_step(pdf)
    check_pinch(pdf, rects)
    check_copy(os.path.join(TMP, "words.pdf"))
    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print("control input agrees with the peers")


try:
    main()
finally:
    shutil.rmtree(TMP, ignore_errors=True)
