#!/usr/bin/env python3
"""`orvane labels` against the labels qpdf gives (qpdf_labels.py), on files made here.

  orvane_labels_vs_qpdf.py ORVANE

Files: one range per style (D, R, r, A, a), a prefix alone, starts 1, 49, 3999 and 2575, ranges at
pages 0, 2 and 7. Then ranges added with --add and saved: qpdf --check is clean on the file
written, and both read the same labels from it.
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qpdf_labels  # noqa: E402


def make_pdf(pages, nums):
    objects = [b"<< /Type /Catalog /Pages 2 0 R" + (b" /PageLabels 3 0 R" if nums is not None else b"") + b" >>",
               ("<< /Type /Pages /Kids [%s] /Count %d >>" %
                (" ".join("%d 0 R" % (4 + i) for i in range(pages)), pages)).encode(),
               b"<< /Nums [" + (nums or b"").replace(b"\n", b" ") + b"] >>"]
    objects += [b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"] * pages
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


FIXTURES = {
    "decimal": (4, b"0 << /S /D >>"),
    "upper_roman": (4, b"0 << /S /R >>"),
    "lower_roman_49": (5, b"0 << /S /r /St 49 >>"),
    "roman_3999": (3, b"0 << /S /R /St 3999 >>"),
    "letters": (30, b"0 << /S /A /P (App-) >>"),
    "lower_letters_2575": (3, b"0 << /S /a /St 2573 >>"),
    "prefix_only": (3, b"0 << /P (Cover) >>"),
    "start_1": (2, b"0 << /S /D /St 1 >>"),
    "ranges_0_2_7": (10, b"0 << /S /r >> 2 << /S /D /P (\xfe\xff\x00A\x00-) >> 7 << /S /a /St 25 >>"),
    "no_labels": (3, None),
}

# (arguments of --add, ...) applied to a fixture, then saved.
ADDS = [
    ("no_labels", [["2", "r", "", "1"], ["1", "A", "Annex ", "3"]]),
    ("ranges_0_2_7", [["2", "R", "ä-", "49"], ["9", "D", "", "100"]]),
]


def orvane_labels(orvane, path, extra=()):
    result = subprocess.run([orvane, "labels", path] + list(extra), capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("orvane labels %s: %s" % (path, result.stderr))
    return [json.loads(line)["label"] for line in result.stdout.splitlines()]


def main():
    orvane = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for name, (pages, nums) in FIXTURES.items():
            path = os.path.join(work, name + ".pdf")
            with open(path, "wb") as f:
                f.write(make_pdf(pages, nums))
            ours, theirs = orvane_labels(orvane, path), qpdf_labels.labels(path)
            if ours != theirs:
                print("%s: orvane %s, qpdf %s" % (name, ours, theirs))
                failures += 1
        for name, adds in ADDS:
            source = os.path.join(work, name + ".pdf")
            saved = os.path.join(work, name + "_added.pdf")
            args = []
            for add in adds:
                args += ["--add"] + add
            printed = orvane_labels(orvane, source, args + ["-o", saved])
            check = subprocess.run(["qpdf", "--check", saved], capture_output=True, text=True)
            if check.returncode != 0 or "No syntax or stream encoding errors" not in check.stdout:
                print("%s: qpdf --check on the saved file: %s%s" % (name, check.stdout, check.stderr))
                failures += 1
            ours, theirs = orvane_labels(orvane, saved), qpdf_labels.labels(saved)
            if not (printed == ours == theirs):
                print("%s after --add: printed %s, read back %s, qpdf %s" % (name, printed, ours, theirs))
                failures += 1
    if failures == 0:
        print("orvane labels agrees with qpdf")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
