#!/usr/bin/python3
"""DXF imports against ezdxf's own renderer.

Every fixture of the drawn kinds (tests/data/make_dxf_fixtures.py) is imported with
`orvane import` and rendered with pdftoppm; ezdxf draws the same drawing (`ezdxf draw --dpi 72`,
light ink on a dark background; its command takes text files only, so binary files are saved as
text by ezdxf first). Both pictures are made black and white and cropped to their ink; ours is
rendered again at the scale that gives it the peer's ink size, and our strokes (one drawing unit
wide, so wider than the peer's one pixel at larger scales) are thinned to about a pixel. At least
97 % of our ink must lie within 2 pixels of the peer's, and the reverse.

usage: orvane_dxf_vs_peers.py ORVANE WORK_FOLDER
"""

import json
import os
import shutil
import subprocess
import sys

import ezdxf
import numpy
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE_SCRIPT = os.path.join(HERE, "..", "data", "make_dxf_fixtures.py")
AGREEMENT = 0.97
REACH = 2


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=False, **kwargs)


def ink_of_peer(path):
    grey = numpy.asarray(Image.open(path).convert("L"), dtype=numpy.int16)
    background = int(numpy.median(grey))
    return grey > background + 60


def ink_of_ours(path):
    grey = numpy.asarray(Image.open(path).convert("L"), dtype=numpy.int16)
    return grey < 160


def crop(ink):
    rows = numpy.flatnonzero(ink.any(axis=1))
    cols = numpy.flatnonzero(ink.any(axis=0))
    if rows.size == 0:
        return None
    return ink[rows[0]:rows[-1] + 1, cols[0]:cols[-1] + 1]


def grow(ink, reach):
    grown = ink.copy()
    height, width = ink.shape
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            if dx * dx + dy * dy > reach * reach:
                continue
            shifted = numpy.zeros_like(ink)
            shifted[max(dy, 0):height + min(dy, 0), max(dx, 0):width + min(dx, 0)] = \
                ink[max(-dy, 0):height + min(-dy, 0), max(-dx, 0):width + min(-dx, 0)]
            grown |= shifted
    return grown


def thin(ink, steps):
    """Erodes `steps` pixels from every side of the strokes (a cross each step)."""
    for _ in range(steps):
        kept = ink.copy()
        kept[1:, :] &= ink[:-1, :]
        kept[:-1, :] &= ink[1:, :]
        kept[:, 1:] &= ink[:, :-1]
        kept[:, :-1] &= ink[:, 1:]
        ink = kept
    return ink


def within(a, b):
    """The share of a's ink within REACH pixels of b's."""
    total = a.sum()
    return 1.0 if total == 0 else float((a & grow(b, REACH)).sum()) / total


def render_ours(pdf, resolution, stem):
    run(["pdftoppm", "-r", "%.4f" % resolution, "-png", "-singlefile", pdf, stem])
    return crop(ink_of_ours(stem + ".png"))


def main():
    orvane, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    fixtures = os.path.join(work, "fixtures")
    os.makedirs(fixtures)
    run(["/usr/bin/python3", FIXTURE_SCRIPT, fixtures], timeout=600)
    with open(os.path.join(fixtures, "manifest.txt")) as f:
        entries = [line.split() for line in f if line.strip()]
    compared = 0
    worst = 1.0
    for name, kind in entries:
        if kind != "drawn":
            continue
        source = os.path.join(fixtures, name)
        stem = os.path.join(work, name.replace(".", "_"))
        result = run([orvane, "import", source, "-o", stem + ".pdf"], timeout=120)
        try:
            line = json.loads(result.stdout.strip().splitlines()[-1])
        except (ValueError, IndexError):
            fail("%s: no JSON line (%s)" % (name, result.stderr.strip()))
        if result.returncode != 0 or line.get("status") != 0:
            fail("%s: import failed: %s" % (name, result.stdout.strip()))
        if line["entities"]["drawn"] == 0:
            fail("%s: nothing drawn" % name)
        text = source
        if name.endswith(".bin.dxf"):
            text = stem + "_text.dxf"
            ezdxf.readfile(source).saveas(text)
        peer_png = stem + "_peer.png"
        run(["ezdxf", "draw", text, "-o", peer_png, "--dpi", "72"], timeout=300)
        if not os.path.exists(peer_png):
            fail("%s: ezdxf drew nothing" % name)
        peer = crop(ink_of_peer(peer_png))
        ours = render_ours(stem + ".pdf", 72, stem + "_ours")
        if peer is None or ours is None:
            fail("%s: no ink (peer %s, ours %s)" % (name, peer is not None, ours is not None))
        # The scale that gives our ink the peer's size, along the longer side.
        if peer.shape[1] >= peer.shape[0]:
            scale = (peer.shape[1] - 1) / max(ours.shape[1] - 1, 1)
        else:
            scale = (peer.shape[0] - 1) / max(ours.shape[0] - 1, 1)
        ours = render_ours(stem + ".pdf", 72 * scale, stem + "_ours")
        ours = numpy.asarray(Image.fromarray(ours.astype(numpy.uint8) * 255).resize(
            (peer.shape[1], peer.shape[0]), Image.NEAREST)) > 127
        # Our strokes are one drawing unit wide and grow with the scale, the peer's stay one pixel
        # wide: ours are thinned to about a pixel before they are held against the peer's.
        forward, backward = within(thin(ours, int(round((scale - 1) / 2))), peer), within(peer, ours)
        worst = min(worst, forward, backward)
        print("%-28s ours in peer %.3f, peer in ours %.3f" % (name, forward, backward))
        if forward < AGREEMENT or backward < AGREEMENT:
            fail("%s: ink agreement %.3f / %.3f below %.2f" % (name, forward, backward, AGREEMENT))
        compared += 1
    if compared < 20:
        fail("only %d drawings compared" % compared)
    print("dxf imports agree with ezdxf: %d drawings, worst agreement %.3f" % (compared, worst))


if __name__ == "__main__":
    main()
