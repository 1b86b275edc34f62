#!/usr/bin/python3
"""Text blocks of shapes made through the public classes (`orvane shapes new --public`) against
`pdftotext -bbox`: for each horizontal and vertical alignment and for default and wide margins,
every word box lies inside the block's text rectangle (the box less half the pen and the
margins; above it only by the font's ascent past its size), and the edge the alignment names
(left, centre or right of every line; top, middle or bottom of the lines) is within 1 pt of the
rectangle's. With character styles (weight, slant and size) on ranges of the text, the words
keep to the same rectangle and edges, and each styled word is drawn (`mutool trace`) in a font
that `pdffonts` lists with the style's weight or slant.

usage: orvane_shape_text_vs_pdftotext.py ORVANE OUTDIR
"""
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

ORVANE, OUT = sys.argv[1], sys.argv[2]
os.makedirs(OUT, exist_ok=True)
failures = []
TEXT = 'alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu'
TOL = 1.0


def fail(name, what):
    failures.append('%s: %s' % (name, what))


def words(pdf):
    html = subprocess.run(['pdftotext', '-bbox', pdf, '-'], capture_output=True, text=True, check=True).stdout
    root = ET.fromstring(html.replace('<!DOCTYPE', '<!--').replace('.dtd">', '.dtd" -->'))
    out = []
    for w in root.iter('{http://www.w3.org/1999/xhtml}word'):
        out.append((w.text, float(w.get('xMin')), float(w.get('yMin')), float(w.get('xMax')), float(w.get('yMax'))))
    return out


def lines_of(found):
    """Words in reading order grouped into lines: a word whose box's middle lies within the
    previous word's height (or the other way round, for words of another size) goes on its line."""
    lines = []
    for w in found:
        if lines:
            p = lines[-1][-1]
            mid, pmid = (w[2] + w[4]) / 2, (p[2] + p[4]) / 2
            if w[1] > p[1] and (p[2] <= mid <= p[4] or w[2] <= pmid <= w[4]):
                lines[-1].append(w)
                continue
        lines.append([w])
    return lines


def word_fonts(pdf):
    """Each word of the page with the font of its first glyph, as `mutool trace` reports them."""
    xml = subprocess.run(['mutool', 'trace', pdf], capture_output=True, text=True, check=True).stdout
    out, word, font = [], '', None
    for span in ET.fromstring(xml).iter('span'):
        for g in span.iter('g'):
            ch = g.get('unicode')
            if ch == ' ' or ch is None:
                if word:
                    out.append((word, font))
                word = ''
                continue
            if not word:
                font = span.get('font')
            word += ch
        if word:
            out.append((word, font))
            word = ''
    return out


def listed_fonts(pdf):
    lines = subprocess.run(['pdffonts', pdf], capture_output=True, text=True, check=True).stdout.splitlines()[2:]
    return [ln.split()[0] for ln in lines if ln.strip()]


def check_styles(name, pdf, styles):
    fonts = listed_fonts(pdf)
    base = lambda f: f.split('+')[-1]
    listed = {base(f) for f in fonts}
    start = 0
    spans = []
    for w in TEXT.split():
        start = TEXT.index(w, start)
        spans.append((w, start, start + len(w) - 1))
        start += len(w)
    drawn = word_fonts(pdf)
    if [w for w, _ in drawn] != TEXT.split():
        fail(name, 'traced words %s' % [w for w, _ in drawn])
        return
    plain = {base(f) for (w, a, b), (_, f) in zip(spans, drawn)
             if not any(s[0] <= a and b <= s[1] for s in styles)}
    for first, last, weight, italic, size in styles:
        for (w, a, b), (_, f) in zip(spans, drawn):
            if not (first <= a and b <= last):
                continue
            # mutool shortens long font names: a listed font that starts with the name matches.
            f = base(f or '')
            f = next((n for n in sorted(listed) if n == f), next((n for n in sorted(listed) if n.startswith(f)), f))
            if f not in listed:
                fail(name, 'word %r in %s, which pdffonts does not list (%s)' % (w, f, sorted(listed)))
            low = f.lower()
            if weight >= 600 and 'bold' not in low:
                fail(name, 'word %r in %s, not a bold font' % (w, f))
            if italic and not ('italic' in low or 'oblique' in low):
                fail(name, 'word %r in %s, not an italic font' % (w, f))
            if f in plain and (weight >= 600 or italic):
                fail(name, 'word %r in %s, the font of the unstyled words' % (w, f))


