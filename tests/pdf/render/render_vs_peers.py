#!/usr/bin/env python3
"""Renders the rendering test files with `orvane render`, `mutool draw` and `pdftoppm` at 72 and
150 dpi and compares the pages with ImageMagick's `compare`.

  render_vs_peers.py ORVANE FIXTURE_DIR [--report] [--only CLASS,...] [--font-mode N]

Every page is cropped to the size all three share. A file passes at a resolution when
  - PSNR(ours, peer) >= the class floor, or lies within 1.5 dB of PSNR(pdftoppm, mutool), for the
    peer we come closer to;
  - AE(ours, that peer) at the class fuzz, as a share of the pixels, <= max(class bound,
    1.5 x AE(pdftoppm, mutool));
  - ours is not blank where the peers draw: AE(ours, white) >= 0.5 x AE(mutool, white).
A class passes when all its files pass. --report prints the table and exits 0 whatever the
outcome; otherwise the exit status is 1 when a class fails.
"""

import os
import re
import struct
import subprocess
import sys
import tempfile

# class: (PSNR floor at 72 dpi, at 150 dpi (None: the peers' band only), AE bound in %, fuzz in %)
CLASSES = {
    "paths": (30, 32, 0.3, 10),
    "text": (24, 26, 1, 25),
    "text14": (None, None, 3, 30),
    "installed": (26, 22, 3, 30),  # served by installed families whose designs differ from the peers'
    "images": (35, 35, 0.1, 5),
    "scaled": (28, 28, 1, 15),
    "shadings": (30, 32, 0.5, 10),
    "masks": (28, 30, 1, 15),
    "tiling": (26, 28, 2, 15),
    "optional": (32, 34, 0.1, 10),
}


def run(args, check=True):
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
    if check and done.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(args), done.stderr.strip()[:300]))
    return done


