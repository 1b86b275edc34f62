#!/usr/bin/env python3
"""Makes tests/security/data/standard_security.txt from files encrypted by qpdf.

For every case: the passwords, the Encrypt dictionary, the first element of the ID, the file key
qpdf reports for the owner password, and one content stream as stored (encrypted) and decrypted.
Run it again after changing the cases: python3 tests/security/make_fixtures.py
"""
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "data", "standard_security.txt")

CONTENT = b"BT /F1 24 Tf 72 700 Td (Hello encrypted world) Tj ET\n" * 3
LONG_USER = "0123456789abcdefghijABCDEFGHIJ0123456789"
LONG_OWNER = "owner-0123456789abcdefghijABCDEFGHIJ0123"

# name, user, owner, qpdf encryption arguments after the key length
CASES = [
    ("r2_rc4_40", "u", "o", ["40", "--print=n", "--allow-weak-crypto"]),
    ("r3_rc4_128", "u", "o", ["128", "--use-aes=n", "--allow-weak-crypto"]),
    ("r4_rc4_cleartext", "u", "o", ["128", "--use-aes=n", "--cleartext-metadata", "--allow-weak-crypto"]),
    ("r4_aes128", "u", "o", ["128", "--use-aes=y"]),
    ("r4_aes128_cleartext", "u", "o", ["128", "--use-aes=y", "--cleartext-metadata"]),
    ("r5_aes256", "u", "o", ["256", "--force-R5"]),
    ("r6_aes256", "u", "o", ["256"]),
    ("r3_empty_user", "", "o", ["128", "--use-aes=n", "--allow-weak-crypto"]),
    ("r6_empty_user", "", "o", ["256"]),
    ("r4_non_ascii", "café", "ownér", ["128", "--use-aes=y"]),
    ("r6_non_ascii", "café", "ownér", ["256"]),
    ("r3_long", LONG_USER, LONG_OWNER, ["128", "--use-aes=n", "--allow-weak-crypto"]),
    ("r6_long", LONG_USER, LONG_OWNER, ["256"]),
]


def base_pdf(path):
    objs = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(CONTENT) + CONTENT + b"endstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = b"%PDF-1.7\n"
    offsets = []
    for i, o in enumerate(objs):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def qpdf(*args):
    return subprocess.run(["qpdf", *args], check=True, capture_output=True).stdout


def value_bytes(v):
    # qpdf's JSON strings: "b:" + hex for binary, "u:" + text otherwise.
    if v.startswith("b:"):
        return bytes.fromhex(v[2:])
    return v[2:].encode("utf-8")


def raw_stream(path, number, length, owner):
    data = open(path, "rb").read()
    xref = qpdf("--password=" + owner, "--show-xref", path).decode("latin-1")
    offset = int(re.search(r"^%d/0: uncompressed; offset = (\d+)" % number, xref, re.M).group(1))
    start = data.index(b"stream", offset) + len(b"stream")
    if data[start:start + 2] == b"\r\n":
        start += 2
    else:
        start += 1
    return data[start:start + length]


def main():
    lines = ["# Made by make_fixtures.py from files encrypted by qpdf; hex unless noted."]
    with tempfile.TemporaryDirectory() as tmp:
        plain0, plain = os.path.join(tmp, "p0.pdf"), os.path.join(tmp, "p.pdf")
        base_pdf(plain0)
        qpdf("--static-id", "--object-streams=disable", "--compress-streams=n", plain0, plain)
        for name, user, owner, args in CASES:
            path = os.path.join(tmp, name + ".pdf")
            weak = [a for a in args if a == "--allow-weak-crypto"]
            rest = [a for a in args if a != "--allow-weak-crypto"]
            qpdf("--static-id", "--object-streams=disable", "--compress-streams=n", *weak,
                 "--encrypt", user, owner, *rest, "--", plain, path)
            doc = json.loads(qpdf("--json=2", "--json-key=qpdf", "--password=" + owner, path))
            objects = doc["qpdf"][1]
            trailer = objects["trailer"]["value"]
            enc = objects["obj:" + trailer["/Encrypt"]]["value"]
            show = qpdf("--show-encryption", "--show-encryption-key", "--password=" + owner, path).decode("latin-1")
            key = re.search(r"^Encryption key = ([0-9a-f]*)", show, re.M).group(1)
            content = next(k for k, v in objects.items()
                           if "stream" in v and "/Type" not in v["stream"]["dict"])
            number = int(content.split(":")[1].split()[0])
            length = objects[content]["stream"]["dict"]["/Length"]
            plain_data = qpdf("--password=" + owner, "--show-object=%d" % number, "--filtered-stream-data", path)

            lines.append("case " + name)
            lines.append("user " + user.encode("utf-8").hex())
            lines.append("owner " + owner.encode("utf-8").hex())
            lines.append("id " + value_bytes(trailer["/ID"][0]).hex())
            for k in ("V", "R", "Length", "P"):
                if "/" + k in enc:
                    lines.append("%s %d" % (k, enc["/" + k]))
            for k in ("O", "U", "OE", "UE", "Perms"):
                if "/" + k in enc:
                    lines.append("%s %s" % (k, value_bytes(enc["/" + k]).hex()))
            if "/EncryptMetadata" in enc:
                lines.append("EncryptMetadata " + ("true" if enc["/EncryptMetadata"] else "false"))
            for k in ("StrF", "StmF", "EFF"):
                if "/" + k in enc:
                    lines.append("%s %s" % (k, enc["/" + k][1:]))
            for fname, f in enc.get("/CF", {}).items():
                lines.append("CF %s %s %s" % (fname[1:], f.get("/CFM", "/None")[1:], f.get("/Length", -1)))
            lines.append("key " + key)
            lines.append("object %d" % number)
            lines.append("raw " + raw_stream(path, number, length, owner).hex())
            lines.append("plain " + plain_data.hex())
            lines.append("end")
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote", OUT, file=sys.stderr)


if __name__ == "__main__":
    main()
