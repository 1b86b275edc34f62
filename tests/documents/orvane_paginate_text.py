#!/usr/bin/env python3
"""`orvane paginate` over text files: the words of the pages equal the words iconv decodes from
the file (UTF-8 without a mark, UTF-16 with its mark, Windows-1252), and the same text with LF,
CRLF or CR line ends and tabs in place of blanks gives the same pages. Prints
"paginate reads text files as iconv does" on success.

usage: orvane_paginate_text.py ORVANE
"""
import json
import os
import random
import subprocess
import sys
import tempfile


def pages(orvane, path):
    out = subprocess.run([orvane, "paginate", path, "--page", "300x400", "--margins", "20,20,20,20",
                          "--font", "DejaVu Sans", "--size", "10"], check=True, capture_output=True).stdout
    return [json.loads(line) for line in out.decode().splitlines() if line.startswith('{"page"')]


def words(text):
    return text.split()


def main():
    orvane = sys.argv[1]
    random.seed(11)
    vocabulary = ("Caf\u00e9 na\u00efve \u20ac5 \u201cquoted\u201d \u0153uvre \u00e4\u00f6\u00fc \u00df "
                  "plain text lines wrap at the column edge and go on").split()
    lines = [" ".join(random.choice(vocabulary) for _ in range(random.randint(1, 14))) for _ in range(160)]
    source = "\n".join(lines) + "\n"
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        utf8 = os.path.join(folder, "source.txt")
        with open(utf8, "w", encoding="utf-8") as f:
            f.write(source)
        for encoding in ["UTF-8", "UTF-16", "WINDOWS-1252"]:
            path = os.path.join(folder, "encoded-%s.txt" % encoding)
            with open(path, "wb") as f:
                f.write(subprocess.run(["iconv", "-f", "UTF-8", "-t", encoding, utf8], check=True,
                                       capture_output=True).stdout)
            expected = subprocess.run(["iconv", "-f", encoding, "-t", "UTF-8", path], check=True,
                                      capture_output=True).stdout.decode("utf-8")
            got = [w for page in pages(orvane, path) for w in words(page["text"])]
            if got != words(expected):
                failures.append("%s: the words differ from iconv's" % encoding)

        reference = None
        variants = {
            "LF": source,
            "CRLF": source.replace("\n", "\r\n"),
            "CR": source.replace("\n", "\r"),
            "tabs": source.replace(" ", "\t"),
        }
        for name, text in variants.items():
            path = os.path.join(folder, "ends-%s.txt" % name)
            with open(path, "wb") as f:
                f.write(text.encode("utf-8"))
            result = [(len(p["regions"]), words(p["text"])) for p in pages(orvane, path)]
            if reference is None:
                reference = result
                if len(result) < 2:
                    failures.append("the text fills fewer than two pages")
            elif result != reference:
                failures.append("%s line ends give other pages than LF" % name)

        missing = subprocess.run([orvane, "paginate", os.path.join(folder, "missing.txt")], capture_output=True)
        if missing.returncode != 1:
            failures.append("a missing file exits with %d, not 1" % missing.returncode)
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print("paginate reads text files as iconv does")
    return 0


if __name__ == "__main__":
    sys.exit(main())
