#!/usr/bin/env python3
"""Inputs and independent signed files for the signature tests, over the PKI of make_pki.sh:
unsigned inputs by mutool and qpdf (classic, object streams, linearized, AES-256 and RC4-128
encrypted with user password "u"), the NSS database pdfsig trusts (root trusted, the signer's
PKCS#12 imported), a file signed by `pdfsig -add-signature`, and
files whose appended signature openssl made (cms -sign -binary, with -cades, -nodetach over the
SHA-1 of the ranges, with MD5, with RSA-PSS padding, with a signer named by its subject key
identifier, and a document time stamp by ts -reply).

usage: make_signed_fixtures.py PKI_DIR OUT_DIR
"""
import os
import re
import subprocess
import sys

PKI, OUT = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
PW = "pässwörd"


def run(*args, **kw):
    subprocess.run(list(args), check=True, capture_output=True, **kw)


def shown(path, what):
    return subprocess.run(["qpdf", "--show-object=" + what, path], check=True, capture_output=True,
                          text=True).stdout.strip()


def openssl_value(kind, ranges, work):
    """The signature value openssl makes over the signed bytes."""
    der = os.path.join(work, "value.der")
    signer = ["-signer", os.path.join(PKI, "signer2048.pem"), "-inkey", os.path.join(PKI, "signer2048.key"),
              "-certfile", os.path.join(PKI, "chain.pem")]
    if kind in ("pss", "keyid"):
        extra = ["-keyopt", "rsa_padding_mode:pss", "-keyopt", "rsa_pss_saltlen:32"] if kind == "pss" else \
            ["-keyid", "-cades"]
        run("openssl", "cms", "-sign", "-binary", "-in", ranges, *signer, "-md", "sha256", *extra, "-outform", "DER",
            "-out", der)
    elif kind in ("cades", "pkcs7", "md5"):
        # The message's certificates come out in DER order: the EC intermediate before the signer's.
        run("openssl", "cms", "-sign", "-binary", "-in", ranges, *signer, "-md", "md5" if kind == "md5" else "sha256",
            "-outform", "DER",
            "-out", der, *(["-cades"] if kind == "cades" else []))
    elif kind == "sha1":
        digest = os.path.join(work, "digest.bin")
        run("openssl", "dgst", "-sha1", "-binary", "-out", digest, ranges)
        run("openssl", "cms", "-sign", "-nodetach", "-binary", "-in", digest, *signer, "-md", "sha1",
            "-outform", "DER", "-out", der)
    else:
        query = os.path.join(work, "query.tsq")
        run("openssl", "ts", "-query", "-data", ranges, "-sha256", "-cert", "-out", query)
        run("openssl", "ts", "-reply", "-config", os.path.join(PKI, "tsa.cnf"), "-queryfile", query,
            "-token_out", "-out", der)
    return open(der, "rb").read()


def append_signature(source, target, kind):
    """An incremental update to `source` with a signature field whose placeholder openssl fills."""
    data = open(source, "rb").read()
    trailer = shown(source, "trailer")
    root = int(re.search(r"/Root (\d+) 0 R", trailer).group(1))
    size = int(re.search(r"/Size (\d+)", trailer).group(1))
    catalog = shown(source, str(root))
    pages = re.search(r"/Pages (\d+) 0 R", catalog).group(1)
    first_page = re.search(r"/Kids \[ (\d+) 0 R", shown(source, pages)).group(1)
    sig, field = size, size + 1
    sub = {"cades": "ETSI.CAdES.detached", "pkcs7": "adbe.pkcs7.detached", "md5": "adbe.pkcs7.detached",
           "sha1": "adbe.pkcs7.sha1", "pss": "adbe.pkcs7.detached", "keyid": "ETSI.CAdES.detached",
           "ts": "ETSI.RFC3161"}[kind]
    typ = "DocTimeStamp" if kind == "ts" else "Sig"
    room = 8192
    start = data.rstrip(b"\n")
    update = bytearray(b"\n")
    offsets = {}
    offsets[sig] = len(data) + len(update)
    update += (b"%d 0 obj\n<< /Type /%s /Filter /Adobe.PPKLite /SubFilter /%s /M (D:20240101000000Z) "
               b"/Contents <" % (sig, typ.encode(), sub.encode()))
    contents_at = len(data) + len(update) - 1
    update += b"0" * (2 * room) + b"> /ByteRange ["
    range_at = len(data) + len(update)
    update += b" " * 40 + b"] >>\nendobj\n"
    offsets[field] = len(data) + len(update)
    update += (b"%d 0 obj\n<< /FT /Sig /T (OpensslSignature) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] "
               b"/P %s 0 R /V %d 0 R >>\nendobj\n" % (field, first_page.encode(), sig))
    offsets[root] = len(data) + len(update)
    body = catalog[2:-2].strip()
    update += (b"%d 0 obj\n<< %s /AcroForm << /Fields [%d 0 R] /SigFlags 3 >> >>\nendobj\n"
               % (root, body.encode(), field))
    xref = len(data) + len(update)
    update += b"xref\n0 1\n0000000000 65535 f \n"
    for num in sorted(offsets):
        update += b"%d 1\n%010d 00000 n \n" % (num, offsets[num])
    prev = int(re.findall(rb"startxref\s+(\d+)", data)[-1])
    update += b"trailer\n<< /Size %d /Root %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (
        field + 1, root, prev, xref)
    del start
    out = bytearray(data) + update
    contents_end = contents_at + 2 * room + 2
    numbers = b"0 %d %d %d" % (contents_at, contents_end, len(out) - contents_end)
    out[range_at:range_at + len(numbers)] = numbers
    work = os.path.dirname(target)
    ranges = os.path.join(work, "ranges.bin")
    with open(ranges, "wb") as f:
        f.write(bytes(out[:contents_at]) + bytes(out[contents_end:]))
    value = openssl_value(kind, ranges, work).hex().upper().encode()
    assert len(value) <= 2 * room
    out[contents_at + 1:contents_at + 1 + len(value)] = value
    with open(target, "wb") as f:
        f.write(out)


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
    for name, kind in (("openssl_cades.pdf", "cades"), ("openssl_pkcs7.pdf", "pkcs7"),
                       ("openssl_sha1.pdf", "sha1"), ("openssl_ts.pdf", "ts"), ("openssl_md5.pdf", "md5"),
                       ("openssl_pss.pdf", "pss"), ("openssl_keyid.pdf", "keyid")):
        append_signature(classic, os.path.join(OUT, name), kind)
    with open(os.path.join(OUT, "manifest.txt"), "w") as f:
        f.write("ok\n")


main()