def size(png):
    """Width and height from the PNG's header (IHDR comes first)."""
    with open(png, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise RuntimeError("%s: not a PNG file" % png)
    return struct.unpack(">II", head[16:24])


def crop(png, w, h, out):
    run(["convert", png, "-crop", "%dx%d+0+0" % (w, h), "+repage", "-alpha", "off", "-type", "TrueColor", out])
    return out


def metric(a, b, kind, fuzz=None):
    """compare exits 1 when the images differ and prints the metric on standard error."""
    args = ["compare", "-metric", kind]
    if fuzz is not None:
        args += ["-fuzz", "%g%%" % fuzz]
    done = run(args + [a, b, "null:"], check=False)
    if done.returncode not in (0, 1):
        raise RuntimeError("compare: " + done.stderr.strip()[:300])
    text = done.stderr.strip().split()[0] if done.stderr.strip() else "0"
    if text == "inf":
        return float("inf")
    return float(re.match(r"[0-9.e+-]+", text).group(0))


FONT_MODE = []


def render_all(orvane, pdf, dpi, work):
    """The first page of `pdf` by the three renderers, as PNG paths (None when one fails)."""
    ours = os.path.join(work, "ours.png")
    mutool = os.path.join(work, "mutool.png")
    poppler = os.path.join(work, "poppler")
    for f in (ours, mutool, poppler + "-1.png"):
        if os.path.exists(f):
            os.remove(f)
    results = {}
    done = run([orvane, "render", pdf, "--pages", "1", "-r", str(dpi), "-o", ours] + FONT_MODE, check=False)
    results["ours"] = ours if done.returncode == 0 else None
    run(["mutool", "draw", "-q", "-r", str(dpi), "-o", mutool, pdf, "1"], check=False)
    results["mutool"] = mutool if os.path.exists(mutool) else None
    run(["pdftoppm", "-r", str(dpi), "-png", "-f", "1", "-l", "1", "-singlefile", pdf, poppler], check=False)
    results["poppler"] = poppler + ".png" if os.path.exists(poppler + ".png") else None
    return results, (done.stdout + done.stderr).strip()


def judge(kind, dpi, images, work):
    floor72, floor150, bound, fuzz = CLASSES[kind]
    floor = floor72 if dpi == 72 else floor150
    w = min(size(p)[0] for p in images.values())
    h = min(size(p)[1] for p in images.values())
    ours = crop(images["ours"], w, h, os.path.join(work, "c-ours.png"))
    mutool = crop(images["mutool"], w, h, os.path.join(work, "c-mutool.png"))
    poppler = crop(images["poppler"], w, h, os.path.join(work, "c-poppler.png"))
    white = os.path.join(work, "white.png")
    run(["convert", "-size", "%dx%d" % (w, h), "xc:white", "-type", "TrueColor", white])
    pixels = float(w * h)

    peers_psnr = metric(poppler, mutool, "PSNR")
    peers_ae = metric(poppler, mutool, "AE", fuzz) / pixels * 100
    best = max(((metric(ours, peer, "PSNR"), peer) for peer in (mutool, poppler)), key=lambda t: t[0])
    psnr, peer = best
    ae = metric(ours, peer, "AE", fuzz) / pixels * 100
    ours_ink = metric(ours, white, "AE", fuzz)
    mutool_ink = metric(mutool, white, "AE", fuzz)

    reasons = []
    psnr_ok = (floor is not None and psnr >= floor) or psnr == float("inf") or \
        (peers_psnr != float("inf") and psnr >= peers_psnr - 1.5) or peers_psnr == float("inf") and psnr == peers_psnr
    if not psnr_ok:
        reasons.append("PSNR %.1f < %s (peers %.1f)" % (psnr, floor if floor is not None else "band", peers_psnr))
    if ae > max(bound, 1.5 * peers_ae):
        reasons.append("AE %.3f%% > max(%g%%, 1.5 x %.3f%%)" % (ae, bound, peers_ae))
    if ours_ink < 0.5 * mutool_ink:
        reasons.append("blank: %d inked pixels against mutool's %d" % (ours_ink, mutool_ink))
    summary = "PSNR %.1f (peers %.1f) AE %.3f%% (peers %.3f%%)" % (psnr, peers_psnr, ae, peers_ae)
    return not reasons, summary, reasons


def main():
    args = sys.argv[1:]
    report = "--report" in args
    only = None
    if "--only" in args:
        only = set(args[args.index("--only") + 1].split(","))
    if "--font-mode" in args:
        FONT_MODE.extend(["--font-mode", args[args.index("--font-mode") + 1]])
    orvane, folder = args[0], args[1]
    fixtures = []
    with open(os.path.join(folder, "manifest.txt")) as f:
        for line in f:
            name, kind, _ = line.split()
            if kind in CLASSES and (only is None or kind in only):
                fixtures.append((name, kind))

    verdicts = {}
    with tempfile.TemporaryDirectory(prefix="render-peers-") as work:
        for name, kind in fixtures:
            for dpi in (72, 150):
                images, output = render_all(orvane, os.path.join(folder, name), dpi, work)
                if images["mutool"] is None or images["poppler"] is None:
                    print("%-28s %3d  peers could not draw it: skipped" % (name, dpi))
                    continue
                if images["ours"] is None:
                    ok, summary, reasons = False, "orvane failed", [output[:200]]
                else:
                    ok, summary, reasons = judge(kind, dpi, images, work)
                verdicts.setdefault(kind, []).append(ok)
                print("%-28s %3d %-8s %s %s%s" % (name, dpi, kind, "pass" if ok else "FAIL", summary,
                                                   "" if ok else ": " + "; ".join(reasons)))
                sys.stdout.flush()
    failed = [k for k, v in verdicts.items() if not all(v)]
    print()
    for kind in CLASSES:
        if kind in verdicts:
            v = verdicts[kind]
            print("class %-9s %s (%d of %d)" % (kind, "passes" if all(v) else "FAILS", sum(v), len(v)))
    if not failed:
        print("render classes agree with mutool and pdftoppm")
    return 0 if report or not failed else 1


if __name__ == "__main__":
    sys.exit(main())
