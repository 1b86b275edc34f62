#!/usr/bin/env python3
"""Counts the codes each CMap file maps, independently of the engine's reader.

    count_cmap_entries.py FOLDER

Prints one line per file found under FOLDER: "name cids texts", the number of distinct codes
that the file's own CID sections (cidrange, notdefrange, cidchar) and text sections (bfrange,
bfchar) map. A code of bytes b0 b1 ... counts as the integer b0 + 256*b1 + ..., the form in
which the engine keys its maps.
"""
import os
import re
import sys

HEX = r"<\s*([0-9A-Fa-f\s]*)>"
SECTION = re.compile(r"begin(cidrange|notdefrange|cidchar|bfrange|bfchar)(.*?)end\1", re.S)
TRIPLE = re.compile(HEX + r"\s*" + HEX + r"\s*(\d+)")
PAIR_NUMBER = re.compile(HEX + r"\s*(\d+)")
BFRANGE = re.compile(HEX + r"\s*" + HEX + r"\s*(\[[^\]]*\]|" + HEX + ")")
BFCHAR = re.compile(HEX + r"\s*" + HEX)


def code_bytes(text):
    return bytes.fromhex(re.sub(r"\s", "", text))


def key(data):
    return int.from_bytes(data, "little")


def count(path):
    text = open(path, "rb").read().decode("latin-1")
    # Only "%%" lines are comments for this count; the predefined files have no others.
    text = "\n".join(line for line in text.splitlines() if not line.startswith("%"))
    cids = set()
    texts = set()
    for name, body in SECTION.findall(text):
        if name in ("cidrange", "notdefrange"):
            for low, high, _ in TRIPLE.findall(body):
                lo, hi = code_bytes(low), code_bytes(high)
                n = len(lo)
                for v in range(int.from_bytes(lo, "big"), int.from_bytes(hi, "big") + 1):
                    cids.add(key(v.to_bytes(n, "big")))
        elif name == "cidchar":
            for code, _ in PAIR_NUMBER.findall(body):
                cids.add(key(code_bytes(code)))
        elif name == "bfchar":
            for code, _ in BFCHAR.findall(body):
                texts.add(key(code_bytes(code)))
        else:
            for low, high, dest, _ in BFRANGE.findall(body):
                lo, hi = code_bytes(low), code_bytes(high)
                n = len(lo)
                first, last = int.from_bytes(lo, "big"), int.from_bytes(hi, "big")
                if dest.startswith("["):
                    last = min(last, first + len(re.findall(HEX, dest)) - 1)
                for v in range(first, last + 1):
                    texts.add(key(v.to_bytes(n, "big")))
    return len(cids), len(texts)


def main():
    folder = sys.argv[1]
    for root, _, files in sorted(os.walk(folder)):
        for name in sorted(files):
            cids, texts = count(os.path.join(root, name))
            print(name, cids, texts)


if __name__ == "__main__":
    main()
