#!/usr/bin/env python3
"""`orvane page-image` against pdftoppm and mutool: every page of the control fixtures' rectangles
file (one of them turned by 90 degrees) and the words page, at 72, 96 and 300 dpi, drawn through
the page class's off-screen image, beside `pdftoppm -r D -png` and `mutool draw -r D -c rgb` of the
same page. The image has the peers' size (within a pixel, as their rounding differs), and
`compare -metric AE -fuzz 10%` against each peer stays within 1.5 times the peers' AE against each
other (never less than the page's edge length, the antialiasing the peers themselves disagree on).
A page of 10^6 x 10^6 units at 300 dpi is refused by the pixel budget (exit 1) without drawing,
within 2 s of processor time and 512 MB; wrong usage exits 2.

  orvane_page_image_vs_peers.py ORVANE

Prints "page images agree with pdftoppm and mutool" when every case passes.
"""
import json
import os
import resource
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
sys.path.insert(0, os.path.join(HERE, "..", "data"))
from pdf_fixtures import Pdf  # noqa: E402
from ppm_images import crop, read_ppm  # noqa: E402


def write_ppm(path, image):
    w, h, data = image
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(data)


def to_ppm(path, out):
    subprocess.run(["convert", path, "-alpha", "off", out], check=True)
    return read_ppm(out)


def compare_ae(one, two):
    # compare prints the count on standard error and exits 1 when the images differ.
    done = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", one, two, "null:"], capture_output=True,
                          text=True)
    return float(done.stderr.split()[0])


def huge_page(path):
    pdf = Pdf()
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1000000 1000000] /Contents 4 0 R >>")
    pdf.stream(4, b"", b"0 0 1 rg 0 0 1000000 1000000 re f")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))


def check_page(orvane, tmp, pdf, page, dpi, failures):
    label = "%s page %d at %d dpi" % (os.path.basename(pdf), page, dpi)
    ours_png = os.path.join(tmp, "ours.png")
    done = subprocess.run([orvane, "page-image", pdf, str(page), "-r", str(dpi), "-o", ours_png],
                          capture_output=True, text=True)
    if done.returncode != 0:
        failures.append("%s: exit %d %s" % (label, done.returncode, done.stderr.strip()))
        return
    size = json.loads(done.stdout.splitlines()[-1])
    ours = to_ppm(ours_png, os.path.join(tmp, "o.ppm"))
    if (size["width"], size["height"]) != ours[:2]:
        failures.append("%s: reports %s, wrote %dx%d" % (label, size, ours[0], ours[1]))
    base = os.path.join(tmp, "pdftoppm")
    subprocess.run(["pdftoppm", "-r", str(dpi), "-png", "-f", str(page), "-l", str(page), "-singlefile", pdf, base],
                   check=True)
    mutool_png = os.path.join(tmp, "mutool.png")
    subprocess.run(["mutool", "draw", "-q", "-r", str(dpi), "-c", "rgb", "-o", mutool_png, pdf, str(page)],
                   check=True, capture_output=True)
    images = {"pdftoppm": to_ppm(base + ".png", os.path.join(tmp, "p.ppm")),
              "mutool": to_ppm(mutool_png, os.path.join(tmp, "m.ppm")), "ours": ours}
    # Every image cut to the size they share: the page's size rounds differently.
    cw = min(image[0] for image in images.values())
    ch = min(image[1] for image in images.values())
    paths = {}
    for name, image in images.items():
        if abs(image[0] - cw) > 1 or abs(image[1] - ch) > 1:
            failures.append("%s: %s is %dx%d, others %dx%d" % (label, name, image[0], image[1], cw, ch))
        paths[name] = os.path.join(tmp, name + "_cut.ppm")
        write_ppm(paths[name], crop(image, 0, 0, cw, ch))
    mutual = compare_ae(paths["pdftoppm"], paths["mutool"])
    allowed = max(1.5 * mutual, float(cw + ch))
    for name in ("pdftoppm", "mutool"):
        got = compare_ae(paths["ours"], paths[name])
        print("%s: AE vs %s %d (peers %d, allowed %d)" % (label, name, got, mutual, allowed))
        if got > allowed:
            failures.append("%s: AE %d against %s, allowed %d" % (label, got, name, allowed))


def main():
    orvane = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory(prefix="tq-page-image-%d-" % os.getpid()) as tmp:
        subprocess.run([sys.executable, os.path.join(HERE, "..", "data", "make_control_fixtures.py"), tmp],
                       check=True, capture_output=True)
        # First, while no other program has run: the children's peak is then this run's.
        huge = os.path.join(tmp, "huge.pdf")
        huge_page(huge)
        out = os.path.join(tmp, "huge.png")
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        done = subprocess.run([orvane, "page-image", huge, "1", "-r", "300", "-o", out], capture_output=True,
                              text=True)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
        print("huge page: exit %d in %.2f s cpu, %d MB peak (%s)" %
              (done.returncode, cpu, after.ru_maxrss // 1024, done.stderr.strip()))
        if done.returncode != 1 or os.path.exists(out):
            failures.append("huge page: exit %d, image written %s" % (done.returncode, os.path.exists(out)))
        if cpu > 2.0 or after.ru_maxrss > 512 * 1024:
            failures.append("huge page: %.2f s cpu, %d KB" % (cpu, after.ru_maxrss))

        for dpi in (72, 96, 300):
            for page in (1, 2, 3):
                check_page(orvane, tmp, os.path.join(tmp, "rects.pdf"), page, dpi, failures)
            check_page(orvane, tmp, os.path.join(tmp, "words.pdf"), 1, dpi, failures)

        for args in ([], [huge], [huge, "0", "-o", out], [huge, "1"], [huge, "1", "-r", "0", "-o", out],
                     [huge, "1", "-r", "x", "-o", out], [huge, "1", "--bogus", "-o", out]):
            code = subprocess.run([orvane, "page-image"] + args, capture_output=True).returncode
            if code != 2:
                failures.append("usage %s: exit %d" % (args, code))
        code = subprocess.run([orvane, "page-image", os.path.join(tmp, "words.pdf"), "2", "-o", out],
                              capture_output=True).returncode
        if code != 1:
            failures.append("page past the end: exit %d" % code)
    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print("page images agree with pdftoppm and mutool")


if __name__ == "__main__":
    main()
