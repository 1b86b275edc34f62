#!/usr/bin/env python3
"""Inputs and independent signed files for the signature tests, over the PKI of make_pki.sh:
unsigned inputs by mutool and qpdf (classic, object streams, linearized, AES-256 and RC4-128
encrypted with user password "u"), the NSS database pdfsig trusts (root trusted, the signer's
PKCS#12 imported), a file signed by `pdfsig -add-signature`, and
the signer's public key for openssl.

usage: make_signed_fixtures.py PKI_DIR OUT_DIR
"""
import os
import subprocess
import sys

PKI, OUT = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
PW = "pässwörd"


def run(*args, **kw):
    subprocess.run(list(args), check=True, capture_output=True, **kw)


def main():
    os.makedirs(OUT, exist_ok=True)
    page = os.path.join(OUT, "page.txt")
    with open(page, "w") as f:
        f.write("%%MediaBox 0 0 300 200\n%%Font F1 Helvetica\nBT /F1 12 Tf 20 150 Td (Signed content) Tj ET\n")
    classic = os.path.join(OUT, "classic.pdf")
    run("mutool", "create", "-o", classic, page)
    run("qpdf", "--object-streams=generate", classic, os.path.join(OUT, "objstm.pdf"))
    run("qpdf", "--linearize", classic, os.path.join(OUT, "linearized.pdf"))
    run("qpdf", "--encrypt", "u", "o", "256", "--", classic, os.path.join(OUT, "aes256.pdf"))
    run("qpdf", "--allow-weak-crypto", "--encrypt", "u", "o", "128", "--use-aes=n", "--", classic,
        os.path.join(OUT, "rc4.pdf"))

    db = os.path.join(OUT, "nssdb")
    os.makedirs(db, exist_ok=True)
    for name in os.listdir(db):
        os.remove(os.path.join(db, name))
    run("certutil", "-N", "-d", "sql:" + db, "--empty-password")
    run("certutil", "-A", "-d", "sql:" + db, "-n", "root", "-t", "CT,C,C", "-i", os.path.join(PKI, "root.pem"))
    run("pk12util", "-i", os.path.join(PKI, "default.p12"), "-d", "sql:" + db, "-W", PW)
    # The imported key's certificate goes by its subject's names.
    listing = subprocess.run(["certutil", "-L", "-d", "sql:" + db], check=True, capture_output=True,
                             text=True).stdout
    nick = next(line.rsplit(None, 1)[0].strip() for line in listing.splitlines() if line.endswith("u,u,u"))
    run("pdfsig", "-add-signature", "-nssdir", "sql:" + db, "-nick", nick, "-digest", "SHA256",
        "-new-signature-field-name", "PeerSignature", classic, os.path.join(OUT, "peer_signed.pdf"))
    with open(os.path.join(OUT, "manifest.txt"), "w") as f:
        f.write("ok\n")


main()
