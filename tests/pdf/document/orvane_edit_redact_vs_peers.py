#!/usr/bin/env python3
"""`orvane edit --redact` and `--remove-image` against pdftotext, pdftoppm, pdfimages and qpdf.

  orvane_edit_redact_vs_peers.py ORVANE

- A ghostscript page (embedded subset font, kerned and spaced strings), and the same page as
  pdftocairo writes it again (its own content and font objects), gets redactions from
  `orvane annotate` over the words pdftotext -bbox places where "SECRET" stands, one with a
  note that holds the word. After --redact: pdftotext finds no "SECRET" and every "KEEP", the
  black overlay is drawn in each area, the rest of the page renders as before (PSNR >= 40 dB
  outside the areas at 72 dpi), qpdf --check is clean and `qpdf --qdf --object-streams=disable`
  holds no "SECRET" bytes and no redaction.
- --remove-image 1 Im1 takes the page's image out (pdfimages -list); a name no page draws exits 1.
"""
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

FAILURES = []

PAGE_PS = """%!
/Helvetica findfont 14 scalefont setfont
72 720 moveto (Name: SECRET-1234 KEEP this line) show
72 690 moveto 3 0 (Spaced SECRET-5678 KEEP) ashow
72 660 moveto (Kerned ) show -1 0 (SECRET) ashow ( KEEP) show
72 630 moveto (A public line KEEP with nothing to hide) show
showpage
"""


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL " + message)


def run(args, timeout=120):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)


def text(pdf):
    return run(["pdftotext", "-q", pdf, "-"]).stdout.decode("utf-8", "replace")


def draw(pdf, folder, name):
    prefix = os.path.join(folder, name)
    run(["pdftoppm", "-r", "72", "-singlefile", pdf, prefix])
    return read_ppm(prefix + ".ppm")


def secret_boxes(pdf, height):
    """The boxes (PDF space) of the words pdftotext finds with SECRET in them."""
    html = run(["pdftotext", "-q", "-bbox", pdf, "-"]).stdout.decode("utf-8", "replace")
    boxes = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                         html):
        if "SECRET" in m.group(5):
            x0, y0, x1, y1 = (float(m.group(i)) for i in range(1, 5))
            boxes.append((x0 - 1, height - y1 - 1, x1 + 1, height - y0 + 1))
    return boxes


def psnr_outside(one, two, boxes, height):
    if one[0] != two[0] or one[1] != two[1]:
        return 0
    width = one[0]
    total, count = 0.0, 0
    for y in range(one[1]):
        for x in range(width):
            px, py = x + 0.5, height - (y + 0.5)
            if any(b[0] - 2 <= px <= b[2] + 2 and b[1] - 2 <= py <= b[3] + 2 for b in boxes):
                continue
            i = 3 * (y * width + x)
            for k in range(3):
                d = one[2][i + k] - two[2][i + k]
                total += d * d
                count += 1
    if total == 0:
        return 99
    return 10 * math.log10(255 * 255 / (total / count))


