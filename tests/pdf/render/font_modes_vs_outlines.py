#!/usr/bin/env python3
"""Renders the text test files with `orvane render` at 150 dpi in font mode 0 (outlines) and
font mode 2 (installed faces and faces of the fonts' own programs), and the WinAnsi TrueType
pages once more with --unicode-text, and compares them with ImageMagick's `compare`.

  font_modes_vs_outlines.py ORVANE FIXTURE_DIR

Every text page in mode 2 must reach PSNR >= 35 dB against mode 0, and every WinAnsi TrueType
page drawn as Unicode text PSNR >= 35 dB against the same page drawn as glyph runs.
"""

import os
import re
import subprocess
import sys
import tempfile

FLOOR = 35.0
TEXT_CLASSES = ("text", "text14", "installed")
# Pages in WinAnsi TrueType fonts: embedded, a subset of an installed font, and not embedded.
WINANSI_TRUETYPE = ("text_truetype_ops.pdf", "text_truetype_subset.pdf", "text_nonembedded_truetype.pdf")


def render(orvane, pdf, out, *options):
    done = subprocess.run([orvane, "render", pdf, "--pages", "1", "-r", "150", "-o", out] + list(options),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
    if done.returncode != 0:
        raise RuntimeError("%s %s: %s" % (pdf, " ".join(options), done.stderr.strip()[:300]))


def psnr(a, b):
    done = subprocess.run(["compare", "-metric", "PSNR", a, b, "null:"], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
    text = done.stderr.strip().split()[0] if done.stderr.strip() else "0"
    return float("inf") if text == "inf" else float(re.match(r"[0-9.e+-]+", text).group(0))


def main():
    orvane, folder = sys.argv[1], sys.argv[2]
    with open(os.path.join(folder, "manifest.txt")) as f:
        files = [line.split()[0] for line in f if line.split()[1] in TEXT_CLASSES]
    failures = []
    with tempfile.TemporaryDirectory(prefix="font-modes-") as work:
        for name in files:
            pdf = os.path.join(folder, name)
            outlines, faces = os.path.join(work, "0.png"), os.path.join(work, "2.png")
            render(orvane, pdf, outlines, "--font-mode", "0")
            render(orvane, pdf, faces, "--font-mode", "2")
            value = psnr(outlines, faces)
            ok = value >= FLOOR
            print("%-32s mode 2 against mode 0: PSNR %5.1f %s" % (name, value, "pass" if ok else "FAIL"))
            if not ok:
                failures.append(name)
            if name in WINANSI_TRUETYPE:
                text = os.path.join(work, "2u.png")
                render(orvane, pdf, text, "--font-mode", "2", "--unicode-text")
                value = psnr(faces, text)
                ok = value >= FLOOR
                print("%-32s Unicode text against glyph runs: PSNR %5.1f %s" % (name, value, "pass" if ok else "FAIL"))
                if not ok:
                    failures.append(name + " (Unicode text)")
            sys.stdout.flush()
    if failures:
        print("font modes differ: " + ", ".join(failures))
        return 1
    print("font modes agree with outlines")
    return 0


sys.exit(main())