def check(name, box, margins, align, valign, code=52, extra=(), styles=()):
    X, Y, W, H = box
    setters = ['TextAlignment=%d' % align, 'TextVerticalAlignment=%d' % valign]
    setters += ['TextCharStyle=%d,%d,%d,%d,%g' % s for s in styles]
    if margins:
        setters.append('TextMargins=%s' % ','.join('%g' % m for m in margins))
    l, t, r, b = margins or (3, 3, 3, 3)
    pdf = os.path.join(OUT, '%s.pdf' % name.replace(' ', '_').replace(',', ''))
    args = [ORVANE, 'shapes', 'new', str(code), '--public', '--box', '%g,%g,%g,%g' % box, '--text', TEXT]
    for s in setters + list(extra):
        args += ['--set', s]
    res = subprocess.run(args + ['-o', pdf], capture_output=True, text=True)
    if res.returncode:
        fail(name, 'orvane exit %d: %s' % (res.returncode, res.stderr.strip()))
        return
    found = words(pdf)
    if [w[0] for w in found] != TEXT.split():
        fail(name, 'words %s' % [w[0] for w in found])
        return
    # The text rectangle: the box less half the one-unit pen, then the margins.
    left, top, right, bottom = X + 0.5 + l, Y + 0.5 + t, X + W - 0.5 - r, Y + H - 0.5 - b
    # pdftotext's word boxes reach up to the font's full ascent, which is taller than the line
    # ascent the layout sets the first baseline by: above the text rectangle, a word may reach
    # into the margin but never past the shape's box.
    for w in found:
        if w[1] < left - TOL or w[3] > right + TOL or w[2] < Y or w[4] > bottom + TOL:
            fail(name, 'word %r at %s outside (%.1f, %.1f, %.1f, %.1f)' % (w[0], w[1:], left, top, right, bottom))
    lines = lines_of(found)
    if len(lines) < 2:
        fail(name, 'the text was not wrapped (%d line)' % len(lines))
    for line in lines:
        x0, x1 = min(w[1] for w in line), max(w[3] for w in line)
        edge, want = {1: (x0, left), 2: ((x0 + x1) / 2, (left + right) / 2), 3: (x1, right)}[align]
        if abs(edge - want) > TOL:
            fail(name, 'line %r: edge %.2f, rectangle %.2f' % (line[0][0], edge, want))
    y0, y1 = min(w[2] for w in found), max(w[4] for w in found)
    edge, want = {1: (y0, top), 2: ((y0 + y1) / 2, (top + bottom) / 2), 3: (y1, bottom)}[valign]
    # Top-aligned lines: the box of the first line may start up to its ascent excess (the word
    # box's height less the default font size of 10 pt) above the rectangle.
    excess = max(w[4] - w[2] for w in found) - 10 if valign == 1 else 0
    if edge < want - TOL - excess or edge > want + TOL:
        fail(name, 'lines: vertical edge %.2f, rectangle %.2f' % (edge, want))
    if styles:
        check_styles(name, pdf, styles)


CASES = 0
for margins in (None, (20, 10, 40, 5)):
    for align in (1, 2, 3):
        for valign in (1, 2, 3):
            name = 'rect align %d valign %d margins %s' % (align, valign, 'wide' if margins else 'default')
            check(name, (100, 200, 300, 150), margins, align, valign)
            CASES += 1
# The balloon callouts keep their text in the same rectangle of their box.
for code in (104, 105):
    check('balloon %d centred' % code, (120, 400, 260, 140), (10, 10, 10, 10), 2, 2, code)
    CASES += 1
# Character styles on ranges: "gamma delta" bold and larger, "theta iota" italic and smaller,
# "mu" bold italic; each alignment once.
STYLES = [(11, 21, 700, 0, 14), (40, 49, 400, 1, 8), (64, 65, 700, 1, 12)]
for align, valign in ((1, 1), (2, 2), (3, 3)):
    check('styled align %d valign %d' % (align, valign), (100, 200, 300, 150), (8, 6, 12, 4), align, valign,
          styles=STYLES)
    CASES += 1
if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('text blocks agree with pdftotext on %d cases' % CASES)
