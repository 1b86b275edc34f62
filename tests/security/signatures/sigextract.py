#!/usr/bin/env python3
"""Writes what a signature of a PDF file signs and carries: ranges.bin (the bytes of its
ByteRange), contents.der (the Contents gap decoded, padding kept) and token.der (contents.der cut
to its first DER element); for a CMS message whose signer carries a timeStampToken attribute,
also stamp.der (that token) and signature.bin (the signer's signature value it stamps). The
signature is picked by its place among the ByteRange arrays of the file (default: the last).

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


def elements(data, start, end):
    """(tag, element start, content start, end) of each DER element in data[start:end]."""
    while start + 2 <= end:
        first = data[start + 1]
        head = 2 + (first & 0x7F if first & 0x80 else 0)
        length = int.from_bytes(data[start + 2:start + head], "big") if first & 0x80 else first
        yield data[start], start, start + head, start + head + length
        start += head + length


TIME_STAMP_TOKEN = bytes.fromhex("060B2A864886F70D010910020E")  # 1.2.840.113549.1.9.16.2.14


def signature_stamp(message):
    """The first signer's signature value and its timeStampToken attribute, or None."""
    try:
        inside = lambda e: elements(message, e[2], e[3])  # noqa: E731
        content_info = next(elements(message, 0, len(message)))
        signed_data = next(inside(list(inside(content_info))[1]))
        signer_infos = [e for e in inside(signed_data) if e[0] == 0x31][-1]
        parts = {e[0]: e for e in inside(next(inside(signer_infos)))}
        value = parts[0x04]
        for attribute in inside(parts[0xA1]):
            oid, values = list(inside(attribute))[:2]
            if message[oid[1]:oid[3]] == TIME_STAMP_TOKEN:
                token = next(inside(values))
                return message[value[2]:value[3]], message[token[1]:token[3]]
    except (StopIteration, KeyError, IndexError):
        pass
    return None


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
    for name in ("stamp.der", "signature.bin"):
        if os.path.exists(os.path.join(out, name)):
            os.remove(os.path.join(out, name))
    stamped = signature_stamp(contents[:der_length(contents)])
    if stamped:
        with open(os.path.join(out, "signature.bin"), "wb") as f:
            f.write(stamped[0])
        with open(os.path.join(out, "stamp.der"), "wb") as f:
            f.write(stamped[1])
    return (a, b, c, d), len(data)


if __name__ == "__main__":
    print(extract(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else -1))