def redaction(orvane, folder, cairo):
    ps = os.path.join(folder, "page.ps")
    with open(ps, "w") as f:
        f.write(PAGE_PS)
    original = os.path.join(folder, "original.pdf")
    done = run(["ps2pdf", "-sPAPERSIZE=letter", ps, original])
    if done.returncode != 0:
        raise SystemExit("ps2pdf failed: " + done.stderr.decode()[:300])
    if cairo:
        written = os.path.join(folder, "cairo.pdf")
        done = run(["pdftocairo", "-pdf", original, written])
        if done.returncode != 0:
            raise SystemExit("pdftocairo failed: " + done.stderr.decode()[:300])
        original = written
    before = text(original)
    keeps = before.count("KEEP")
    check(before.count("SECRET") == 3 and keeps == 4, "fixture text: %r" % before)
    boxes = secret_boxes(original, 792)
    check(len(boxes) == 3, "pdftotext places %d SECRET words" % len(boxes))

    annotated = original
    for i, box in enumerate(boxes):
        out = os.path.join(folder, "annotated%d.pdf" % i)
        args = [orvane, "annotate", annotated, "-o", out, "--page", "1", "--add", "Redact", "--rect",
                ",".join("%.2f" % v for v in box), "--interior", "0,0,0"]
        if i == 0:
            args += ["--contents", "SECRET note"]
        done = run(args)
        check(done.returncode == 0, "annotate %d: exit %d %s" % (i, done.returncode, done.stderr.decode()[:200]))
        annotated = out

    redacted = os.path.join(folder, "redacted.pdf")
    done = run([orvane, "edit", annotated, redacted, "--redact"])
    check(done.returncode == 0, "--redact: exit %d %s" % (done.returncode, done.stderr.decode()[:300]))
    if done.returncode != 0:
        return
    after = text(redacted)
    check("SECRET" not in after, "pdftotext still finds SECRET: %r" % after)
    check(after.count("KEEP") == keeps, "KEEP: %d of %d left: %r" % (after.count("KEEP"), keeps, after))
    checked = run(["qpdf", "--check", redacted])
    check(checked.returncode == 0, "qpdf --check: " + checked.stdout.decode()[-300:])
    qdf = os.path.join(folder, "qdf.pdf")
    run(["qpdf", "--qdf", "--object-streams=disable", redacted, qdf])
    with open(qdf, "rb") as f:
        data = f.read()
    check(b"SECRET" not in data, "the qdf output holds SECRET bytes")
    check(b"/Redact" not in data, "a redaction is left")
    image = draw(redacted, folder, "redacted")
    width = image[0]
    for box in boxes:
        x = int((box[0] + box[2]) / 2)
        y = int(792 - (box[1] + box[3]) / 2)
        i = 3 * (y * width + x)
        check(max(image[2][i:i + 3]) < 40, "no overlay at %d,%d: %r" % (x, y, image[2][i:i + 3]))
    psnr = psnr_outside(draw(original, folder, "original"), image, boxes, 792)
    check(psnr >= 40, "outside the areas the page changed: %.1f dB" % psnr)


def image_removal(orvane, folder):
    source = os.path.join(folder, "image.pdf")
    data = bytes(range(0, 256, 16)) * 4
    content = b"q 100 0 0 100 50 50 cm /Im1 Do Q 0 0 1 rg 10 10 20 20 re f"
    write_pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im1 5 0 R >> >> "
        b"/Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
        b"<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 "
        b"/Length %d >>\nstream\n" % len(data) + data + b"\nendstream",
    ], source)

    def images(pdf):
        return len(run(["pdfimages", "-list", pdf]).stdout.decode().splitlines()[2:])

    check(images(source) == 1, "fixture has %d images" % images(source))
    out = os.path.join(folder, "no-image.pdf")
    done = run([orvane, "edit", source, out, "--remove-image", "1", "Im1"])
    check(done.returncode == 0, "--remove-image: exit %d %s" % (done.returncode, done.stderr.decode()[:200]))
    if done.returncode == 0:
        check(images(out) == 0, "the image is still drawn")
        page = draw(out, folder, "no-image")
        i = 3 * ((200 - 20) * page[0] + 20)
        check(page[2][i:i + 3] == bytes([0, 0, 255]), "the rest of the page went: %r" % page[2][i:i + 3])
    for args, code in [(["--remove-image", "1", "Nothing"], 1), (["--remove-image", "1"], 2),
                       (["--remove-image", "2", "Im1"], 1)]:
        done = run([orvane, "edit", source, out] + args)
        check(done.returncode == code, "%s exits %d, not %d" % (" ".join(args), done.returncode, code))


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        for cairo in (False, True):
            redaction(orvane, folder, cairo)
        image_removal(orvane, folder)
    if FAILURES:
        print("%d failures" % len(FAILURES))
        sys.exit(1)
    print("redaction agrees with the peers")


if __name__ == "__main__":
    main()
