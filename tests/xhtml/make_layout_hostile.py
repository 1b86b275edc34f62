#!/usr/bin/env python3
"""Writes the large hostile pages of the layout tests into OUTDIR (the small ones are kept in
tests/data/xhtml/layout/hostile/). Each must lay out within its time and memory limits to a
partial result or an engine error.

  usage: make_layout_hostile.py OUTDIR

  wide_row.html          one table row of 100,000 cells
  wide_tall.html         a row of 16,384 cells reaching down 65,534 rows, then 10,000 empty rows
  nested_tables.html     tables nested 500 deep, a word in every cell
  float_zero_width.html  a float of width 0 beside 100,000 words
  long_word.html         one word of 1,000,000 letters between two short paragraphs
  huge.png               a PNG header claiming 65535 x 65535 (huge_image.html names it)
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_layout_images  # noqa: E402

HEAD = ('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><style>\n'
        '@page { size: A4; margin: 72pt }\n'
        'body { font-family: "Liberation Serif"; font-size: 12pt; line-height: 15pt; margin: 0 }\n'
        '</style></head><body>\n')
TAIL = "</body></html>\n"


def wide_row():
    cells = "".join("<td>c%d</td>" % i for i in range(100000))
    return HEAD + "<table><tr>" + cells + "</tr></table>\n<p>After the row.</p>\n" + TAIL


def wide_tall(columns=16384, rows=10000):
    cells = '<td rowspan="65534">x</td>' * columns
    return (HEAD + '<table style="border-collapse: collapse" border="1"><tr>' + cells + "</tr>" +
            "<tr></tr>" * rows + "</table>\n<p>After the table.</p>\n" + TAIL)


def nested_tables(depth=500):
    return (HEAD + "<table><tr><td>d0 " * depth + "core" + " </td></tr></table>" * depth +
            "\n<p>After the tables.</p>\n" + TAIL)


def float_zero_width(words=100000):
    text = " ".join("word%d" % (i % 1000) for i in range(words))
    return (HEAD + '<div style="float: left; width: 0; height: 400pt"></div>\n'
            '<div style="float: right; width: 0; padding: 0; border: 0">x</div>\n<p>' + text + "</p>\n" + TAIL)


def long_word(letters=1000000):
    return HEAD + "<p>Before.</p>\n<p>" + "abcdefghij" * (letters // 10) + "</p>\n<p>After.</p>\n" + TAIL


def write_all(folder):
    os.makedirs(folder, exist_ok=True)
    for name, make in (("wide_row.html", wide_row), ("wide_tall.html", wide_tall),
                       ("nested_tables.html", nested_tables),
                       ("float_zero_width.html", float_zero_width), ("long_word.html", long_word)):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(make())
    with open(os.path.join(folder, "huge.png"), "wb") as f:
        f.write(make_layout_images.huge_png())


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_layout_hostile.py OUTDIR")
    write_all(sys.argv[1])
