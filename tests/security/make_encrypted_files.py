#!/usr/bin/env python3
"""Makes the encrypted PDF files of the security file tests in the folder given as argument.

A one-page file with a non-ASCII Title, an XMP metadata stream and an attachment (also with object
streams) is encrypted by qpdf and mutool in every method. Beside each NAME.pdf go what the peers
report about it: NAME.streams/N.bin (qpdf --filtered-stream-data of every stream object) and
NAME.attachment (qpdf --show-attachment). manifest.txt has one line per file:
  NAME user=HEX owner=HEX R=r P=p key=HEX printlow=0|1 modify=0|1
(passwords as UTF-8 bytes in hexadecimal, the key as qpdf shows it for the owner password).
"""
import json
import os
import re
import shutil
import subprocess
import sys

LONG = "0123456789abcdefghijABCDEFGHIJ0123456789"
LONG_OWNER = "owner-0123456789abcdefghijABCDEFGHIJ0123"

# name, base, user, owner, tool, arguments
CASES = [
    ("rc4_40", "plain", "u", "o", "qpdf", ["40", "--print=n", "--allow-weak-crypto"]),
    ("rc4_128", "plain", "u", "o", "qpdf", ["128", "--use-aes=n", "--allow-weak-crypto"]),
    ("rc4_128_clear", "plain", "u", "o", "qpdf",
     ["128", "--use-aes=n", "--cleartext-metadata", "--allow-weak-crypto"]),
    ("aes_128", "plain", "u", "o", "qpdf", ["128", "--use-aes=y"]),
    ("aes_128_clear", "plain", "u", "o", "qpdf", ["128", "--use-aes=y", "--cleartext-metadata"]),
    ("aes_256", "plain", "u", "o", "qpdf", ["256"]),
    ("aes_256_r5", "plain", "u", "o", "qpdf", ["256", "--force-R5", "--allow-weak-crypto"]),
    ("rc4_128_noprint", "plain", "u", "o", "qpdf", ["128", "--use-aes=n", "--print=none", "--allow-weak-crypto"]),
    ("rc4_128_objstm", "objstm", "u", "o", "qpdf", ["128", "--use-aes=n", "--allow-weak-crypto"]),
    ("aes_256_objstm", "objstm", "u", "o", "qpdf", ["256"]),
    ("rc4_128_empty_user", "plain", "", "o", "qpdf", ["128", "--use-aes=n", "--allow-weak-crypto"]),
    ("aes_256_empty_user", "plain", "", "o", "qpdf", ["256"]),
    ("aes_128_non_ascii", "plain", "café", "ownér", "qpdf", ["128", "--use-aes=y"]),
    ("aes_256_non_ascii", "plain", "café", "ownér", "qpdf", ["256"]),
    # Passwords that code page 1252 cannot carry, written as their UTF-8 bytes.
    ("rc4_128_utf8", "plain", "пароль", "владелец", "qpdf",
     ["128", "--use-aes=n", "--allow-weak-crypto", "--password-mode=bytes"]),
    ("aes_128_utf8", "plain", "пароль", "владелец", "qpdf", ["128", "--use-aes=y", "--password-mode=bytes"]),
    ("rc4_128_long", "plain", LONG, LONG_OWNER, "qpdf", ["128", "--use-aes=n", "--allow-weak-crypto"]),
    ("aes_256_long", "plain", LONG, LONG_OWNER, "qpdf", ["256"]),
    ("mutool_rc4_40", "plain", "u", "o", "mutool", ["rc4-40"]),
    ("mutool_rc4_128", "plain", "u", "o", "mutool", ["rc4-128"]),
    ("mutool_aes_128", "plain", "u", "o", "mutool", ["aes-128"]),
    ("mutool_aes_256", "plain", "u", "o", "mutool", ["aes-256"]),
    ("aes_256_r5_empty_user", "plain", "", "o", "qpdf", ["256", "--force-R5", "--allow-weak-crypto"]),
    # An empty owner password: the file opens with full access without any password.
    ("aes_256_empty_owner", "plain", "u", "", "qpdf", ["256", "--allow-insecure"]),
    # 128-bit RC4 whose Encrypt dictionary lost its Length (which then means 40 bits).
    ("rc4_128_no_length", "plain", "u", "o", "qpdf", ["128", "--use-aes=n", "--allow-weak-crypto"]),
]

# Files whose Encrypt dictionary is edited after encryption: the Length entry is blanked out
# (the same number of bytes, so that every offset stays right).
WITHOUT_LENGTH = {"rc4_128_no_length"}

