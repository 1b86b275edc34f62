#!/usr/bin/env python3
"""The plain text of converted rich content against `pdftotext -raw` of the same file: with
whitespace collapsed, at least 99% of the peer's words are found in ours and the word-sequence
similarity is at least 0.97 (the measure of orvane_text_vs_peers.py).

usage: rich_text_words_vs_pdftotext.py OURS.txt FILE.pdf [--textless] [--found SHARE]

--textless: glyphs that have no text are left out on both sides. A code of a symbolic font whose
  glyph has no known character is read as that code's character, but a control code stays out of
  the text as its private-use image (U+F000 + code), where pdftotext writes the control character
  itself (and nothing for code 0).
--found SHARE: the share of the peer's words that must be found, for a file whose caller records
  why its words differ.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "text"))
import orvane_text_vs_peers  # noqa: E402


def textless(c):
    o = ord(c)
    control = (o < 0x20 and c not in "\t\n\r\f") or 0x7F <= o <= 0x9F
    image = 0xF000 <= o <= 0xF01F or 0xF07F <= o <= 0xF09F
    return control or image


def main():
    ours_path, pdf = sys.argv[1], sys.argv[2]
    options = sys.argv[3:]
    with open(ours_path, encoding="utf-8") as f:
        ours = f.read()
    peer = subprocess.run(["pdftotext", "-raw", pdf, "-"], stdout=subprocess.PIPE, check=True,
                          timeout=600).stdout.decode("utf-8", errors="replace")
    if "--textless" in options:
        ours = "".join(c for c in ours if not textless(c))
        peer = "".join(c for c in peer if not textless(c))
    if "--found" in options:
        orvane_text_vs_peers.WORDS_FOUND = float(options[options.index("--found") + 1])
    ok, message = orvane_text_vs_peers.compare_words(os.path.basename(pdf), ours, peer)
    print(message)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
