#!/usr/bin/env python3
"""Decrypts one stream of a public-key encrypted PDF without the engine: each envelope of the
Recipients (files REC...) is opened with the openssl command line for one of the recipient key
pairs, the file key is made with hashlib from the seed and all recipients, and the stream's
stored bytes are decrypted with `openssl enc`. Prints the decrypted bytes.

usage: public_key_file_key.py PDF OBJ BITS METADATA(1|0) CERT.pem KEY.pem REC.der...
"""
import hashlib
import re
import subprocess
import sys


def open_envelope(path, cert, key):
    run = subprocess.run(["openssl", "cms", "-decrypt", "-inform", "DER", "-in", path, "-recip", cert,
                          "-inkey", key], capture_output=True)
    return run.stdout if run.returncode == 0 else None


def stored_stream(pdf, number):
    data = open(pdf, "rb").read()
    match = re.search(rb"(?<![0-9])%d 0 obj\s*<<(.*?)>>\s*stream\r?\n" % number, data, re.S)
    length = int(re.search(rb"/Length\s+(\d+)", match.group(1)).group(1))
    return data[match.end():match.end() + length]


def main():
    pdf, number, bits, metadata, cert, key = sys.argv[1:7]
    number, bits = int(number), int(bits)
    recipients = [open(path, "rb").read() for path in sys.argv[7:]]
    seed = None
    for path in sys.argv[7:]:
        content = open_envelope(path, cert, key)
        if content is not None:
            if len(content) != 24:
                sys.exit("an envelope holds %d bytes" % len(content))
            seed = seed or content[:20]
    if seed is None:
        sys.exit("no envelope opens for the key")
    digest = hashlib.sha1() if bits <= 128 else hashlib.sha256()
    digest.update(seed)
    for recipient in recipients:
        digest.update(recipient)
    if metadata == "0":
        digest.update(b"\xff\xff\xff\xff")
    file_key = digest.digest()[:bits // 8]
    if bits == 256:
        object_key = file_key
    else:
        salted = file_key + number.to_bytes(3, "little") + (0).to_bytes(2, "little") + b"sAlT"
        object_key = hashlib.md5(salted).digest()[:min(len(file_key) + 5, 16)]
    stored = stored_stream(pdf, number)
    run = subprocess.run(["openssl", "enc", "-d", "-aes-%d-cbc" % (len(object_key) * 8), "-K", object_key.hex(),
                          "-iv", stored[:16].hex()], input=stored[16:], capture_output=True, check=True)
    sys.stdout.buffer.write(run.stdout)


main()
