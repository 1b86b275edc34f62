#!/usr/bin/env python3
"""The page labels qpdf gives a file, as text: one JSON list, a label per page.

  qpdf_labels.py FILE...
  qpdf_labels.py --tree FILE...  the catalog's "PageLabels" tree, references resolved, as JSON

One line per file.

qpdf --json=2 --json-key=pages lists each page's label dictionary with "/St" already advanced to
that page; the text is the prefix and the number in the style, classical roman numerals, letters
repeated once per 26 (100 letters and "..." from 2575 on). A page without a label dictionary is
numbered in decimal from 1.
"""
import json
import subprocess
import sys


def roman(n):
    out = ""
    for value, digits in ((1000, "m"), (900, "cm"), (500, "d"), (400, "cd"), (100, "c"), (90, "xc"),
                          (50, "l"), (40, "xl"), (10, "x"), (9, "ix"), (5, "v"), (4, "iv"), (1, "i")):
        while n >= value:
            out += digits
            n -= value
    return out


def letters(n):
    if n <= 0:
        return ""
    repeats = (n - 1) // 26 + 1
    text = chr(ord("a") + (n - 1) % 26) * min(repeats, 100)
    return text + ("..." if repeats >= 100 else "")


def text(value):
    if value.startswith("u:"):
        return value[2:]
    raw = bytes.fromhex(value[2:])
    return raw[2:].decode("utf-16-be") if raw.startswith(b"\xfe\xff") else raw.decode("latin-1")


def label(dictionary, page):
    if dictionary is None:
        return str(page)
    prefix = text(dictionary["/P"]) if "/P" in dictionary else ""
    style = dictionary.get("/S", "")[1:2]
    n = dictionary.get("/St", 1)
    if style == "D":
        return prefix + str(n)
    if style in ("R", "r"):
        numeral = roman(n) if n <= 100000 else str(n)
        return prefix + (numeral.upper() if style == "R" else numeral)
    if style in ("A", "a"):
        return prefix + (letters(n).upper() if style == "A" else letters(n))
    return prefix


def labels(path):
    result = subprocess.run(["qpdf", "--json=2", "--json-key=pages", path], capture_output=True, text=True)
    if result.returncode not in (0, 3):
        sys.exit("qpdf failed on %s: %s" % (path, result.stderr))
    pages = json.loads(result.stdout)["pages"]
    return [label(page.get("label"), page["pageposfrom1"]) for page in pages]


def tree(path):
    result = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", path], capture_output=True, text=True)
    objects = {key: value for key, value in json.loads(result.stdout)["qpdf"][1].items()}

    def resolve(value, depth=0):
        if depth > 64:
            sys.exit("the tree nests too deep")
        if isinstance(value, str) and value.endswith(" R"):
            return resolve(objects["obj:" + value]["value"], depth + 1)
        if isinstance(value, dict):
            return {k: resolve(v, depth + 1) for k, v in value.items()}
        if isinstance(value, list):
            return [resolve(v, depth + 1) for v in value]
        return value

    root = objects["obj:" + objects["trailer"]["value"]["/Root"]]["value"]
    return resolve(root["/PageLabels"]) if "/PageLabels" in root else None


if __name__ == "__main__":
    if sys.argv[1] == "--tree":
        for path in sys.argv[2:]:
            print(json.dumps(tree(path), sort_keys=True))
    else:
        for path in sys.argv[1:]:
            print(json.dumps(labels(path)))
