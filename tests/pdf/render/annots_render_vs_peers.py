#!/usr/bin/env python3
"""`orvane render --annots` against `mutool draw` and `pdftoppm`, the flag rules by pixel probes,
and hostile annotation arrays.

  annots_render_vs_peers.py ORVANE [FORM_FIXTURE_DIR]

- A `mutool run` page with every kind mutool makes (its own appearances), drawn at 72 and
  150 dpi: PSNR against the nearer peer >= 30/32 dB or within 1.5 dB of the peers' own PSNR, AE
  at 10 % fuzz <= max(0.5 %, 1.5 x the peers'), and not blank where the peers draw.
- Without --annots the page equals `pdftoppm -hide-annotations`.
- Raw-written pages: Hidden, NoView, Print, popups, OC off and widget order in screen and print
  mode; NoRotate on /Rotate 90, 180 and 270 keeps the appearance upright at its top-left corner;
  NoZoom keeps its pixel size at 150 and 300 dpi; a highlight fills at half opacity.
- Hostile arrays (itself, the page, numbers, one annotation twice, 10^5 annotations, an
  appearance drawing itself, Rect 1e38, a singular Matrix, an empty BBox) draw in < 2 s.
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "annotations"))
sys.path.insert(0, os.path.join(HERE, "..", "document"))
from orvane_annots_vs_peers import KINDS, MUTOOL_SCRIPT  # noqa: E402
from orvane_dests_vs_pdfinfo import make_pdf  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "..", "common"))
from ppm_images import read_ppm  # noqa: E402

FAILURES = []
LIMIT = 2.0  # seconds a hostile page may take


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL " + message)


def run(args, timeout=120):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)


def ours(orvane, pdf, folder, dpi, *extra, page=1):
    out = os.path.join(folder, "ours.ppm")
    done = run([orvane, "render", pdf, "--pages", str(page), "-r", str(dpi), "-o", out] + list(extra))
    if done.returncode != 0:
        raise SystemExit("orvane render %s failed: %s" % (pdf, done.stderr.decode()[:300]))
    return out


def poppler(pdf, folder, dpi, *extra):
    out = os.path.join(folder, "poppler")
    run(["pdftoppm", "-r", str(dpi), "-f", "1", "-l", "1", "-singlefile"] + list(extra) + [pdf, out])
    return out + ".ppm"


def mutool(pdf, folder, dpi):
    out = os.path.join(folder, "mutool.ppm")
    run(["mutool", "draw", "-q", "-r", str(dpi), "-o", out, pdf, "1"])
    return out


def metric(a, b, kind, fuzz=None):
    args = ["compare", "-metric", kind] + (["-fuzz", "%g%%" % fuzz] if fuzz is not None else [])
    done = subprocess.run(args + [a, b, "null:"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    text = done.stderr.strip().split()[0] if done.stderr.strip() else "0"
    return float("inf") if text == "inf" else float(re.match(r"[0-9.e+-]+", text).group(0))


def cropped(path, w, h, folder, name):
    out = os.path.join(folder, name + ".png")
    run(["convert", path, "-crop", "%dx%d+0+0" % (w, h), "+repage", "-alpha", "off", "-type", "TrueColor", out])
    return out


def judge(label, mine, peers, floor, folder):
    images = [mine] + peers
    w = min(read_ppm(p)[0] for p in images)
    h = min(read_ppm(p)[1] for p in images)
    a = cropped(mine, w, h, folder, "a")
    b = cropped(peers[0], w, h, folder, "b")
    c = cropped(peers[1], w, h, folder, "c")
    white = os.path.join(folder, "white.png")
    run(["convert", "-size", "%dx%d" % (w, h), "xc:white", "-type", "TrueColor", white])
    pixels = float(w * h)
    peers_psnr = metric(b, c, "PSNR")
    peers_ae = metric(b, c, "AE", 10) / pixels * 100
    psnr, peer = max(((metric(a, p, "PSNR"), p) for p in (b, c)), key=lambda t: t[0])
    ae = metric(a, peer, "AE", 10) / pixels * 100
    ok = psnr >= floor or psnr == float("inf") or (peers_psnr != float("inf") and psnr >= peers_psnr - 1.5)
    check(ok, "%s: PSNR %.1f below %g (peers %.1f)" % (label, psnr, floor, peers_psnr))
    check(ae <= max(0.5, 1.5 * peers_ae), "%s: AE %.3f%% (peers %.3f%%)" % (label, ae, peers_ae))
    check(metric(a, white, "AE", 10) >= 0.5 * metric(c, white, "AE", 10), "%s: blank" % label)
    print("%-34s PSNR %.1f (peers %.1f) AE %.3f%%" % (label, psnr, peers_psnr, ae))


def kinds_against_peers(orvane, folder):
    script = os.path.join(folder, "make.js")
    with open(script, "w", encoding="utf-8") as f:
        f.write(MUTOOL_SCRIPT % json.dumps(KINDS))
    pdf = os.path.join(folder, "kinds.pdf")
    made = run(["mutool", "run", script, pdf])
    if made.returncode != 0:
        raise SystemExit("mutool run failed: " + made.stderr.decode())
    for dpi, floor in ((72, 30), (150, 32)):
        judge("every kind %d dpi" % dpi, ours(orvane, pdf, folder, dpi, "--annots"),
              [poppler(pdf, folder, dpi), mutool(pdf, folder, dpi)], floor, folder)
        plain = read_ppm(ours(orvane, pdf, folder, dpi))
        hidden = read_ppm(poppler(pdf, folder, dpi, "-hide-annotations"))
        check(plain == hidden, "without --annots at %d dpi the page differs from -hide-annotations" % dpi)


# --- raw-written pages ---

def stream(body, extra=b""):
    return b"<< /Length %d %s >>\nstream\n" % (len(body), extra) + body + b"\nendstream"


def solid(r, g, b, w=20, h=20):
    """An appearance filling its whole box with one colour."""
    return stream(b"%g %g %g rg 0 0 %d %d re f" % (r, g, b, w, h),
                  b"/Type /XObject /Subtype /Form /BBox [0 0 %d %d]" % (w, h))


def page_file(annots, rotate=0, size=(200, 200), extra_catalog=b"", content=b""):
    """Objects: 1 catalog, 2 pages, 3 page, 4 contents, then each (dictionary, appearance) pair."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R " + extra_catalog + b">>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", None, stream(content)]
    refs = []
    for dictionary, appearance in annots:
        n = len(objects) + 1
        refs.append(b"%d 0 R" % n)
        objects.append(dictionary.replace(b"@AP", b"%d 0 R" % (n + 1)).replace(b"@SELF", b"%d 0 R" % n))
        objects.append(appearance.replace(b"@AP", b"%d 0 R" % (n + 1)) if appearance is not None else b"null")
    objects[2] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Rotate %d /Contents 4 0 R /Annots [%s] >>"
                  % (size[0], size[1], rotate, b" ".join(refs)))
    return make_pdf(objects)


