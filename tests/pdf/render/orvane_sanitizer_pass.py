#!/usr/bin/env python3
"""Runs the sample host over every rendering test file: each page rendered at 36 dpi, the text of
the pages, and each page's content written, read back from a file of its own and written again
(the second writing must equal the first). Meant for the sanitizer build: any report of the
address, leak or undefined-behaviour sanitizer fails the pass, and so does a command that does not
end with exit 0 (hostile files may also end with a clean engine error, exit 1).

usage: orvane_sanitizer_pass.py ORVANE FIXTURE_FOLDER
"""

import os
import subprocess
import sys
import tempfile

ORVANE, FOLDER = sys.argv[1], sys.argv[2]
REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: UndefinedBehavior")


def run(args, allowed=(0,)):
    """stdout of the command, or None with the failure printed."""
    try:
        done = subprocess.run([ORVANE] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    except subprocess.TimeoutExpired:
        print("TIMEOUT: orvane %s" % " ".join(args))
        return None
    err = done.stderr.decode(errors="replace")
    if any(r in err for r in REPORTS) or done.returncode not in allowed:
        print("FAILED (exit %d): orvane %s\n%s" % (done.returncode, " ".join(args), err[-4000:]))
        return None
    return done.stdout


def one_page_pdf(content):
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
               b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"]
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    at = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, at)
    return bytes(out)


def main():
    fixtures = []
    with open(os.path.join(FOLDER, "manifest.txt")) as manifest:
        for line in manifest:
            fields = line.split()
            if len(fields) >= 2:
                fixtures.append((fields[0], fields[1]))
    failures = 0
    commands = 0
    with tempfile.TemporaryDirectory() as work:
        for name, kind in fixtures:
            path = os.path.join(FOLDER, name)
            allowed = (0, 1) if kind == "hostile" else (0,)
            commands += 2
            rendered = run(["render", path, "-r", "36", "-o", os.path.join(work, "page-%d.png")], allowed)
            failures += rendered is None
            failures += run(["text", path], allowed) is None
            pages = rendered.decode().count('"page"') if rendered else 1
            for page in range(1, max(pages, 1) + 1):
                commands += 2
                first = run(["content", path, str(page)], allowed)
                if first is None:
                    failures += 1
                    continue
                again_path = os.path.join(work, "again.pdf")
                with open(again_path, "wb") as f:
                    f.write(one_page_pdf(first))
                again = run(["content", again_path, "1"])
                if again is None:
                    failures += 1
                elif again != first:
                    failures += 1
                    print("FAILED: the content of %s page %d reads back differently" % (name, page))
    print("%d files, %d commands, %d failed" % (len(fixtures), commands, failures))
    if failures == 0:
        print("orvane ran clean over the rendering test files")
    return 1 if failures else 0


sys.exit(main())
