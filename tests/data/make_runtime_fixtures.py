#!/usr/bin/env python3
"""Builds the PDF files of the runtime-class tests (tests/winrt/pdf) from Debian tools and the raw
writer of pdf_fixtures.py. Peer output is never stored: the tests ask the peers themselves.

  make_runtime_fixtures.py OUTDIR

Each maker below registers with @fixture(name) and writes OUTDIR/<name>; OUTDIR/manifest.txt
lists one "NAME TRAITS" line per file (key=value traits the tests read). The makers are grouped
by the family of classes whose tests use them.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdf_fixtures  # noqa: E402  (the raw writer: pdf_fixtures.Pdf)

MAKERS = []


def fixture(name):
    """Registers a maker: fn(path) writes the file and returns a dict of traits (or None)."""
    def register(fn):
        MAKERS.append((name, fn))
        return fn
    return register


def run(*args, **kwargs):
    subprocess.run(list(args), check=True, stdout=subprocess.DEVNULL, **kwargs)


def have(tool):
    return shutil.which(tool) is not None


# ---------------------------------------------------------------------------------------------
# Documents: loading, saving, revisions, linearized files, combining, PDF/A

# ---------------------------------------------------------------------------------------------
# Properties, resources, raw properties and optimisers

# ---------------------------------------------------------------------------------------------
# Security: password and certificate encryption

SECRET_TEXT = b"Sealed page 42"


def security_plain_bytes():
    """One page whose text the tests look for, with a title in Info (strings get encrypted too)."""
    pdf = pdf_fixtures.Pdf()
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R "
               b"/Resources << /Font << /F1 5 0 R >> >> >>")
    pdf.stream(4, b"", b"BT /F1 20 Tf 40 200 Td (" + SECRET_TEXT + b") Tj ET\n")
    pdf.add(5, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.add(6, b"<< /Title (Security fixture) >>")
    return pdf.build(b"/Root 1 0 R /Info 6 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> "
                     b"<0123456789ABCDEF0123456789ABCDEF>]")


@fixture("security_plain.pdf")
def security_plain(path):
    with open(path, "wb") as f:
        f.write(security_plain_bytes())
    return {"text": "Sealed_page_42"}


# qpdf encrypts the plain file: each method with an owner password and without one (then the user
# password opens with full access).
SECURITY_METHODS = [
    ("rc4_128", ["128", "--use-aes=n"], 1, 128),
    ("aes_128", ["128", "--use-aes=y"], 2, 128),
    ("aes_256", ["256"], 2, 256),
]


def qpdf_encrypted(method_args, user, owner):
    def make(path):
        plain = path + ".plain"
        with open(plain, "wb") as f:
            f.write(security_plain_bytes())
        run("qpdf", "--allow-weak-crypto", "--encrypt", user, owner, *method_args,
            *([] if owner or method_args[0] != "256" else ["--allow-insecure"]), "--", plain, path)
        os.remove(plain)
    return make


for _name, _args, _algorithm, _bits in SECURITY_METHODS:
    for _owner in ("owner-pw", ""):
        def _maker(path, _args=_args, _owner=_owner, _algorithm=_algorithm, _bits=_bits):
            qpdf_encrypted(_args, "user-pw", _owner)(path)
            return {"user": "user-pw", "owner": _owner or "-", "algorithm": _algorithm, "bits": _bits}
        fixture("security_%s_%s.pdf" % (_name, "owner" if _owner else "noowner"))(_maker)


def xor_bytes(data, key=0x5A):
    return bytes(b ^ key for b in data)


@fixture("security_custom.pdf")
def security_custom(path):
    """Encrypted by a handler no engine knows: every string and stream XOR 0x5A, Filter /TQXor."""
    pdf = pdf_fixtures.Pdf()
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R "
               b"/Resources << /Font << /F1 5 0 R >> >> >>")
    pdf.stream(4, b"", xor_bytes(b"BT /F1 20 Tf 40 200 Td (" + SECRET_TEXT + b") Tj ET\n"), flate=False)
    pdf.add(5, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.add(6, b"<< /Title <" + xor_bytes(b"Custom fixture").hex().encode() + b"> >>")
    pdf.add(7, b"<< /Filter /TQXor /V 1 /Length 40 /Key 90 >>")
    data = pdf.build(b"/Root 1 0 R /Info 6 0 R /Encrypt 7 0 R /ID [<00112233445566778899AABBCCDDEEFF> "
                     b"<00112233445566778899AABBCCDDEEFF>]")
    with open(path, "wb") as f:
        f.write(data)
    return {"filter": "TQXor", "key": 90}

# ---------------------------------------------------------------------------------------------
# Pages, labels and transitions

# ---------------------------------------------------------------------------------------------
# Annotations

# ---------------------------------------------------------------------------------------------
# Files, fonts and images


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = []
    for name, fn in MAKERS:
        traits = fn(os.path.join(out, name)) or {}
        lines.append(" ".join([name] + [f"{k}={v}" for k, v in sorted(traits.items())]))
    with open(os.path.join(out, "manifest.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