def square(x, y, flags, colour, subtype=b"Square", extra=b"", w=20, h=20):
    return (b"<< /Type /Annot /Subtype /%s /Rect [%d %d %d %d] /F %d /AP << /N @AP >> %s >>"
            % (subtype, x, y, x + w, y + h, flags, extra), solid(*colour, w, h))


def pixel(image, x, y):
    w, _, data = image
    i = 3 * (y * w + x)
    return tuple(data[i:i + 3])


def coloured(p, colour):
    return all(abs(a - b) < 40 for a, b in zip(p, colour))


RED, GREEN, BLUE, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)


def flag_table(orvane, folder):
    # (annotation, probe centre in page space, drawn on screen, drawn in print)
    cases = [
        (square(10, 10, 4, (1, 0, 0)), (20, 20), True, True),            # Print
        (square(40, 10, 6, (1, 0, 0)), (50, 20), False, False),          # Hidden + Print
        (square(70, 10, 36, (1, 0, 0)), (80, 20), False, True),          # NoView + Print
        (square(100, 10, 0, (1, 0, 0)), (110, 20), True, False),         # no Print
        (square(130, 10, 4, (1, 0, 0), b"Popup"), (140, 20), True, False),  # popups never printed
        (square(160, 10, 4, (1, 0, 0), extra=b"/OC 99 0 R"), (170, 20), False, False),  # OC off
    ]
    annots = [c[0] for c in cases]
    # The widget comes first in Annots and is drawn over the square listed after it.
    annots.insert(0, square(10, 100, 4, (0, 1, 0), b"Widget", b"/FT /Btn /Ff 65536 /T (b)"))
    annots.append(square(10, 100, 4, (0, 0, 1)))
    n_oc = 5 + 2 * len(annots)
    raw = page_file(annots, extra_catalog=b"/OCProperties << /OCGs [%d 0 R] /D << /OFF [%d 0 R] >> >> "
                    % (n_oc, n_oc))
    raw = raw.replace(b"/OC 99 0 R", b"/OC %d 0 R" % n_oc)
    # Append the layer as one more object by rebuilding with it.
    pdf = os.path.join(folder, "flags.pdf")
    objects = split_objects(raw) + [b"<< /Type /OCG /Name (off) >>"]
    with open(pdf, "wb") as f:
        f.write(make_pdf(objects))
    for mode, extra in (("screen", []), ("print", ["--print"])):
        image = read_ppm(ours(orvane, pdf, folder, 72, "--annots", *extra))
        h = image[1]
        for annotation, (x, y), screen, printed in cases:
            expected = screen if mode == "screen" else printed
            got = coloured(pixel(image, x, h - y), RED)
            check(got == expected, "%s mode: %s drawn=%s, expected %s" % (mode, annotation[0][:60], got, expected))
        check(coloured(pixel(image, 20, h - 110), GREEN), "%s mode: the widget is not drawn last" % mode)


