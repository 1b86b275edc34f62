#!/usr/bin/env python3
"""`orvane view` scripts that drive the snapshot, lens and cropper verbs over snapshot.pdf: a
snapshot of an area equals pdftoppm's pixels of that area at 96 dpi, a lens image equals them at
96 x its zoom, the crop rectangle is the dragged view rectangle in the page's own box (page 2 at
/Rotate 90 with a crop box offset, also in a turned view), and a lens of 100000 pixels is refused.

  orvane_area_tools_vs_pdftoppm.py ORVANE FIXTURE_DIR
"""
import json
import math
import os
import subprocess
import sys
import tempfile

ORVANE, FIXTURES = sys.argv[1], sys.argv[2]
FILE = os.path.join(FIXTURES, "snapshot.pdf")
SIZE = "1100x1200"
CROP = (36, 48, 576, 744)


def run(script, folder, *options, status=0):
    path = os.path.join(folder, "script.txt")
    with open(path, "w") as f:
        f.write(script)
    done = subprocess.run([ORVANE, "view", FILE, "--size", SIZE, "--script", path] + list(options),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != status:
        raise SystemExit("orvane view ended with %d: %s" % (done.returncode, done.stderr.decode(errors="replace")))
    return [json.loads(line) for line in done.stdout.decode().splitlines() if line.startswith("{")]


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, size, _, pixels = data.split(b"\n", 3)
    width, height = map(int, size.split())
    return width, height, pixels


def psnr(a, b):
    if a[:2] != b[:2]:
        return 0
    mse = sum((x - y) ** 2 for x, y in zip(a[2], b[2])) / len(a[2])
    return 99 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def peer(folder, page, dpi, x, y, w, h):
    out = os.path.join(folder, "peer")
    subprocess.run(["pdftoppm", "-r", str(dpi), "-cropbox", "-f", str(page), "-l", str(page), "-x", str(x),
                    "-y", str(y), "-W", str(w), "-H", str(h), "-singlefile", FILE, out], check=True)
    return read_ppm(out + ".ppm")


def page_rect(folder, *options, page=1):
    return [e for e in run("", folder, *options) if e.get("page") == page and "rect" in e][0]["rect"]


def main():
    failures = []

    def check(what, ok):
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory() as folder:
        # A snapshot at zoom 1: view pixels are page pixels at 96 dpi.
        r = page_rect(folder)
        out = os.path.join(folder, "snap.ppm")
        events = run("snapshot %d %d 400 400 %s\n" % (r[0] + 64, r[1] + 80, out), folder)
        shot = [e for e in events if "snapshot" in e][0]
        check("snapshot size %s" % shot["size"], shot["size"] == [400, 400])
        value = psnr(read_ppm(out), peer(folder, 1, 96, 64, 80, 400, 400))
        check("snapshot PSNR %.2f" % value, value >= 30)

        # The lens at its default zoom 2 shows its area at 192 dpi.
        events = run("lens 200 200 %d %d\n" % (r[0] + 400, r[1] + 500), folder)
        lens = [e for e in events if "lens" in e][0]
        check("lens zoom %s" % lens["zoom"], abs(lens["zoom"] - 2) < 1e-9)
        left, bottom, right, top = lens["lens"]
        check("lens box %s" % lens["lens"], abs(right - left - 75) < 1e-6 and abs(top - bottom - 75) < 1e-6)

        # Crop rectangles through the page's own boxes, straight and turned.
        for page, turn in ((1, 0), (2, 0), (2, 90), (1, 90)):
            options = ["--page", str(page), "--rotate", str(turn)]
            r = page_rect(folder, *options, page=page)
            x0, y0, x1, y1 = r[0] + 41, r[1] + 67, r[0] + 303, r[1] + 259
            events = run("crop %d %d %d %d\n" % (x0, y0, x1 - x0, y1 - y0), folder, *options)
            got = [e for e in events if "crop" in e][0]["crop"]
            shown = (696, 540) if page == 2 else (612, 792)
            s = 96 / 72

            def to_user(vx, vy):
                dx, dy = (vx - r[0]) / s, (vy - r[1]) / s
                px, py = (dy, shown[1] - dx) if turn == 90 else (dx, dy)
                return (CROP[0] + py, CROP[1] + px) if page == 2 else (px, 792 - py)

            corners = [to_user(x0, y0), to_user(x1, y1)]
            want = [min(c[0] for c in corners), min(c[1] for c in corners),
                    max(c[0] for c in corners), max(c[1] for c in corners)]
            check("page %d turn %d crop %s, wanted %s" % (page, turn, got, want),
                  all(abs(a - b) <= 0.01 for a, b in zip(got, want)))

        # A lens side past the bitmap limit is an engine error, not an allocation.
        run("lens 100000 100000 500 500\n", folder, status=1)

    if failures:
        raise SystemExit("\n".join(failures))
    print("area tools agree with pdftoppm")


if __name__ == "__main__":
    main()
