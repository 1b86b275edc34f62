#!/usr/bin/python3
"""`orvane import` over the metafiles the fixture program writes, against independent peers:
qpdf checks every file and no content stream holds a non-finite number; pdftotext and pdffonts
read the text fixtures; LibreOffice Draw (one batch) renders each fixture as the reference, with
Inkscape as the second opinion where LibreOffice and we differ; hostile files end cleanly and
quickly.

usage: orvane_emf_vs_peers.py ORVANE MAKE_EMF_FIXTURES WORK_FOLDER
"""

import os
import re
import shutil
import subprocess
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from bounded_run import run_bounded  # noqa: E402
from ink_compare import difference  # noqa: E402

ORVANE, MAKER, WORK = sys.argv[1:4]

# Fixture name: kind ("vector" or "text") and the strings of a text fixture, in order.
FIXTURES = {
    "shapes": ("vector", None),
    "curves": ("vector", None),
    # dashes.emf is checked by qpdf only: both peers draw its pen styles as solid lines.
    "mapmodes": ("vector", None),
    "world": ("vector", None),
    "clips": ("vector", None),
    "bitmap_1bpp": ("vector", None),
    "bitmap_4bpp": ("vector", None),
    "bitmap_8bpp": ("vector", None),
    "bitmap_16bpp": ("vector", None),
    "bitmap_16bpp_565": ("vector", None),
    "bitmap_24bpp": ("vector", None),
    "bitmap_24bpp_topdown": ("vector", None),
    "bitmap_32bpp": ("vector", None),
    "text": ("text", ["Metafile text", "Bold serif words", "Привет", "Καλημέρα"]),
    "rotated_text": ("text", None),
    # Character sets 0 (1252), 204 (1251), 161 (1253), 238 (1250) and 255 (OEM, 437).
    "charsets": ("text", ["café", "Привет", "Καλημέρα", "Ščž", "été"]),
    # EMF+ drawings. LibreOffice 7.4 draws no custom line caps, no texture brushes and hatch
    # brushes as their background colour: plus_caps, plus_texture and plus_hatch are checked by
    # qpdf here and by their content in the unit tests.
    "plus_containers": ("vector", None),
    "plus_transforms": ("vector", None),
    "plus_clipmodes": ("vector", None),
    "plus_linear": ("vector", None),
    "plus_pathgradient": ("vector", None),
    "plus_text": ("text", ["EMF+ strings", "Привет мир"]),
}
# Dual files: the EMF+ drawing and its plain stand-in give the same picture.
DUAL = ["plus_dual", "plus_dual_getdc"]
DUAL_LIMIT = 0.02
LIMITS = {"vector": 0.03, "text": 0.08}

# Drawings that the peers turn into metafiles: LibreOffice writes an EMF+ header and GetDC, then
# plain records; Inkscape writes plain EMF.
SVG = {
    "svg_shapes": ("vector", '<rect x="20" y="20" width="200" height="120" fill="#c83030" stroke="#000030" '
                   'stroke-width="4"/><circle cx="330" cy="90" r="70" fill="#30a030"/>'
                   '<path d="M40 200 C 120 320, 260 120, 380 260" fill="none" stroke="#802080" stroke-width="6"/>'),
    "svg_rotated": ("vector", '<g transform="rotate(30 200 150)"><rect x="120" y="100" width="160" height="80" '
                    'fill="#1060c0"/></g><polygon points="40,260 120,180 200,280" fill="#e0a000"/>'),
    "svg_text": ("text", '<text x="30" y="80" font-family="Liberation Sans" font-size="36">Drawn words</text>'
                 '<text x="30" y="160" font-family="Liberation Serif" font-size="30">Second line</text>'),
}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def run(command, timeout=120, env=None):
    return subprocess.run(command, capture_output=True, timeout=timeout, env=env)


