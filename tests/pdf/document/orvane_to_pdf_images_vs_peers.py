#!/usr/bin/env python3
"""`orvane to-pdf` on PNG, JPEG, 1-bit and multi-page TIFF images, read back by the peers.

  orvane_to_pdf_images_vs_peers.py ORVANE

Every page has the box img2pdf gives the same image (and tiff2pdf for TIFF) within 0.01 pt;
the image of a Flate page decodes (pdfimages) to exactly the source pixels, mutool draws a Flate
page at the image's resolution as exactly the source pixels, and pdftoppm draws each page byte for
byte as it draws img2pdf's page (pdftoppm itself is a level off the source on most pixels of
either file); a 2480 x 3508 frame at 300 dpi is an A4 page; every output passes qpdf --check and
mutool draw without a warning.
"""
import glob
import json
import os
import subprocess
import sys
import tempfile

ORVANE = sys.argv[1]
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def run(*args, ok=True):
    result = subprocess.run(args, capture_output=True, text=True)
    if ok and result.returncode != 0:
        raise SystemExit("%s failed (%d): %s" % (args[0], result.returncode, result.stderr))
    return result


def boxes(path):
    """Each page's MediaBox as qpdf reads it, unrounded."""
    data = json.loads(run("qpdf", "--json=2", "--json-key=qpdf", "--json-key=pages", path).stdout)
    objects = data["qpdf"][1]

    def resolved(value):
        return objects["obj:" + value]["value"] if isinstance(value, str) and value.endswith(" R") else value

    result = []
    for page in data["pages"]:
        box = resolved(objects["obj:" + page["object"]]["value"]["/MediaBox"])
        result.append([float(resolved(v)) for v in box])
    return result


def encodings(path):
    lines = run("pdfimages", "-list", path).stdout.splitlines()[2:]
    return [line.split()[8] for line in lines]


def render(path, page, dpi, stem):
    run("pdftoppm", "-r", str(dpi), "-f", str(page), "-l", str(page), path, stem)
    (name,) = glob.glob(stem + "-*.ppm")
    with open(name, "rb") as f:
        data = f.read()
    os.remove(name)
    return data


def differing_pixels(a, b):
    result = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    try:
        return float(result.stderr.split()[0])
    except (IndexError, ValueError):
        return -1


def clean(path):
    checked = run("qpdf", "--check", path, ok=False)
    drawn = run("mutool", "draw", "-q", "-o", os.devnull, "-F", "png", path, ok=False)
    # This build of mutool has no colour management and says so for every file.
    warnings = [w for w in drawn.stderr.splitlines() if w.strip() and "ICC support is not available" not in w]
    return (checked.returncode == 0 and "WARNING" not in checked.stdout + checked.stderr
            and drawn.returncode == 0 and not warnings)


def main():
    with tempfile.TemporaryDirectory() as folder:
        def at(name):
            return os.path.join(folder, name)

        def im(*args):
            # Without alpha: img2pdf refuses images that have it.
            run("convert", *args[:-1], "-alpha", "off", args[-1])

        # Sources: each image with the density its pages must show.
        im("-size", "200x100", "gradient:red-blue", "-depth", "8", "-units", "PixelsPerInch",
           "-density", "150", at("rgb150.png"))
        im("-size", "2480x3508", "xc:gray70", "-fill", "black", "-draw", "rectangle 100,200 900,1400",
           "-depth", "8", "-units", "PixelsPerInch", "-density", "300", at("a4.png"))
        im("-size", "300x200", "plasma:fractal", "-seed", "7", "-depth", "8", "-units", "PixelsPerInch",
           "-density", "300", "-quality", "90", at("photo300.jpg"))
        im("-size", "160x90", "pattern:checkerboard", "-alpha", "off", "-type", "bilevel", "-units", "PixelsPerInch",
           "-density", "72", "-compress", "Group4", at("mono72.tif"))
        im("-size", "120x80", "xc:white", "-fill", "blue", "-draw", "circle 60,40 60,10", "-depth", "8",
           "-units", "PixelsPerInch", "-density", "72", at("p1.tif"))
        im("-size", "240x100", "gradient:", "-depth", "8", "-units", "PixelsPerInch", "-density", "150",
           at("p2.tif"))
        im("-size", "300x300", "plasma:", "-seed", "3", "-depth", "8", "-units", "PixelsPerInch",
           "-density", "300", at("p3.tif"))
        run("tiffcp", "-c", "none", at("p1.tif"), at("p2.tif"), at("p3.tif"), at("pages.tif"))

        cases = [("rgb150.png", [150]), ("a4.png", [300]), ("photo300.jpg", [300]),
                 ("mono72.tif", [72]), ("pages.tif", [72, 150, 300])]
        for name, dpis in cases:
            source = at(name)
            out = at(name + ".pdf")
            result = run(ORVANE, "to-pdf", source, "-o", out)
            line = json.loads(result.stdout.splitlines()[0])
            check(line["kind"] == "image" and line["pages"] == len(dpis) and line["fonts"] == 0,
                  "%s: the report %s" % (name, line))
            check(clean(out), "%s: qpdf --check or mutool draw complains" % name)
            peers = [("img2pdf", at(name + ".img2pdf.pdf"))]
            run("img2pdf", source, "-o", peers[0][1])
            if name.endswith(".tif"):
                peers.append(("tiff2pdf", at(name + ".tiff2pdf.pdf")))
                run("tiff2pdf", "-z", "-o", peers[1][1], source)
            ours = boxes(out)
            check(len(ours) == len(dpis), "%s: %d pages" % (name, len(ours)))
            for peer, path in peers:
                theirs = boxes(path)
                for i, (a, b) in enumerate(zip(ours, theirs)):
                    check(all(abs(x - y) <= 0.01 for x, y in zip(a, b)),
                          "%s page %d: box %s, %s gives %s" % (name, i + 1, a, peer, b))
            # The image data is the source's pixels wherever the page holds it losslessly.
            stem = at(name + ".image")
            run("pdfimages", "-png", out, stem)
            for i, encoding in enumerate(encodings(out)):
                if encoding != "image":
                    continue
                frame = "%s[%d]" % (source, i) if name.endswith(".tif") else source
                extracted = "%s-%03d.png" % (stem, i)
                check(differing_pixels(frame, extracted) == 0, "%s page %d: image pixels differ" % (name, i + 1))
            for i, dpi in enumerate(dpis):
                check(render(out, i + 1, dpi, at("ours")) == render(peers[0][1], i + 1, dpi, at("peer")),
                      "%s page %d: drawn unlike img2pdf's page at %d dpi" % (name, i + 1, dpi))
            for i, (encoding, dpi) in enumerate(zip(encodings(out), dpis)):
                if encoding != "image":
                    continue
                drawn = at("drawn.png")
                run("mutool", "draw", "-q", "-r", str(dpi), "-o", drawn, out, str(i + 1), ok=False)
                frame = "%s[%d]" % (source, i) if name.endswith(".tif") else source
                check(differing_pixels(frame, drawn) == 0,
                      "%s page %d: mutool draws it unlike the source at %d dpi" % (name, i + 1, dpi))
            if name == "a4.png":
                check(abs(ours[0][2] - 595.2) <= 0.01 and abs(ours[0][3] - 841.92) <= 0.01,
                      "A4 frame at 300 dpi: %s" % ours[0])
    if FAILURES:
        print("%d failures" % len(FAILURES))
        return 1
    print("image pages agree with the peers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
