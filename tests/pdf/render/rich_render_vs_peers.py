#!/usr/bin/env python3
"""Draws the rendering test files from their rich content (`orvane render --rich`) and compares
them with `mutool draw`, `pdftoppm` and our page renderer (`orvane render`) at 72 and 150 dpi.

  rich_render_vs_peers.py ORVANE FIXTURE_DIR [--only CLASS,...] [--report]

A page passes at a resolution when
  - PSNR(rich, peer) >= the class floor of the page renderer's files, or lies within 1.5 dB of
    PSNR(page renderer, that peer), for the peer the rich drawing comes closer to;
  - it is not blank where the peers draw: AE(rich, white) >= 0.5 x AE(mutool, white);
  - on the files marked period=N, the bars of an N-unit cell repeat every N·R/72 pixels (each
    step within a pixel, the mean within half a pixel).
"""

import os
import re
import struct
import subprocess
import sys
import tempfile

# class: PSNR floor at 72 dpi, at 150 dpi (None: the page renderer's band only), AE fuzz in %
CLASSES = {
    "paths": (30, 32, 10),
    "text": (24, 26, 25),
    "text14": (None, None, 30),
    "installed": (26, 22, 30),
    "images": (35, 35, 5),
    "scaled": (28, 28, 15),
    "shadings": (30, 32, 10),
    "masks": (28, 30, 15),
    "tiling": (26, 28, 15),
    "optional": (32, 34, 10),
}


def run(args, check=True):
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
    if check and done.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(args), done.stderr.strip()[:300]))
    return done


def size(png):
    with open(png, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def crop(png, w, h, out):
    run(["convert", png, "-crop", "%dx%d+0+0" % (w, h), "+repage", "-alpha", "off", "-type", "TrueColor", out])
    return out


def metric(a, b, kind, fuzz=None):
    args = ["compare", "-metric", kind] + (["-fuzz", "%g%%" % fuzz] if fuzz is not None else [])
    done = run(args + [a, b, "null:"], check=False)
    if done.returncode not in (0, 1):
        raise RuntimeError("compare: " + done.stderr.strip()[:300])
    text = done.stderr.strip().split()[0] if done.stderr.strip() else "0"
    return float("inf") if text == "inf" else float(re.match(r"[0-9.e+-]+", text).group(0))


def bar_edges(png, y):
    """Left edges of the dark runs along row y."""
    done = subprocess.run(["convert", png, "-crop", "x1+0+%d" % y, "+repage", "-colorspace", "gray", "-depth", "8",
                           "gray:-"], stdout=subprocess.PIPE, check=True)
    edges, dark = [], False
    for x, v in enumerate(done.stdout):
        if v < 128 and not dark:
            edges.append(x)
        dark = v < 128
    return edges


def period_reasons(png, period, dpi):
    w, h = size(png)
    edges = bar_edges(png, h // 2)
    if len(edges) < 5:
        return ["no bars drawn"]
    step = period * dpi / 72.0
    reasons = []
    for i in range(1, len(edges)):
        if abs(edges[i] - edges[i - 1] - step) > 1.0:
            reasons.append("bar %d steps %d, not %.2f" % (i, edges[i] - edges[i - 1], step))
            break
    mean = (edges[-1] - edges[0]) / float(len(edges) - 1)
    if abs(mean - step) > 0.5:
        reasons.append("bars repeat every %.2f pixels, not %.2f" % (mean, step))
    return reasons


def main():
    args = sys.argv[1:]
    report = "--report" in args
    only = set(args[args.index("--only") + 1].split(",")) if "--only" in args else None
    orvane, folder = args[0], args[1]
    fixtures = []
    with open(os.path.join(folder, "manifest.txt")) as f:
        for line in f:
            name, kind, extra = line.split()
            if kind in CLASSES and (only is None or kind in only):
                fixtures.append((name, kind, extra))

    verdicts = {}
    with tempfile.TemporaryDirectory(prefix="rich-peers-") as work:
        for name, kind, extra in fixtures:
            pdf = os.path.join(folder, name)
            for dpi in (72, 150):
                rich, page = os.path.join(work, "rich.png"), os.path.join(work, "page.png")
                mutool, poppler = os.path.join(work, "mutool.png"), os.path.join(work, "poppler")
                for f in (rich, page, mutool, poppler + ".png"):
                    if os.path.exists(f):
                        os.remove(f)
                drawn = run([orvane, "render", pdf, "--pages", "1", "-r", str(dpi), "--rich", "-o", rich], check=False)
                run([orvane, "render", pdf, "--pages", "1", "-r", str(dpi), "-o", page], check=False)
                run(["mutool", "draw", "-q", "-r", str(dpi), "-o", mutool, pdf, "1"], check=False)
                run(["pdftoppm", "-r", str(dpi), "-png", "-f", "1", "-l", "1", "-singlefile", pdf, poppler], check=False)
                poppler += ".png"
                if not os.path.exists(mutool) or not os.path.exists(poppler) or not os.path.exists(page):
                    print("%-28s %3d  a peer could not draw it: skipped" % (name, dpi))
                    continue
                reasons = []
                summary = ""
                if drawn.returncode != 0 or not os.path.exists(rich):
                    reasons.append("orvane failed: " + (drawn.stdout + drawn.stderr).strip()[:200])
                else:
                    floor72, floor150, fuzz = CLASSES[kind]
                    floor = floor72 if dpi == 72 else floor150
                    images = {"rich": rich, "page": page, "mutool": mutool, "poppler": poppler}
                    w = min(size(p)[0] for p in images.values())
                    h = min(size(p)[1] for p in images.values())
                    c = {k: crop(p, w, h, os.path.join(work, "c-%s.png" % k)) for k, p in images.items()}
                    white = os.path.join(work, "white.png")
                    run(["convert", "-size", "%dx%d" % (w, h), "xc:white", "-type", "TrueColor", white])
                    psnr, peer = max((metric(c["rich"], c[p], "PSNR"), p) for p in ("mutool", "poppler"))
                    page_psnr = metric(c["page"], c[peer], "PSNR")
                    if not (psnr == float("inf") or (floor is not None and psnr >= floor) or
                            psnr >= page_psnr - 1.5):
                        reasons.append("PSNR %.1f < %s (page renderer %.1f)" % (psnr, floor, page_psnr))
                    ink, mutool_ink = metric(c["rich"], white, "AE", fuzz), metric(c["mutool"], white, "AE", fuzz)
                    if ink < 0.5 * mutool_ink:
                        reasons.append("blank: %d inked pixels against mutool's %d" % (ink, mutool_ink))
                    if extra.startswith("period="):
                        reasons += period_reasons(rich, float(extra.split("=")[1]), dpi)
                    summary = "PSNR %.1f against %s (page renderer %.1f)" % (psnr, peer, page_psnr)
                ok = not reasons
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
    if not failed and verdicts:
        print("rich drawings agree with mutool and pdftoppm")
    return 0 if report or not failed else 1


sys.exit(main())
