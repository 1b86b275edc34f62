#!/usr/bin/env python3
"""Seeds of the trust store fuzzer: unencrypted storages whose entries are real certificates (a CA,
a certificate it issued, one nested in folders as a subject with "/" once made it), so that
mutations start from entries that load. The certificates are made with the openssl command line.

usage: trust_store_seeds.py FOLDER
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from storage_seeds import PAGES, catalog, entry, pdf  # noqa: E402


def make_certificates(work):
    def run(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-x509", *ec, "-keyout", f"{work}/ca.key", "-out", f"{work}/ca.pem", "-subj", "/CN=Seed CA",
        "-days", "3650")
    run("req", *ec, "-keyout", f"{work}/leaf.key", "-out", f"{work}/leaf.csr", "-subj", "/CN=Seed Leaf")
    run("x509", "-req", "-in", f"{work}/leaf.csr", "-CA", f"{work}/ca.pem", "-CAkey", f"{work}/ca.key",
        "-set_serial", "7", "-out", f"{work}/leaf.pem", "-days", "3650")
    ders = []
    for name in ("ca", "leaf"):
        run("x509", "-in", f"{work}/{name}.pem", "-outform", "DER", "-out", f"{work}/{name}.der")
        with open(f"{work}/{name}.der", "rb") as f:
            ders.append(f.read())
    return ders


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        ca, leaf = make_certificates(work)
    flat = pdf([catalog(3), PAGES, b"<< /01.Seed#20CA.cer 4 0 R /02.Seed#20Leaf.cer 5 0 R >>",
                entry(b"01.Seed#20CA.cer", ca), entry(b"02.Seed#20Leaf.cer", leaf)])
    nested = pdf([catalog(3), PAGES, b"<< /01.Seed 4 0 R >>", b"<< /CA.cer 5 0 R >>", entry(b"CA.cer", ca)])
    for name, data in {"flat.pdf": flat, "nested.pdf": nested}.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
