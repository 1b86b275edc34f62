#!/usr/bin/env python3
"""The plain text of converted rich content against `pdftotext -raw` of the same file: with
whitespace collapsed, at least 99% of the peer's words are found in ours and the word-sequence
similarity is at least 0.97 (the measure of orvane_text_vs_peers.py).

usage: rich_text_words_vs_pdftotext.py OURS.txt FILE.pdf
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "text"))
from orvane_text_vs_peers import compare_words  # noqa: E402


def main():
    ours_path, pdf = sys.argv[1], sys.argv[2]
    with open(ours_path, encoding="utf-8") as f:
        ours = f.read()
    peer = subprocess.run(["pdftotext", "-raw", pdf, "-"], stdout=subprocess.PIPE, check=True,
                          timeout=600).stdout.decode("utf-8", errors="replace")
    ok, message = compare_words(os.path.basename(pdf), ours, peer)
    print(message)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