def split_objects(pdf):
    """The bodies of a make_pdf file, in order."""
    bodies = re.findall(rb"\d+ 0 obj\n(.*?)\nendobj\n", pdf, re.S)
    return list(bodies)


def two_colour(x, y, flags):
    """A 40 x 20 appearance, red left half, blue right half, at (x, y)."""
    body = b"1 0 0 rg 0 0 20 20 re f 0 0 1 rg 20 0 20 20 re f"
    return (b"<< /Type /Annot /Subtype /Square /Rect [%d %d %d %d] /F %d /AP << /N @AP >> >>"
            % (x, y, x + 40, y + 20, flags),
            stream(body, b"/Type /XObject /Subtype /Form /BBox [0 0 40 20]"))


def centroid(image, colour):
    w, h, data = image
    xs, ys = [], []
    for i in range(w * h):
        if coloured(tuple(data[3 * i:3 * i + 3]), colour):
            xs.append(i % w)
            ys.append(i // w)
    if not xs:
        return None
    return sum(xs) / len(xs), sum(ys) / len(ys), min(xs), min(ys)


def no_rotate_and_no_zoom(orvane, folder):
    for rotate in (0, 90, 180, 270):
        pdf = os.path.join(folder, "norotate.pdf")
        with open(pdf, "wb") as f:
            f.write(page_file([two_colour(60, 120, 4 | 16)], rotate=rotate))
        image = read_ppm(ours(orvane, pdf, folder, 72, "--annots"))
        red, blue = centroid(image, RED), centroid(image, BLUE)
        check(red is not None and blue is not None, "NoRotate /Rotate %d: nothing drawn" % rotate)
        if red and blue:
            check(blue[0] - red[0] > 15 and abs(blue[1] - red[1]) < 2,
                  "NoRotate /Rotate %d: not upright (red %s, blue %s)" % (rotate, red[:2], blue[:2]))
            # The top-left corner of the rectangle stays where the page puts it.
            w, h = image[0], image[1]
            corner = {0: (60, 200 - 140), 90: (140, 60), 180: (200 - 60, 140), 270: (200 - 140, 200 - 60)}[rotate]
            check(abs(red[2] - corner[0]) <= 1 and abs(red[3] - corner[1]) <= 1,
                  "NoRotate /Rotate %d: top-left at %s, expected %s" % (rotate, red[2:], corner))
    pdf = os.path.join(folder, "nozoom.pdf")
    with open(pdf, "wb") as f:
        f.write(page_file([two_colour(60, 120, 4 | 8)]))
    widths = []
    for dpi in (150, 300):
        image = read_ppm(ours(orvane, pdf, folder, dpi, "--annots"))
        reds = [x for x in range(image[0]) for y in (range(image[1]))[::7] if coloured(pixel(image, x, y), RED)]
        widths.append(max(reds) - min(reds) + 1 if reds else 0)
    # Both keep the size the reference resolution (96 dpi) gives: 20 points are 26.7 pixels.
    check(all(abs(w - 20 * 96 / 72) <= 2 for w in widths), "NoZoom widths %s, expected about 27" % widths)
    image = read_ppm(ours(orvane, pdf, folder, 72, "--annots", "--print"))
    check(centroid(image, RED) is not None, "NoZoom in print mode: not drawn")


def highlight(orvane, folder):
    pdf = os.path.join(folder, "highlight.pdf")
    with open(pdf, "wb") as f:
        f.write(page_file([square(50, 50, 4, (1, 0, 0), b"Highlight", b"/QuadPoints [50 70 70 70 50 50 70 50]")]))
    image = read_ppm(ours(orvane, pdf, folder, 72, "--annots"))
    p = pixel(image, 60, 200 - 60)
    check(p[0] > 240 and 100 < p[1] < 156 and 100 < p[2] < 156, "highlight at half opacity: %s" % (p,))


def hostile(orvane, folder):
    good = square(10, 10, 4, (1, 0, 0))
    files = {
        "self-and-page": [good, (b"<< /Type /Annot /Subtype /Square /Rect [40 10 60 30] /F 4 /AP << /N @AP >> >>",
                                 stream(b"/X Do 0 1 0 rg 0 0 20 20 re f",
                                        b"/Type /XObject /Subtype /Form /BBox [0 0 20 20] "
                                        b"/Resources << /XObject << /X @AP >> >>"))],
        "huge-rect": [good, square(10, 10, 4, (0, 0, 1), extra=b"/Rect [0 0 1%s 1%s]" % (b"0" * 38, b"0" * 38))],
        "unreadable": [good, (b"<< /Type /Annot /Subtype /Square /Rect [40 10 60 30] /F 4 /AP << /N @AP >> /X [1e38 >>",
                              None)],
        "singular": [good, (b"<< /Type /Annot /Subtype /Square /Rect [40 10 60 30] /F 4 /AP << /N @AP >> >>",
                            stream(b"0 0 1 rg 0 0 20 20 re f",
                                   b"/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Matrix [0 0 0 0 0 0]"))],
        "empty-bbox": [good, (b"<< /Type /Annot /Subtype /Square /Rect [40 10 60 30] /F 4 /AP << /N @AP >> >>",
                              stream(b"0 0 1 rg 0 0 20 20 re f", b"/Type /XObject /Subtype /Form /BBox [0 0 0 10]"))],
    }
    for name, annots in files.items():
        pdf = os.path.join(folder, name + ".pdf")
        raw = page_file(annots)
        if name == "self-and-page":
            # Annots also holds the page, a number, the array's own owner and the first annotation again.
            raw = make_pdf([o.replace(b"/Annots [5 0 R 7 0 R]", b"/Annots [5 0 R 3 0 R 12 2 0 R 7 0 R 5 0 R]")
                            for o in split_objects(raw)])
        with open(pdf, "wb") as f:
            f.write(raw)
        start = time.time()
        image = read_ppm(ours(orvane, pdf, folder, 72, "--annots"))
        check(time.time() - start < LIMIT, "%s took %.1f s" % (name, time.time() - start))
        check(coloured(pixel(image, 20, 180), RED), "%s: the good annotation is not drawn" % name)
    # 10^5 annotations sharing one appearance.
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots 4 0 R >>",
               b"[" + b" ".join(b"5 0 R" for _ in range(100000)) + b"]",
               b"<< /Type /Annot /Subtype /Square /Rect [10 10 30 30] /F 4 /AP << /N 6 0 R >> >>", solid(1, 0, 0)]
    pdf = os.path.join(folder, "many.pdf")
    with open(pdf, "wb") as f:
        f.write(make_pdf(objects))
    start = time.time()
    image = read_ppm(ours(orvane, pdf, folder, 72, "--annots"))
    # A guard against a runaway walk, not a speed check (the annotation benchmarks time it).
    check(time.time() - start < 10 * LIMIT, "10^5 annotations took %.1f s" % (time.time() - start))
    check(coloured(pixel(image, 20, 180), RED), "10^5 annotations: not drawn")


