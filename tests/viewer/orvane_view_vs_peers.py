#!/usr/bin/env python3
"""`orvane view -o` against pdftoppm and mutool: the viewer's picture of a page, cut to the page rectangle
it reports, beside pdftoppm's picture of the same page's crop box at 96 × zoom dpi, at a few
zooms, rotations and view modes. For a turned view pdftoppm draws a copy of the file whose page
qpdf turned by the same angle, so each side rounds the turned page its own way.

  orvane_view_vs_peers.py ORVANE

The same against `mutool draw -r`. Prints "view agrees with pdftoppm and mutool" when every case
reaches 30 dB against both, differs from pdftoppm in at most 0.5 % of its pixels at a fuzz of
10 %, and from mutool in at most 0.5 % more than the two peers differ from each other. The pages
with annotations (annots.pdf, and live.pdf with the kinds the live layer draws) are held to 30 dB or, where the peers themselves draw its appearances
further apart, to within 1.5 dB of their PSNR against each other.
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
sys.path.insert(0, os.path.join(HERE, "..", "data"))
from ppm_images import ae, crop, psnr, read_ppm  # noqa: E402


def run(args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def main():
    orvane = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, os.path.join(HERE, "..", "data", "make_viewer_fixtures.py"), tmp],
                       check=True, capture_output=True)
        cases = []
        for name, page in (("rects.pdf", 2), ("rotated.pdf", 1), ("rotated.pdf", 2), ("annots.pdf", 1),
                           ("live.pdf", 1), ("live.pdf", 2)):
            for zoom in (0.5, 1, 2):
                for rotation in (0, 90, 270):
                    for mode in (1, 3, 4):
                        if zoom != 1 and mode != 1:
                            continue
                        cases.append((name, page, zoom, rotation, mode))
        for name, page, zoom, rotation, mode in cases:
            label = "%s page %d zoom %g rotation %d mode %d" % (name, page, zoom, rotation, mode)
            path = os.path.join(tmp, name)
            out = os.path.join(tmp, "view.ppm")
            size = "2400x2400" if zoom > 1 else "1400x1400"
            lines = run([orvane, "view", path, "--size", size, "--mode", str(mode), "--zoom", str(zoom),
                         "--rotate", str(rotation), "--page", str(page), "-o", out]).splitlines()
            rects = [json.loads(line) for line in lines if line.startswith('{"page"')]
            rect = next((r["rect"] for r in rects if r["page"] == page), None)
            if rect is None:
                failures.append("%s: page not visible" % label)
                continue
            view = crop(read_ppm(out), *rect)
            peer_base = os.path.join(tmp, "peer")
            source = path
            if rotation:
                source = os.path.join(tmp, "turned.pdf")
                subprocess.run(["qpdf", path, "--rotate=+%d:%d" % (rotation, page), source], check=True)
            subprocess.run(["pdftoppm", "-r", "%g" % (96 * zoom), "-cropbox", "-f", str(page), "-l", str(page),
                            "-singlefile", source, peer_base], check=True)
            mutool_out = os.path.join(tmp, "mutool.ppm")
            subprocess.run(["mutool", "draw", "-q", "-r", "%g" % (96 * zoom), "-o", mutool_out, source, str(page)],
                           check=True, capture_output=True)
            pdftoppm, mutool = read_ppm(peer_base + ".ppm"), read_ppm(mutool_out)
            # The two peers differ between themselves too (their edges and text antialiasing): the
            # viewer may differ from mutool as much as pdftoppm does, and 0.5 % more.
            pw, ph = min(pdftoppm[0], mutool[0]), min(pdftoppm[1], mutool[1])
            mutual = ae(crop(pdftoppm, 0, 0, pw, ph), crop(mutool, 0, 0, pw, ph), 0.1) / float(pw * ph)
            # The live kinds and widgets of live.pdf are drawn over the cached page by the live layer.
            annotated = name in ("annots.pdf", "live.pdf")
            mutual_db = psnr(crop(pdftoppm, 0, 0, pw, ph), crop(mutool, 0, 0, pw, ph))
            for peer_name, peer, allowed in (("pdftoppm", pdftoppm, 0.005), ("mutool", mutool, mutual + 0.005)):
                # The viewer rounds the page rectangle to whole pixels: compare the common part.
                w, h = min(view[0], peer[0]), min(view[1], peer[1])
                if max(abs(view[0] - peer[0]), abs(view[1] - peer[1])) > 1:
                    failures.append("%s vs %s: sizes %dx%d and %dx%d" % (label, peer_name, view[0], view[1], peer[0],
                                                                          peer[1]))
                    continue
                mine, theirs = crop(view, 0, 0, w, h), crop(peer, 0, 0, w, h)
                db = psnr(mine, theirs)
                differing = ae(mine, theirs, 0.1) / float(w * h)
                print("%s vs %s: %.1f dB, %.3f %% differ (peers %.1f dB apart)" % (label, peer_name, db,
                                                                                   differing * 100, mutual_db))
                if annotated:
                    ok = db >= 30 or db >= mutual_db - 1.5
                else:
                    ok = db >= 30 and differing <= allowed
                if not ok:
                    failures.append("%s vs %s: %.1f dB, %.3f %%" % (label, peer_name, db, differing * 100))
    if failures:
        print("\n".join(failures))
        return 1
    print("view agrees with pdftoppm and mutool")
    return 0


if __name__ == "__main__":
    sys.exit(main())
