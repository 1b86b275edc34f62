#!/usr/bin/env python3
"""`orvane detach --all` on attachments with hostile names writes only inside its folder, under
safe names, and does not follow a link planted there; what it writes equals what pdfdetach
extracts by number."""
import os
import subprocess
import sys
import tempfile


def utf16(text):
    data = b"\xfe\xff" + text.encode("utf-16-be")
    return b"<" + data.hex().encode() + b">"


def make_pdf(path, names):
    objects = [b"<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 4 0 R >> >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"]
    pairs = []
    for i, name in enumerate(names):
        spec = 5 + 2 * i
        pairs.append(utf16("k%02d" % i) + b" %d 0 R" % spec)
    objects.append(b"<< /Names [" + b" ".join(pairs) + b"] >>")
    for i, name in enumerate(names):
        data = b"payload %d" % i
        objects.append(b"<< /Type /Filespec /F " + utf16(name) + b" /UF " + utf16(name) +
                       b" /EF << /F %d 0 R >> >>" % (6 + 2 * i))
        objects.append(b"<< /Length %d /Params << /Size %d >> >>\nstream\n" % (len(data), len(data)) + data +
                       b"\nendstream")
    out = b"%PDF-1.7\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def main():
    orvane = sys.argv[1]
    names = ["../x", "/etc/x", "a/../../b", "", "\x01", "..", ".", "back\\slash", "planted", "good.txt"]
    with tempfile.TemporaryDirectory() as work:
        pdf = os.path.join(work, "hostile.pdf")
        make_pdf(pdf, names)
        out = os.path.join(work, "out")
        os.mkdir(out)
        victim = os.path.join(work, "victim")
        with open(victim, "wb") as f:
            f.write(b"untouched")
        os.symlink(victim, os.path.join(out, "planted"))
        result = subprocess.run([orvane, "detach", pdf, "--all", "-o", out], capture_output=True)
        # The planted link is refused (exit 1), every other file is written.
        if result.returncode != 1:
            sys.exit("detach exit %d: %s" % (result.returncode, result.stderr.decode()))
        with open(victim, "rb") as f:
            if f.read() != b"untouched":
                sys.exit("the planted link was followed")
        outside = sorted(set(os.listdir(work)) - {"hostile.pdf", "out", "victim"})
        if outside or os.path.exists("/etc/x"):
            sys.exit("files written outside the folder: %s" % outside)
        written = sorted(os.listdir(out))
        expected = sorted(["x", "attachment-2", "b", "attachment-4", "attachment-5", "attachment-6",
                           "attachment-7", "attachment-8", "planted", "good.txt"])
        if written != expected:
            sys.exit("written %s, expected %s" % (written, expected))
        pdfdetach = os.path.join(work, "peer")
        os.mkdir(pdfdetach)
        subprocess.run(["pdfdetach", "-save", "10", "-o", os.path.join(pdfdetach, "good"), pdf], check=True)
        with open(os.path.join(pdfdetach, "good"), "rb") as a, open(os.path.join(out, "good.txt"), "rb") as b:
            if a.read() != b.read():
                sys.exit("good.txt differs from pdfdetach's copy")
    print("detach stays inside its folder")


if __name__ == "__main__":
    main()
