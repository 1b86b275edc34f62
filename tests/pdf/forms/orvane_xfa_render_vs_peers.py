#!/usr/bin/env python3
"""The XFA renderer against mutool and pdftoppm: `orvane render --xfa` of the XFA rendering
fixture at 150 dpi against `mutool draw` and `pdftoppm` of its reference page, a plain PDF page
drawing the same rectangles, lines, arcs, fills, borders and marks. Text areas (listed by the
fixture script) are painted over in both images; the rest must agree: PSNR >= 30 dB and at most
0.5 % of the pixels differing by more than 10 %.

  orvane_xfa_render_vs_peers.py ORVANE FIXTURES
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile

DPI = 150


def run(*args):
    done = subprocess.run(list(args), capture_output=True, timeout=120)
    if done.returncode not in (0, 1) or (done.returncode == 1 and args[0] != "compare"):
        sys.exit("%s failed (%d): %s" % (" ".join(args), done.returncode, done.stderr.decode(errors="replace")))
    return done


def masked(path, masks, out):
    scale = DPI / 72.0
    draws = []
    for x, y, w, h in masks:
        draws += ["-draw", "rectangle %d,%d %d,%d" % (math.floor(x * scale), math.floor(y * scale),
                                                      math.ceil((x + w) * scale), math.ceil((y + h) * scale))]
    run("convert", path, "-alpha", "off", "-fill", "white", "-stroke", "none", *draws, out)


def compare(a, b, metric, fuzz=None):
    args = ["compare", "-metric", metric]
    if fuzz:
        args += ["-fuzz", fuzz]
    done = run(*args, a, b, "null:")
    text = done.stderr.decode().strip()
    match = re.match(r"([0-9.e+-]+|inf)", text)
    if not match:
        sys.exit("compare gave no figure: %s" % text)
    return float(match.group(1))


def main():
    orvane, fixtures = sys.argv[1], sys.argv[2]
    source = os.path.join(fixtures, "xfa_render.pdf")
    reference = os.path.join(fixtures, "xfa_render.ref.pdf")
    with open(os.path.join(fixtures, "xfa_render.mask.json")) as f:
        masks = json.load(f)["masks"]
    with tempfile.TemporaryDirectory() as tmp:
        ours = os.path.join(tmp, "ours.png")
        out = subprocess.run([orvane, "render", source, "--xfa", "-r", str(DPI), "-o", ours], capture_output=True,
                             timeout=120)
        if out.returncode != 0:
            sys.exit("orvane render --xfa failed: %s" % out.stderr.decode(errors="replace"))
        peers = {"mutool": os.path.join(tmp, "mutool.png"), "pdftoppm": os.path.join(tmp, "pdftoppm")}
        run("mutool", "draw", "-q", "-r", str(DPI), "-o", peers["mutool"], reference, "1")
        run("pdftoppm", "-r", str(DPI), "-png", "-singlefile", reference, peers["pdftoppm"])
        peers["pdftoppm"] += ".png"
        ours_masked = os.path.join(tmp, "ours_m.png")
        masked(ours, masks, ours_masked)
        total = None
        failed = False
        for name, image in peers.items():
            image_masked = os.path.join(tmp, name + "_m.png")
            masked(image, masks, image_masked)
            psnr = compare(ours_masked, image_masked, "PSNR")
            differing = compare(ours_masked, image_masked, "AE", "10%")
            if total is None:
                w, h = run("identify", "-format", "%w %h", ours_masked).stdout.decode().split()
                total = int(w) * int(h)
            share = 100.0 * differing / total
            print("%s: PSNR %.2f dB, AE %.3f %%" % (name, psnr, share))
            if not (psnr >= 30 and share <= 0.5):
                failed = True
        if failed:
            sys.exit("the XFA page differs from its reference")
    print("xfa rendering agrees with mutool and pdftoppm")


if __name__ == "__main__":
    main()
