#!/usr/bin/env python3
"""`orvane edit IN OUT --thumbnails W H` against pdftoppm and qpdf.

  orvane_thumbnails_vs_pdftoppm.py ORVANE

- Every page's "Thumb" (read back with qpdf) is an 8-bit RGB image that fits W by H with the
  page's proportions as it is seen (a page turned a quarter gives a tall thumbnail), and equals
  pdftoppm's render of that size within 2 levels on average (generated shapes), and in tone and
  layout on the first page of an installed manual.
- A maximum below 10 removes the thumbnails again; a page without extent exits 1 and writes
  nothing; wrong usage exits 2.
"""
import gzip
import math
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from orvane_dests_vs_pdfinfo import write_pdf  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "..", "common"))
from ppm_images import read_ppm  # noqa: E402

ORVANE = sys.argv[1]
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL " + message)


def run(args, timeout=120):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)


def stream(text):
    data = text.encode()
    return b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


SHAPES = ("0.9 0.9 0.2 rg 0 0 400 200 re f 1 0 0 rg 40 40 120 80 re f 0 0 1 rg 220 20 160 160 re f "
          "0 0.5 0 rg 100 150 200 40 re f")


def shapes_file(path, crop=b""):
    write_pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 5 0 R >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Rotate 90 " + crop + b" /Contents 5 0 R >>",
        stream(SHAPES),
    ], path)


def page_objects(pdf):
    out = run(["qpdf", pdf, "--show-pages"]).stdout.decode()
    return re.findall(r"page \d+: (\d+) 0 R", out)


def thumbnail(pdf, page):
    shown = run(["qpdf", pdf, "--show-object=" + page]).stdout.decode()
    found = re.search(r"/Thumb (\d+) 0 R", shown)
    if not found:
        return None
    number = found.group(1)
    dictionary = run(["qpdf", pdf, "--show-object=" + number]).stdout.decode()
    data = run(["qpdf", pdf, "--show-object=" + number, "--filtered-stream-data"]).stdout
    width = int(re.search(r"/Width (\d+)", dictionary).group(1))
    height = int(re.search(r"/Height (\d+)", dictionary).group(1))
    return width, height, dictionary, data


def compare(source, edited, folder, sizes, name, exact=True):
    pages = page_objects(edited)
    check(len(pages) == len(sizes), "%s: %d pages" % (name, len(pages)))
    for index, (page, size) in enumerate(zip(pages, sizes)):
        label = "%s page %d" % (name, index + 1)
        thumb = thumbnail(edited, page)
        check(thumb is not None, label + ": no thumbnail")
        if thumb is None:
            continue
        width, height, dictionary, data = thumb
        check((width, height) == size, "%s: %dx%d, not %dx%d" % (label, width, height, size[0], size[1]))
        check("/DeviceRGB" in dictionary and "/BitsPerComponent 8" in dictionary, label + ": " + dictionary)
        check(len(data) == width * height * 3, label + ": %d bytes" % len(data))
        # pdftoppm takes the size of the page before its rotation.
        turned = "/Rotate 90" in run(["qpdf", source, "--show-object=" + page_objects(source)[index]]).stdout.decode()
        x, y = (height, width) if turned else (width, height)
        prefix = os.path.join(folder, "peer")
        run(["pdftoppm", "-scale-to-x", str(x), "-scale-to-y", str(y), "-f", str(index + 1), "-l", str(index + 1),
             "-singlefile", source, prefix])
        peer = read_ppm(prefix + ".ppm")
        check(peer[:2] == (width, height), "%s: pdftoppm gives %dx%d" % (label, peer[0], peer[1]))
        if peer[:2] != (width, height) or len(data) != len(peer[2]):
            continue
        differences = [a - b for a, b in zip(data, peer[2])]
        if exact:
            mean = sum(abs(d) for d in differences) / len(differences)
            check(mean <= 2, "%s: %.2f levels from pdftoppm on average" % (label, mean))
        else:
            # Small text and downscaled photographs are drawn differently by the two renderers at
            # this size: the tone of the whole and the layout are what must agree.
            tone = sum(differences) / len(differences)
            mse = sum(d * d for d in differences) / len(differences)
            psnr = 10 * math.log10(255 * 255 / mse) if mse else 99
            check(abs(tone) <= 2 and psnr >= 18, "%s: tone %.2f, %.1f dB" % (label, tone, psnr))


def main():
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "shapes.pdf")
        shapes_file(source)
        edited = os.path.join(folder, "thumbs.pdf")
        done = run([ORVANE, "edit", source, edited, "--thumbnails", "80", "80"])
        check(done.returncode == 0, "thumbnails: exit %d %s" % (done.returncode, done.stderr.decode()[-300:]))
        compare(source, edited, folder, [(80, 40), (40, 80)], "shapes")
        check(run(["qpdf", "--check", edited]).returncode == 0, "qpdf --check finds faults")

        removed = os.path.join(folder, "removed.pdf")
        done = run([ORVANE, "edit", edited, removed, "--thumbnails", "9", "100"])
        check(done.returncode == 0, "removal: exit %d" % done.returncode)
        for page in page_objects(removed):
            check(thumbnail(removed, page) is None, "a maximum below 10 leaves a thumbnail")

        manual = "/usr/share/doc/liblcms2-dev/LittleCMS2.14 API.pdf.gz"
        if os.path.exists(manual):
            first = os.path.join(folder, "manual.pdf")
            with gzip.open(manual) as f, open(os.path.join(folder, "whole.pdf"), "wb") as out:
                out.write(f.read())
            run(["qpdf", os.path.join(folder, "whole.pdf"), "--pages", ".", "1", "--", first])
            edited = os.path.join(folder, "manual-thumbs.pdf")
            done = run([ORVANE, "edit", first, edited, "--thumbnails", "96", "96"])
            check(done.returncode == 0, "manual: exit %d %s" % (done.returncode, done.stderr.decode()[-300:]))
            box = run(["pdfinfo", first]).stdout.decode()
            w, h = map(float, re.search(r"Page size:\s+([\d.]+) x ([\d.]+)", box).groups())
            scale = min(96 / w, 96 / h)
            compare(first, edited, folder, [(int(w * scale + 0.5), int(h * scale + 0.5))], "manual", exact=False)

        empty = os.path.join(folder, "empty.pdf")
        shapes_file(empty, b"/CropBox [0 0 0 200]")
        out = os.path.join(folder, "never.pdf")
        done = run([ORVANE, "edit", empty, out, "--thumbnails", "80", "80"], timeout=10)
        check(done.returncode == 1, "a page without extent: exit %d" % done.returncode)
        check(not os.path.exists(out), "a page without extent: a file was written")
        for args in (["--thumbnails", "80"], ["--thumbnails", "80", "-1"], ["--thumbnails", "a", "80"]):
            done = run([ORVANE, "edit", source, out] + args)
            check(done.returncode == 2, "%s: exit %d" % (" ".join(args), done.returncode))

    if FAILURES:
        print("%d failures" % len(FAILURES))
        return 1
    print("thumbnails agree with pdftoppm")
    return 0


if __name__ == "__main__":
    sys.exit(main())