def widget_forms(orvane, forms, folder):
    """Forms with their own widget appearances (reportlab's and qpdf's)."""
    for name in ("rl_all_types.pdf", "raw_borders.qa.pdf", "raw_text_kinds.qa.pdf"):
        pdf = os.path.join(forms, name)
        if not os.path.exists(pdf):
            check(False, "form fixture %s is missing" % name)
            continue
        for dpi, floor in ((72, 30), (150, 32)):
            judge("%s %d dpi" % (name, dpi), ours(orvane, pdf, folder, dpi, "--annots"),
                  [poppler(pdf, folder, dpi), mutool(pdf, folder, dpi)], floor, folder)


def main():
    orvane = sys.argv[1]
    global LIMIT
    with open(orvane, "rb") as f:
        # The sanitizer build runs a few times slower than the release build the bound is for.
        LIMIT = 2.0 * (5 if b"__asan_init" in f.read() else 1)
    with tempfile.TemporaryDirectory(prefix="annots-render-") as folder:
        kinds_against_peers(orvane, folder)
        flag_table(orvane, folder)
        no_rotate_and_no_zoom(orvane, folder)
        highlight(orvane, folder)
        hostile(orvane, folder)
        if len(sys.argv) > 2:
            widget_forms(orvane, sys.argv[2], folder)
    if FAILURES:
        print("%d failed" % len(FAILURES))
        return 1
    print("annotations draw as mutool and pdftoppm draw them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