CONTENT = b"BT /F1 24 Tf 72 700 Td (Hello encrypted world) Tj ET\n"
XMP = (b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>'
       b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
       b'<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title><rdf:Alt>'
       b'<rdf:li xml:lang="x-default">Caf\xc3\xa9</rdf:li></rdf:Alt></dc:title></rdf:Description>'
       b'</rdf:RDF></x:xmpmeta><?xpacket end="w"?>')
TITLE = "Café – ünïcødé"
ATTACHMENT = b"attached bytes \x00\x01\x02 end\n" * 10


def run(args, **kw):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw).stdout


def base_pdf(path):
    objs = [
        b"<< /Type /Catalog /Pages 2 0 R /Metadata 6 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(CONTENT) + CONTENT + b"endstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n" % len(XMP) + XMP + b"\nendstream",
        b"<< /Title <FEFF" + TITLE.encode("utf-16-be").hex().upper().encode() + b"> /Producer (fixture) >>",
    ]
    out = b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for i, body in enumerate(objs):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 7 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def encrypt(tool, args, user, owner, source, target):
    if tool == "qpdf":
        general = ("--allow-weak-crypto", "--password-mode=bytes")
        weak = [a for a in args if a in general]
        rest = [a for a in args if a not in general]
        run(["qpdf"] + weak + ["--encrypt", user, owner] + rest + ["--", source, target])
    else:
        run(["mutool", "clean", "-E", args[0], "-U", user, "-O", owner, source, target])


def describe(work, name, user, owner):
    path = os.path.join(work, name + ".pdf")
    shown = run(["qpdf", "--show-encryption", "--show-encryption-key", "--password=" + owner, path]).decode("latin-1")
    r = re.search(r"^R = (\d+)", shown, re.M).group(1)
    p = re.search(r"^P = (-?\d+)", shown, re.M).group(1)
    key = re.search(r"^Encryption key = ([0-9a-f]+)", shown, re.M).group(1)
    caps = json.loads(run(["qpdf", "--json", "--json-key=encrypt", "--password=" + user, path]))
    caps = caps["encrypt"]["capabilities"]
    streams = os.path.join(work, name + ".streams")
    os.makedirs(streams)
    objects = json.loads(run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=none",
                              "--password=" + user, path]))["qpdf"][1]
    for label, value in objects.items():
        found = re.match(r"obj:(\d+) 0 R$", label)
        if not found or "stream" not in value:
            continue
        number = int(found.group(1))
        data = run(["qpdf", "--show-object=%d" % number, "--filtered-stream-data", "--password=" + user, path])
        with open(os.path.join(streams, "%d.bin" % number), "wb") as f:
            f.write(data)
    with open(os.path.join(work, name + ".attachment"), "wb") as f:
        f.write(run(["qpdf", "--show-attachment=att.txt", "--password=" + user, path]))
    return "%s user=%s owner=%s R=%s P=%s key=%s printlow=%d modify=%d\n" % (
        name, user.encode().hex(), owner.encode().hex(), r, p, key, int(caps["printlow"]),
        int(caps["modifyother"]))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_encrypted_files.py OUTDIR")
    for tool in ("qpdf", "mutool"):
        if not shutil.which(tool):
            sys.exit("make_encrypted_files.py: %s is missing (scripts/install-deps.sh)" % tool)
    out = sys.argv[1]
    work = out + ".tmp"
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    base_pdf(os.path.join(work, "base.pdf"))
    with open(os.path.join(work, "att.txt"), "wb") as f:
        f.write(ATTACHMENT)
    # The attachment is added from inside the folder, so that its name carries no path.
    run(["qpdf", "base.pdf", "--add-attachment", "att.txt", "--key=att.txt", "--", "plain.pdf"], cwd=work)
    run(["qpdf", "--object-streams=generate", "plain.pdf", "objstm.pdf"], cwd=work)
    lines = []
    for name, base, user, owner, tool, args in CASES:
        encrypt(tool, args, user, owner, os.path.join(work, base + ".pdf"), os.path.join(work, name + ".pdf"))
        if name in WITHOUT_LENGTH:
            path = os.path.join(work, name + ".pdf")
            with open(path, "rb") as f:
                data = f.read()
            edited = re.sub(rb"(/Filter /Standard )(/Length 128)", lambda m: m.group(1) + b" " * len(m.group(2)), data)
            assert edited != data
            with open(path, "wb") as f:
                f.write(edited)
        lines.append(describe(work, name, user, owner))
    with open(os.path.join(work, "manifest.txt"), "w") as f:
        f.writelines(lines)
    shutil.rmtree(out, ignore_errors=True)
    os.rename(work, out)


if __name__ == "__main__":
    main()