def render(pdf, stem):
    run(["pdftoppm", "-r", "96", "-singlefile", "-png", pdf, stem])
    return Image.open(stem + ".png").convert("RGB")


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    fixtures = os.path.join(WORK, "fixtures")
    ours_dir = os.path.join(WORK, "ours")
    peer_dir = os.path.join(WORK, "peer")
    for folder in (fixtures, ours_dir, peer_dir):
        os.makedirs(folder)
    made = run([MAKER, fixtures])
    if made.returncode != 0:
        fail("fixture program: " + made.stderr.decode(errors="replace"))
        return
    env = dict(os.environ, HOME=WORK)
    svg_dir = os.path.join(WORK, "svg")
    os.makedirs(svg_dir)
    for stem, (kind, body) in SVG.items():
        with open(os.path.join(svg_dir, stem + ".svg"), "w") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300">' + body + "</svg>")
    svgs = [os.path.join(svg_dir, stem + ".svg") for stem in SVG]
    run(["soffice", "--headless", "-env:UserInstallation=file://" + os.path.join(WORK, "lo"), "--convert-to", "emf",
         "--outdir", svg_dir] + svgs, timeout=600, env=env)
    for stem, (kind, _) in SVG.items():
        made_emf = os.path.join(svg_dir, stem + ".emf")
        if os.path.exists(made_emf):
            shutil.copy(made_emf, os.path.join(fixtures, "lo_" + stem + ".emf"))
            FIXTURES["lo_" + stem] = (kind, None)
        else:
            fail("%s: LibreOffice wrote no metafile" % stem)
        ink = os.path.join(svg_dir, "ink_" + stem + ".svg")
        shutil.copy(os.path.join(svg_dir, stem + ".svg"), ink)
        run(["inkscape", ink, "--export-type=emf"], timeout=120, env=env)
        if os.path.exists(ink[:-4] + ".emf"):
            shutil.copy(ink[:-4] + ".emf", os.path.join(fixtures, "ink_" + stem + ".emf"))
            FIXTURES["ink_" + stem] = (kind, None)
        else:
            fail("%s: Inkscape wrote no metafile" % stem)

    # Every fixture imports, checks clean and holds only finite numbers.
    for name in sorted(os.listdir(fixtures)):
        stem = name[:-4]
        source = os.path.join(fixtures, name)
        out = os.path.join(ours_dir, stem + ".pdf")
        result = run_bounded([ORVANE, "import", source, "-o", out], 2)
        if stem.startswith("hostile_"):
            if result.returncode not in (0, 1) or not result.within(2):
                fail("%s: exit %d, %s" % (stem, result.returncode, result.describe()))
            if result.returncode == 1 and b'"error":16389' not in result.stdout:
                fail("%s: %s" % (stem, result.stdout))
            if result.returncode != 0:
                continue
        elif result.returncode != 0:
            fail("%s: import failed: %s" % (stem, result.stdout + result.stderr))
            continue
        check = run(["qpdf", "--check", out])
        if check.returncode != 0 or b"No syntax or stream encoding errors" not in check.stdout:
            fail("%s: qpdf --check: %s" % (stem, check.stdout[-300:]))
        qdf = os.path.join(ours_dir, stem + ".qdf")
        run(["qpdf", "--qdf", "--object-streams=disable", out, qdf])
        with open(qdf, "rb") as f:
            text = f.read().decode("latin-1")
        if re.search(r"(?i)\b(nan|inf|infinity)\b", text):
            fail("%s: a non-finite number in the content" % stem)

    # Text: the strings come back, each font is listed once.
    for stem, (kind, strings) in FIXTURES.items():
        if not strings:
            continue
        pdf = os.path.join(ours_dir, stem + ".pdf")
        lines = [l.strip() for l in run(["pdftotext", pdf, "-"]).stdout.decode().splitlines() if l.strip()]
        if lines != strings:
            fail("%s: pdftotext gave %r" % (stem, lines))
        fonts = run(["pdffonts", pdf]).stdout.decode().splitlines()[2:]
        names = [f.split()[0] for f in fonts if f.strip()]
        if len(names) != len(set(names)):
            fail("%s: fonts listed more than once: %r" % (stem, names))

    # Dual files with EMF+ and without: the same picture.
    for stem in DUAL:
        plain = os.path.join(ours_dir, stem + "_plain.pdf")
        run([ORVANE, "import", os.path.join(fixtures, stem + ".emf"), "-o", plain, "--no-emfplus"])
        with_plus = render(os.path.join(ours_dir, stem + ".pdf"), os.path.join(ours_dir, stem))
        without = render(plain, os.path.join(ours_dir, stem + "_plain"))
        d = difference(with_plus, without, False)
        print("%-22s %.3f %s" % (stem + " on/off", d, "ok" if d <= DUAL_LIMIT else "too far"))
        if d > DUAL_LIMIT:
            fail("%s: EMF+ on and off differ in %.3f of ink pixels" % (stem, d))

    # Bitmaps: one image of the fixture's 32 x 24 pixels each, by pdfimages.
    for stem in FIXTURES:
        if not stem.startswith("bitmap_"):
            continue
        listed = run(["pdfimages", "-list", os.path.join(ours_dir, stem + ".pdf")]).stdout.decode().splitlines()[2:]
        sizes = [(l.split()[3], l.split()[4]) for l in listed if l.strip()]
        if sizes != [("32", "24")]:
            fail("%s: pdfimages -list gave %r" % (stem, sizes))

    # Renders against LibreOffice (one batch), Inkscape where the two disagree.
    sources = [os.path.join(fixtures, stem + ".emf") for stem in FIXTURES]
    run(["soffice", "--headless", "-env:UserInstallation=file://" + os.path.join(WORK, "lo"), "--convert-to",
         "pdf", "--outdir", peer_dir] + sources, timeout=600, env=env)
    for stem, (kind, _) in FIXTURES.items():
        reference = os.path.join(peer_dir, stem + ".pdf")
        if not os.path.exists(reference):
            fail("%s: LibreOffice wrote nothing" % stem)
            continue
        ours = render(os.path.join(ours_dir, stem + ".pdf"), os.path.join(ours_dir, stem))
        peer = render(reference, os.path.join(peer_dir, stem))
        d = difference(ours, peer, kind == "text")
        limit = LIMITS[kind]
        verdict = "ok"
        if d > limit:
            # A second, independent renderer: LibreOffice is not always right about GDI.
            emf = os.path.join(peer_dir, stem + ".emf")
            shutil.copy(os.path.join(fixtures, stem + ".emf"), emf)
            run(["inkscape", emf, "--export-type=png", "--export-dpi=96"], timeout=120, env=env)
            png = os.path.join(peer_dir, stem + ".png")
            second = None
            if os.path.exists(png):
                image = Image.open(png).convert("RGBA")
                white = Image.new("RGBA", image.size, "white")
                second = difference(ours, Image.alpha_composite(white, image).convert("RGB"), kind == "text")
            if second is not None and second <= limit:
                verdict = "ok (Inkscape %.3f)" % second
            else:
                verdict = "too far"
                fail("%s: %.3f of ink pixels differ from LibreOffice (limit %.2f), Inkscape %s" %
                     (stem, d, limit, "%.3f" % second if second is not None else "none"))
        print("%-22s %.3f %s" % (stem, d, verdict))


main()
if failures:
    sys.exit(1)
print("metafile imports agree with the peers")
