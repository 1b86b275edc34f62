#!/usr/bin/env python3
"""Seeds of the storage fuzzer: small PDF files with a storage tree, so that mutations start from
folders and entries rather than from files the storage opens empty. Among them a tree that loops
back on itself, an entry that claims a huge length, a deep folder chain, and (when qpdf is there)
the first file encrypted with RC4 128 under the fuzzer's storage password.

usage: storage_seeds.py FOLDER
"""
import os
import shutil
import subprocess
import sys
import zlib

# The fuzzer's own storage password (fuzz/storage_fuzzer.cpp).
PASSWORD = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"
DATE = b"(D:20261217050000+00'00)"


def pdf(objects):
    """A PDF file of the given object bodies (object 1 is the catalog)."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def entry(name, data, claimed=None):
    packed = zlib.compress(data)
    length = len(data) if claimed is None else claimed
    return (b"<< /N /%s /D %s /L %d /Filter /FlateDecode /Length %d >>\nstream\n" %
            (name, DATE, length, len(packed)) + packed + b"\nendstream")


def catalog(storage):
    return b"<< /Type /Catalog /Pages 2 0 R /Storage %d 0 R >>" % storage


PAGES = b"<< /Type /Pages /Kids [] /Count 0 >>"


def tree():
    return pdf([
        catalog(3), PAGES,
        b"<< /icm 4 0 R /dtd 5 0 R /Gr#c3#b6#c3#9fe 8 0 R >>",
        b"<< /cmyk.icm 6 0 R /rgb.icm 7 0 R >>",
        b"<< /N /dtd /D %s /mathml3 9 0 R >>" % DATE,
        entry(b"cmyk.icm", bytes(range(256)) * 8),
        entry(b"rgb.icm", b"rgb " * 300),
        b"<< /e#e2#82#ac 10 0 R >>",
        b"<< /mathml3.dtd 11 0 R >>",
        entry(b"e#e2#82#ac", b"euro"),
        entry(b"mathml3.dtd", b"<!ENTITY % m 'x'>\n"),
    ])


def loops():
    # a/up is the root again, b/self is b, and c is an entry that claims 2^40 bytes.
    return pdf([
        catalog(3), PAGES,
        b"<< /a 4 0 R /b 5 0 R /c 6 0 R >>",
        b"<< /up 3 0 R /x 6 0 R >>",
        b"<< /self 5 0 R /N /b >>",
        entry(b"c", b"small data", claimed=1 << 40),
    ])


def chain(depth=40):
    objects = [catalog(3), PAGES]
    for level in range(depth):
        objects.append(b"<< /d%d %d 0 R >>" % (level, len(objects) + 2))
    objects.append(entry(b"leaf", b"bottom"))
    return pdf(objects)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    files = {"tree.pdf": tree(), "loops.pdf": loops(), "chain.pdf": chain()}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    if shutil.which("qpdf"):
        plain = os.path.join(folder, "tree.pdf")
        locked = os.path.join(folder, "tree-rc4.pdf")
        subprocess.run(["qpdf", "--allow-weak-crypto", "--encrypt", PASSWORD, PASSWORD, "128",
                        "--use-aes=n", "--", plain, locked], check=True)


if __name__ == "__main__":
    main()
