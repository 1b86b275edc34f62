#!/usr/bin/env python3
"""An `orvane view` script that drives the page-content tool over a page of two rectangles:
a click opens the page's content, a second selects the red rectangle, a drag of 96 view pixels
moves it; the save, the undone save and the redone save are read back by qpdf (the 72 pt shift
in the uncompressed content stream) and drawn by pdftoppm (the undone save as the original, the
redone one as the first save).

  orvane_page_content_vs_qpdf.py ORVANE
"""
import os
import re
import subprocess
import sys
import tempfile

ORVANE = sys.argv[1]
SIZE = "900x1100"
SCALE = 72 / 96
CONTENT = b"1 0 0 rg 100 600 100 80 re f\n0 0 1 rg 300 600 80 80 re f\n"


def make_pdf(path):
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
               b"<< /Length %d >>\nstream\n" % len(CONTENT) + CONTENT + b"endstream"]
    out = b"%PDF-1.7\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def run(source, script, folder):
    path = os.path.join(folder, "script.txt")
    with open(path, "w") as f:
        f.write(script)
    done = subprocess.run([ORVANE, "view", source, "--size", SIZE, "--script", path],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise SystemExit("orvane view failed: %s" % done.stderr.decode(errors="replace"))
    return done.stdout.decode()


def page_rect(output):
    for line in output.splitlines():
        m = re.search(r'"rect": \[([-\d.]+), ([-\d.]+)', line)
        if m:
            return float(m.group(1)), float(m.group(2))
    raise SystemExit("no page rectangle in %s" % output)


def qdf(path, folder):
    out = os.path.join(folder, "qdf.pdf")
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", path, out], check=True)
    with open(out, "rb") as f:
        return f.read().decode("latin-1")


def render(path, folder, name):
    base = os.path.join(folder, name)
    subprocess.run(["pdftoppm", "-cropbox", "-r", "72", "-singlefile", path, base], check=True)
    with open(base + ".ppm", "rb") as f:
        return f.read()


def main():
    failures = []

    def check(what, ok):
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "rects.pdf")
        make_pdf(source)
        left, top = page_rect(run(source, "", folder))
        view = lambda x, y: (round(left + x / SCALE), round(top + (792 - y) / SCALE))
        out = [os.path.join(folder, "out%d.pdf" % i) for i in range(3)]
        a, b = view(150, 639), view(222, 639)
        script = ("tool 11\ncontent-undo on\nlimit 50\ncontent-mode 1\n"
                  "press %d %d\nrelease %d %d\ndraw\npress %d %d\nrelease %d %d\ndraw\n" % (a + a + a + a) +
                  "press %d %d\nmove %d %d\nmove %d %d\nrelease %d %d\ndraw\nsave %s\n"
                  "undo\nsave %s\nredo\nsave %s\n" % (a + ((a[0] + b[0]) // 2, a[1]) + b + b + tuple(out)))
        run(source, script, folder)
        text = qdf(out[0], folder)
        m = re.search(r"1 0 0 1 ([-\d.]+) ([-\d.]+) cm\s+1 0 0 rg\s+100 600 100 80 re", text)
        check("the moved save carries the shift", m is not None)
        if m:
            check("shift %s %s" % (m.group(1), m.group(2)),
                  abs(float(m.group(1)) - 72) < 0.01 and abs(float(m.group(2))) < 0.01)
        original = render(source, folder, "original")
        check("the undone save draws as the original", render(out[1], folder, "undone") == original)
        check("the redone save draws as the first",
              render(out[2], folder, "redone") == render(out[0], folder, "moved"))
        check("the move shows", render(out[0], folder, "moved2") != original)

    if failures:
        print("page content against qpdf: " + "; ".join(failures))
        return 1
    print("page-content edits agree with qpdf")
    return 0


if __name__ == "__main__":
    sys.exit(main())
