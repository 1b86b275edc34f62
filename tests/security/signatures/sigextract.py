#!/usr/bin/env python3
"""Writes what a signature of a PDF file signs and carries: ranges.bin (the bytes of its
ByteRange), contents.der (the Contents gap decoded, padding kept) and token.der (contents.der cut
to its first DER element). The signature is picked by its place among the ByteRange arrays of
the file (default: the last).

usage: sigextract.py FILE OUT_DIR [INDEX]
"""
import os
import re
import sys


def der_length(data):
    if len(data) < 2:
        return len(data)
    first = data[1]
    if first < 0x80:
        return 2 + first
    count = first & 0x7F
    if count == 0:  # indefinite length: the whole value
        return len(data.rstrip(b"\0")) + 2
    return 2 + count + int.from_bytes(data[2:2 + count], "big")


def extract(path, out, index=-1):
    data = open(path, "rb").read()
    found = list(re.finditer(rb"/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\]", data))
    a, b, c, d = map(int, found[index].groups())
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "ranges.bin"), "wb") as f:
        f.write(data[a:a + b] + data[c:c + d])
    gap = re.sub(rb"\s", b"", data[a + b:c]).strip(b"<>")
    contents = bytes.fromhex(gap.decode())
    with open(os.path.join(out, "contents.der"), "wb") as f:
        f.write(contents)
    with open(os.path.join(out, "token.der"), "wb") as f:
        f.write(contents[:der_length(contents)])
    return (a, b, c, d), len(data)


if __name__ == "__main__":
    print(extract(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else -1))
