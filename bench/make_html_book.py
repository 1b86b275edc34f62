#!/usr/bin/env python3
"""Writes the inputs of the HTML layout comparison into OUTDIR:

  book.html     a book of about 300 A4 pages (weasyprint's count): 139 chapters of an h1, h2
                sections, justified paragraphs, a bulleted and a numbered list, a 12-row table with
                a header row, and a floated picture; Liberation fonts at fixed sizes and line heights
  table.html    one table of 2,000 rows and 5 columns with a header row, fixed layout
  *.png *.jpg *.gif *.bmp
                the pictures both name (tests/xhtml/make_layout_images.py)

  usage: make_html_book.py OUTDIR
"""

import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "xhtml"))
import make_layout_images  # noqa: E402

STYLE = """@page { size: A4; margin: 72pt }
html, body { margin: 0; padding: 0 }
body { font-family: "Liberation Serif"; font-size: 11pt; line-height: 14pt }
h1 { font-family: "Liberation Sans"; font-size: 20pt; line-height: 24pt; margin: 0 0 12pt 0;
     page-break-before: always }
h2 { font-family: "Liberation Sans"; font-size: 14pt; line-height: 18pt; margin: 12pt 0 6pt 0 }
p { margin: 0 0 7pt 0; text-align: justify }
ul, ol { margin: 0 0 7pt 0; padding-left: 24pt }
table { border-collapse: collapse; width: 100%; margin: 0 0 10pt 0 }
th, td { border: 0.5pt solid #444444; padding: 2pt 4pt; text-align: left; vertical-align: top }
th { background: #dddddd }
img.figure { float: right; width: 120pt; margin: 0 0 6pt 8pt }
code { font-family: "Liberation Mono"; font-size: 9.5pt }
"""

WORDS = ("layout page line word column table list figure margin float break paragraph text font "
         "glyph width height border cell row header section chapter measure space offset box "
         "inline block style sheet rule value counter marker image source target anchor link "
         "outline level document reader engine order result number point length area "
         "the a of and to in is that for on with as by at from it this be are or").split()
PICTURES = ["red.png", "photo.jpg", "dots.gif", "icon.bmp", "wide.png"]


def sentence(rng):
    words = [rng.choice(WORDS) for _ in range(rng.randint(8, 18))]
    if rng.random() < 0.2:
        i = rng.randrange(len(words))
        words[i] = "<b>%s</b>" % words[i]
    if rng.random() < 0.15:
        i = rng.randrange(len(words))
        words[i] = "<code>%s</code>" % words[i]
    return " ".join(words).capitalize() + "."


def paragraph(rng, sentences):
    return "<p>" + " ".join(sentence(rng) for _ in range(sentences)) + "</p>"


def book(chapters=139):
    rng = random.Random(1)
    out = ['<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>Layout book</title>'
           "<style>\n" + STYLE + "</style></head><body>"]
    for c in range(1, chapters + 1):
        out.append('<h1 id="ch%d">Chapter %d</h1>' % (c, c))
        out.append('<img class="figure" src="%s">' % PICTURES[c % len(PICTURES)])
        for s in range(1, 4):
            out.append("<h2>Section %d.%d</h2>" % (c, s))
            for _ in range(3):
                out.append(paragraph(rng, rng.randint(4, 8)))
            if s == 1:
                out.append("<ul>" + "".join("<li>%s</li>" % sentence(rng) for _ in range(5)) + "</ul>")
            if s == 2:
                out.append('<ol start="%d">' % c + "".join("<li>%s</li>" % sentence(rng) for _ in range(5)) + "</ol>")
        out.append("<table><tr><th>Key</th><th>Name</th><th>Value</th><th>Note</th></tr>" +
                   "".join("<tr><td>%d.%d</td><td>%s</td><td>%d</td><td>%s</td></tr>" %
                           (c, r, rng.choice(WORDS), rng.randint(0, 99999), " ".join(rng.choice(WORDS) for _ in range(5)))
                           for r in range(12)) + "</table>")
        out.append(paragraph(rng, 5))
        out.append('<p>Back to <a href="#ch1">the first chapter</a> or on to <a href="#ch%d">the next</a>.</p>'
                   % (c % chapters + 1))
    out.append("</body></html>\n")
    return "\n".join(out)


def table(rows=2000):
    rng = random.Random(2)
    out = ['<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>Long table</title><style>\n'
           "@page { size: A4; margin: 72pt }\nhtml, body { margin: 0; padding: 0 }\n"
           'body { font-family: "Liberation Sans"; font-size: 9pt; line-height: 11pt }\n'
           "table { table-layout: fixed; width: 100%; border-collapse: collapse }\n"
           "th, td { border: 0.5pt solid #444444; padding: 1pt 3pt; text-align: left }\n"
           "th { background: #dddddd }\n</style></head><body>\n<table>",
           "<tr><th>Row</th><th>Code</th><th>Name</th><th>Amount</th><th>Remark</th></tr>"]
    for r in range(1, rows + 1):
        out.append("<tr><td>%d</td><td>C%05d</td><td>%s</td><td>%d.%02d</td><td>%s</td></tr>" %
                   (r, rng.randint(0, 99999), rng.choice(WORDS), rng.randint(0, 9999), rng.randint(0, 99),
                    " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 4)))))
    out.append("</table></body></html>\n")
    return "\n".join(out)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_html_book.py OUTDIR")
    folder = sys.argv[1]
    make_layout_images.write_all(folder)
    with open(os.path.join(folder, "book.html"), "w", encoding="utf-8") as f:
        f.write(book())
    with open(os.path.join(folder, "table.html"), "w", encoding="utf-8") as f:
        f.write(table())
