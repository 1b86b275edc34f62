#!/usr/bin/env python3
"""Page content that leaves its nesting open, wrapped by the engine, against qpdf, mutool and
pdftoppm.

  orvane_content_wrap_vs_peers.py ORVANE WORKDIR

Each fixture page draws a scanned line of text (an image, for the OCR layer) and then content
that leaves a text object open, q without their Q, Q without a q, or spells operators inside a
string, an inline image's data or a comment, or draws a form that leaves its own nesting open.
Each page also carries an annotation whose appearance fills a square in the colour it inherits.
Each goes through the six commands that put page content inside a q ... Q of their own:
`edit --scale`, `edit --rotate-content`, `edit --place` (a square drawn over the page in the
default state), `rewrite ocr`, `rewrite redact --crop` and `flatten` (the annotation drawn into
the content). Every output passes `qpdf --check`
without a warning, mutool draw and pdftoppm draw it without a warning, and both draw it as they
draw a reference page written here by hand: the content in the form readers take it (the text
object ended, the q restored, the stray Q left out, which is what mutool does with it) under the
command's transform, clip or overlay (PSNR >= 40 dB at 72 dpi).
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "common"))
from bounded_run import run_bounded  # noqa: E402
from ppm_images import psnr, read_ppm  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "..", "data"))
from pdf_fixtures import Pdf  # noqa: E402

MIN_PSNR = 40
# One command on a one-page file: well under a second, three times that under the sanitizers;
# the OCR engine takes longer to start.
SECONDS = {"ocr": 30 * 3}
DEFAULT_SECONDS = 5 * 3

FAILURES = []

# The scanned line, drawn first on every page.
SCAN = "q 200 0 0 60 0 140 cm /Im Do Q\n"
# An inline image whose four data bytes spell operators.
INLINE = "q 20 0 0 20 150 60 cm BI /W 4 /H 1 /BPC 8 /CS /G ID BT Q\nEI Q\n"

# (name, content as stored, content as readers take it)
CASES = [
    ("balanced", "q 0 0 1 rg 10 10 50 50 re f Q BT /F1 12 Tf 20 100 Td (a) Tj ET",
     "q 0 0 1 rg 10 10 50 50 re f Q BT /F1 12 Tf 20 100 Td (a) Tj ET"),
    ("text left open", "0 0 1 rg BT /F1 24 Tf 30 90 Td (Open) Tj",
     "0 0 1 rg BT /F1 24 Tf 30 90 Td (Open) Tj ET"),
    ("q left open", "q 1 0 0 rg q 2 0 0 2 0 0 cm 10 10 20 20 re f",
     "q 1 0 0 rg q 2 0 0 2 0 0 cm 10 10 20 20 re f Q Q"),
    ("stray Q", "q 0 1 0 rg 10 10 50 50 re f Q Q 0 0 1 rg 100 20 50 50 re f",
     "q 0 1 0 rg 10 10 50 50 re f Q 0 0 1 rg 100 20 50 50 re f"),
    ("stray Q, then a matrix", "q Q Q 2 0 0 2 0 0 cm 0 0 1 rg 10 10 20 20 re f",
     "q Q 2 0 0 2 0 0 cm 0 0 1 rg 10 10 20 20 re f"),
    ("stray Q first, then a q left open", "Q Q q 2 0 0 2 0 0 cm Q q 0 0 1 rg 10 10 20 20 re f",
     "q 2 0 0 2 0 0 cm Q q 0 0 1 rg 10 10 20 20 re f Q"),
    ("text open inside a q", "q 1 0 0 rg BT /F1 20 Tf 20 40 Td (in) Tj",
     "q 1 0 0 rg BT /F1 20 Tf 20 40 Td (in) Tj ET Q"),
    ("operators inside a string", "BT /F1 20 Tf 20 40 Td (ET Q) Tj",
     "BT /F1 20 Tf 20 40 Td (ET Q) Tj ET"),
    ("operators in inline image data", INLINE + "0 0 1 rg 100 20 20 20 re f",
     INLINE + "0 0 1 rg 100 20 20 20 re f"),
    ("operators in a comment", "% BT q Q\n0 0 1 rg 100 20 20 20 re f", "0 0 1 rg 100 20 20 20 re f"),
    ("a form that leaves its own open", "/Fm Do 1 0 0 rg 100 20 20 20 re f", "/Fm Do 1 0 0 rg 100 20 20 20 re f"),
]

FORM = "q 0.5 0 0 0.5 0 0 cm 0 1 0 rg BT /F1 30 Tf 20 150 Td (F) Tj"
OVERLAY = "150 100 30 30 re f"
# The annotation's appearance, and where flattening draws it.
APPEARANCE = "0 0 30 30 re f"
FLATTENED = "q 1 0 0 1 100 150 cm " + APPEARANCE + " Q"
RECT = "100 150 130 180"
# (command, its arguments, the reference's content around the clean content, the reference's
# annotation rectangle: where the command leaves it, None once it is drawn into the content)
COMMANDS = [
    ("scale", ["edit", "{in}", "{out}", "--scale", "1", "0.5", "0.5"], "q 0.5 0 0 0.5 50 50 cm\n%s\nQ",
     "100 125 115 140"),
    ("rotate", ["edit", "{in}", "{out}", "--rotate-content", "1", "90"], "q 0 1 -1 0 200 0 cm\n%s\nQ",
     "20 100 50 130"),
    ("place", ["edit", "{in}", "{out}", "--place", "1", "{overlay}:1"], "q\n%s\nQ\n" + OVERLAY, RECT),
    ("ocr", ["rewrite", "{in}", "{out}", "ocr"], "q\n%s\nQ", RECT),
    ("crop", ["rewrite", "{in}", "{out}", "redact", "--area", "5,5,190,190", "--crop"],
     "q 5 5 190 190 re W n\n%s\nQ", RECT),
    ("flatten", ["flatten", "{in}", "-o", "{out}"], "q\n%s\nQ\n" + FLATTENED, None),
]


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL " + message)


def run(args, timeout=120):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)


def write_pdf(path, objects):
    """Objects 1 on, as (dictionary) or (stream entries, data, whether deflated)."""
    pdf = Pdf(b"1.4")
    for number, body in enumerate(objects, 1):
        if isinstance(body, tuple):
            pdf.stream(number, *body)
        else:
            pdf.add(number, body)
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))


def scan_image(work):
    """A grey picture of a line of text, 100 dpi over the 200 x 60 point band it is drawn in."""
    pgm = os.path.join(work, "scan.pgm")
    done = run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pgmraw", "-r200", "-g556x167",
                "-sOutputFile=" + pgm, "-c",
                "/Helvetica findfont 24 scalefont setfont 10 24 moveto (Searchable page) show showpage"])
    if done.returncode != 0:
        raise SystemExit("gs failed: " + done.stderr.decode()[:300])
    with open(pgm, "rb") as f:
        data = f.read()
    # P5, then width, height and maximum, with gs's comment line among them.
    header = [field for line in data.split(b"\n")[:4] if not line.startswith(b"#") for field in line.split()]
    width, height = int(header[1]), int(header[2])
    return width, height, data[-width * height:]


def page_pdf(path, content, image, rect=RECT):
    width, height, pixels = image
    write_pdf(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R%s "
        b"/Resources << /Font << /F1 5 0 R >> /XObject << /Im 6 0 R /Fm 7 0 R >> >> >>"
        % (b" /Annots [8 0 R]" if rect else b""),
        (b"", content.encode("latin-1"), False),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        (b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8"
         % (width, height), pixels, True),
        (b"/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /Font << /F1 5 0 R >> >>",
         FORM.encode(), False),
        b"<< /Type /Annot /Subtype /Square /Rect [%s] /F 4 /AP << /N 9 0 R >> >>" % (rect or RECT).encode(),
        (b"/Type /XObject /Subtype /Form /BBox [0 0 30 30]", APPEARANCE.encode(), False),
    ])


def warnings_of(lines):
    # mutool names a build without colour management on every run.
    return [line for line in lines.splitlines() if line.strip() and "ICC support is not available" not in line]


def draw(pdf, prefix):
    """pdftoppm's and mutool's drawings at 72 dpi, and what either said while drawing."""
    said = []
    done = run(["pdftoppm", "-r", "72", "-singlefile", pdf, prefix])
    said += ["pdftoppm: " + line for line in warnings_of(done.stderr.decode(errors="replace"))]
    done = run(["mutool", "draw", "-r", "72", "-o", prefix + "_mu.ppm", pdf])
    said += ["mutool: " + line for line in warnings_of(done.stderr.decode(errors="replace"))
             if not line.startswith("page ")]
    try:
        return read_ppm(prefix + ".ppm"), read_ppm(prefix + "_mu.ppm"), said
    except ValueError as e:
        return None, None, said + [str(e)]


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    orvane, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    image = scan_image(work)
    overlay = os.path.join(work, "overlay.pdf")
    write_pdf(overlay, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        (b"", OVERLAY.encode(), False),
    ])
    worst = {}
    checked = 0
    for index, (name, stored, clean) in enumerate(CASES):
        source = os.path.join(work, "case%d.pdf" % index)
        page_pdf(source, SCAN + stored, image)
        for command, args, around, rect in COMMANDS:
            label = "%s, %s" % (name, command)
            output = os.path.join(work, "case%d_%s.pdf" % (index, command))
            argv = [orvane] + [a.format(overlay=overlay, out=output, **{"in": source}) for a in args]
            done = run_bounded(argv, SECONDS.get(command, DEFAULT_SECONDS), text=True)
            check(done.within(SECONDS.get(command, DEFAULT_SECONDS)), "%s: %s" % (label, done.describe()))
            if done.returncode != 0:
                check(False, "%s: exit %d %s" % (label, done.returncode, done.stderr[-300:]))
                continue
            qpdf = run(["qpdf", "--check", output])
            report = qpdf.stdout.decode(errors="replace") + qpdf.stderr.decode(errors="replace")
            check(qpdf.returncode == 0 and "WARNING" not in report, "%s: qpdf --check: %s" % (label, report[-300:]))
            reference = os.path.join(work, "case%d_%s_ref.pdf" % (index, command))
            page_pdf(reference, around % (SCAN + clean), image, rect)
            got_poppler, got_mupdf, said = draw(output, output[:-4])
            check(not said, "%s: the peers warn: %s" % (label, said[:3]))
            want_poppler, want_mupdf, said = draw(reference, reference[:-4])
            check(not said, "%s: the reference draws with warnings: %s" % (label, said[:3]))
            if got_poppler is None or want_poppler is None:
                continue
            for peer, got, want in (("pdftoppm", got_poppler, want_poppler), ("mutool", got_mupdf, want_mupdf)):
                value = psnr(got, want)
                worst[(command, peer)] = min(worst.get((command, peer), 99), value)
                check(value >= MIN_PSNR, "%s: %s draws it %.1f dB from the reference" % (label, peer, value))
            checked += 1
    for (command, peer), value in sorted(worst.items()):
        print("%-7s %-9s lowest PSNR %.1f dB" % (command, peer, value))
    print("%d of %d wrapped pages checked" % (checked, len(CASES) * len(COMMANDS)))
    if FAILURES:
        print("%d failures" % len(FAILURES))
        return 1
    print("wrapped content agrees with qpdf, mutool and pdftoppm")
    return 0


if __name__ == "__main__":
    sys.exit(main())
