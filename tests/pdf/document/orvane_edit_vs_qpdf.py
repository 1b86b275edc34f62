#!/usr/bin/env python3
"""`orvane edit` against qpdf and pdftoppm.

  orvane_edit_vs_qpdf.py ORVANE

- A page of another file placed over and under every page draws as `qpdf --overlay` and
  `--underlay` of that page (with --repeat, so that every page gets it) under pdftoppm -r 72,
  within one level: a same-size page, a smaller page (centred, not enlarged), a page turned a
  quarter (shown upright); target pages with one stream, an array of streams whose tokens meet at
  a stream boundary, and content that leaves a scale in force.
- --scale 0.5 0.5 drawn at 144 dpi equals the original at 72 dpi in the middle of the page.
- --rotate-content 90 of a square page draws as `qpdf --rotate=-90` (a counter-clockwise turn).
- qpdf --check finds nothing in what we write; wrong usage exits 2, a missing page 1.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from orvane_dests_vs_pdfinfo import write_pdf  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "..", "common"))
from ppm_images import read_ppm  # noqa: E402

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


def draw(pdf, folder, name, dpi=72):
    prefix = os.path.join(folder, name)
    done = run(["pdftoppm", "-r", str(dpi), pdf, prefix])
    if done.returncode != 0:
        raise SystemExit("pdftoppm %s failed: %s" % (pdf, done.stderr.decode()[:300]))
    pages = sorted(p for p in os.listdir(folder) if p.startswith(name + "-") and p.endswith(".ppm"))
    return [read_ppm(os.path.join(folder, p)) for p in pages]


def largest_difference(one, two):
    if one[0] != two[0] or one[1] != two[1]:
        return 256
    return max((abs(a - b) for a, b in zip(one[2], two[2])), default=0)


def base_file(path):
    # Page 1: one stream. Page 2: two streams whose tokens meet at the boundary ("re" | "f").
    # Page 3: content that leaves a scale in force without its Q.
    write_pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 300] >>",
        b"<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
        b"<< /Type /Page /Parent 2 0 R /Contents [7 0 R 8 0 R] >>",
        b"<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>",
        stream("1 0 0 rg 10 10 100 80 re f 0 0 1 RG 5 w 20 200 m 180 280 l S"),
        stream("0 0.6 0 rg 120 150 60 60 re"),
        stream("f 0 0 1 rg 10 250 30 30 re f"),
        stream("q 0.5 0 0 0.5 0 0 cm 1 0.5 0 rg 0 0 200 300 re f"),
    ], path)


def source_file(path):
    # Page 1 the size of the target pages, page 2 smaller, page 3 turned a quarter.
    write_pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 6 0 R >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 120] /Contents 7 0 R >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Rotate 90 /Contents 8 0 R >>",
        stream("0.5 0 0.5 rg 50 50 100 200 re f 0 g 3 w 60 140 m 140 160 l S"),
        stream("0 0 0 rg 0 0 100 10 re f 0.2 0.8 0.8 rg 10 20 80 90 re f"),
        stream("0 0 0.8 rg 10 10 60 40 re f 0.9 0.9 0 rg 200 120 90 70 re f"),
    ], path)


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        base = os.path.join(folder, "base.pdf")
        source = os.path.join(folder, "source.pdf")
        base_file(base)
        source_file(source)

        for number in (1, 2, 3):
            for under in (False, True):
                label = "page %d %s" % (number, "under" if under else "over")
                ours = os.path.join(folder, "ours.pdf")
                peer = os.path.join(folder, "peer.pdf")
                args = [orvane, "edit", base, ours, "--place", "all", "%s:%d" % (source, number)]
                if under:
                    args.append("--underlay")
                done = run(args)
                check(done.returncode == 0, "%s: orvane edit exits %d: %s" % (label, done.returncode,
                                                                              done.stderr.decode()[:200]))
                if done.returncode != 0:
                    continue
                check(run(["qpdf", "--check", ours]).returncode == 0, "%s: qpdf --check" % label)
                done = run(["qpdf", base, "--underlay" if under else "--overlay", source,
                            "--from=%d" % number, "--to=1-z", "--repeat=%d" % number, "--", peer])
                check(done.returncode == 0, "%s: qpdf failed" % label)
                tag = "%d%s" % (number, "u" if under else "o")
                mine = draw(ours, folder, "ours" + tag)
                theirs = draw(peer, folder, "peer" + tag)
                check(len(mine) == 3 and len(theirs) == 3, "%s: three pages" % label)
                for index, (a, b) in enumerate(zip(mine, theirs)):
                    worst = largest_difference(a, b)
                    check(worst <= 1, "%s, target page %d: differs by %d levels" % (label, index + 1, worst))

        scaled = os.path.join(folder, "scaled.pdf")
        done = run([orvane, "edit", base, scaled, "--scale", "1-2", "0.5", "0.5"])
        check(done.returncode == 0, "scale: exit %d" % done.returncode)
        if done.returncode == 0:
            original = draw(base, folder, "orig")
            double = draw(scaled, folder, "scaled", 144)
            for index in (0, 1):
                w, h, pixels = original[index]
                W, H, big = double[index]
                check((W, H) == (2 * w, 2 * h), "scale: page %d is drawn %dx%d" % (index + 1, W, H))
                worst = 0
                # The middle half: pdftoppm antialiases the ends of strokes a little differently
                # when the same device path comes from another user-space path.
                for y in range(h // 4, 3 * h // 4):
                    for x in range(w // 4, 3 * w // 4):
                        for c in range(3):
                            a = pixels[(y * w + x) * 3 + c]
                            b = big[((y + h // 2) * W + x + w // 2) * 3 + c]
                            worst = max(worst, abs(a - b))
                check(worst <= 1, "scale: page %d middle differs by %d levels" % (index + 1, worst))

        square = os.path.join(folder, "square.pdf")
        write_pdf([
            b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
            stream("1 0 0 rg 10 10 120 40 re f 0 0 1 rg 150 100 30 90 re f"),
        ], square)
        turned = os.path.join(folder, "turned.pdf")
        peer = os.path.join(folder, "peer-turned.pdf")
        done = run([orvane, "edit", square, turned, "--rotate-content", "1", "90"])
        check(done.returncode == 0, "rotate: exit %d" % done.returncode)
        check(run(["qpdf", square, "--rotate=-90", peer]).returncode == 0, "rotate: qpdf failed")
        if done.returncode == 0:
            worst = largest_difference(draw(turned, folder, "turned")[0], draw(peer, folder, "peerturned")[0])
            check(worst <= 1, "rotate: differs from qpdf --rotate=-90 by %d levels" % worst)

        out = os.path.join(folder, "x.pdf")
        for args, code in [(["--scale", "1", "0", "1"], 1), (["--scale", "1", "nan", "1"], 1),
                           (["--place", "9", source + ":1"], 1), (["--place", "1", source + ":9"], 1),
                           (["--bogus"], 2), (["--scale", "1", "x", "1"], 2), ([], 2)]:
            done = run([orvane, "edit", base, out] + args)
            check(done.returncode == code, "%s exits %d, not %d" % (" ".join(args), done.returncode, code))

    if FAILURES:
        print("%d failures" % len(FAILURES))
        sys.exit(1)
    print("edits agree with qpdf")


if __name__ == "__main__":
    main()
