#!/usr/bin/python3
"""Rich text fixtures stored by pikepdf, and an independent walk of their XHTML.

  make OUT.pdf   writes a page with free text annotations and a text field whose RC/RV, DS and Q
                 take the forms producers write
  walk IN.pdf    prints, per annotation of page 1, one JSON line: its runs as
                 [text, family, size, weight, italic, colour, underline, line-through, align];
                 each line break is a run of its own, ["\\n"]

The walk reads the XHTML with lxml and every style attribute and default style string with
tinycss2, with the reading rules of rich text: b is weight 700, i italic, p ends with a line
break, br is one, a final line break is dropped; the default style string styles the body.
"""
import json
import sys

import pikepdf
import tinycss2
from lxml import etree

BODY = ('<body xmlns="http://www.w3.org/1999/xhtml" xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/" '
        'xfa:APIVersion="Acrobat:11.0.23" xfa:spec="2.0.2" ')

FIXTURES = [
    # Acrobat's form: the body styled, p and span elements, nested b and i.
    ('annot', '<?xml version="1.0"?>' + BODY +
     'style="font-size:12.0pt;text-align:left;color:#000000;font-weight:normal;font-style:normal;'
     'font-family:Helvetica,sans-serif;font-stretch:normal"><p dir="ltr"><span style="font-family:Helvetica">'
     'Hello <b>bold <i>both</i></b> and <i>it</i></span></p><p dir="ltr">second line</p></body>',
     'font: Helvetica,sans-serif 12.0pt; text-align:left; color:#000000 ', 0),
    # The font shorthand, colours in both notations, decorations, alignment, text outside ASCII.
    ('annot', BODY + 'style="font:italic bold 14pt \'Times New Roman\', serif"><p style="text-align:center">'
     '<span style="color:rgb(255,0,0);text-decoration:underline">Gr\u00fc\u00dfe</span> '
     '<span style="font-weight:normal;font-style:normal;color:#00ff80;text-decoration:line-through">\u20ac 5</span>'
     '</p><p><span style="font-size:9pt;font-family:\'DejaVu Sans\'">\u4e2d\u6587</span></p></body>',
     None, 1),
    # Line breaks as CR inside the text and as br.
    ('field', BODY + 'style="font-size:10pt"><p>one\rtwo<br/>three</p><p><b>four</b><br/></p></body>',
     'font-family:Courier; font-size:11pt', 2),
]


def make(path):
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(400, 400))
    annots = []
    fields = []
    for i, (kind, xhtml, ds, q) in enumerate(FIXTURES):
        d = pikepdf.Dictionary(Type=pikepdf.Name.Annot, Rect=[10, 10 + 100 * i, 300, 90 + 100 * i], Q=q)
        if kind == 'annot':
            d.Subtype = pikepdf.Name.FreeText
            d.Contents = pikepdf.String('plain %d' % i)
            # The first as a stream, as producers also write it.
            d.RC = (pikepdf.Stream(pdf, xhtml.encode('utf-8')) if i == 0 else pikepdf.String(xhtml))
        else:
            d.Subtype = pikepdf.Name.Widget
            d.FT = pikepdf.Name.Tx
            d.T = pikepdf.String('field%d' % i)
            d.Ff = 1 << 25
            d.RV = pikepdf.String(xhtml)
            d.V = pikepdf.String('plain')
        if ds is not None:
            d.DS = pikepdf.String(ds)
        ref = pdf.make_indirect(d)
        annots.append(ref)
        if kind == 'field':
            fields.append(ref)
    page.Annots = pikepdf.Array(annots)
    pdf.Root.AcroForm = pikepdf.Dictionary(Fields=pikepdf.Array(fields))
    pdf.save(path)


class Style:
    def __init__(self):
        self.family, self.size, self.weight, self.italic = 'Helvetica', 12.0, 400, False
        self.colour, self.underline, self.strike, self.align = '#000000', False, False, 'left'

    def copy(self):
        s = Style()
        s.__dict__.update(self.__dict__)
        return s

    def key(self):
        return [self.family, '%.1f' % self.size, self.weight, self.italic, self.colour, self.underline,
                self.strike, self.align]


def first_family(tokens):
    words = []
    for t in tokens:
        if t.type == 'literal' and t.value == ',':
            if words:
                break
            continue
        if t.type == 'string':
            if t.value:
                return t.value
            continue
        if t.type == 'ident':
            words.append(t.value)
    return ' '.join(words) if words else None


def apply_css(style, css):
    for d in tinycss2.parse_declaration_list(css, skip_whitespace=True, skip_comments=True):
        if d.type != 'declaration':
            continue
        tokens = [t for t in d.value if t.type not in ('whitespace', 'comment')]
        if not tokens:
            continue
        name, t0 = d.lower_name, tokens[0]
        if name == 'color':
            if t0.type == 'hash' and len(t0.value) == 6:
                style.colour = '#' + t0.value.lower()
            elif t0.type == 'function' and t0.lower_name == 'rgb':
                n = [min(255, a.int_value) if a.int_value >= 0 else 255 for a in t0.arguments if a.type == 'number']
                if len(n) == 3:
                    style.colour = '#%02x%02x%02x' % tuple(n)
        elif name == 'font-size' and t0.type in ('number', 'dimension', 'percentage'):
            style.size = max(1.0, t0.value)
        elif name == 'font-weight':
            if t0.type == 'number':
                style.weight = int(t0.value)
            elif t0.type == 'ident' and t0.lower_value in ('bold', 'normal'):
                style.weight = 700 if t0.lower_value == 'bold' else 400
        elif name == 'font-style' and t0.type == 'ident' and t0.lower_value in ('italic', 'normal'):
            style.italic = t0.lower_value == 'italic'
        elif name == 'font-family':
            style.family = first_family(tokens) or style.family
        elif name == 'text-decoration' and t0.type == 'ident':
            style.underline = t0.lower_value == 'underline'
            style.strike = t0.lower_value in ('line-through', 'line_through')
        elif name == 'text-align' and t0.type == 'ident':
            style.align = t0.lower_value if t0.lower_value in ('center', 'right', 'justify') else 'left'
        elif name == 'font':
            rest = []
            for t in tokens:
                if t.type == 'ident' and t.lower_value in ('italic', 'oblique'):
                    style.italic = True
                elif t.type == 'ident' and t.lower_value == 'bold':
                    style.weight = 700
                elif t.type == 'ident' and t.lower_value == 'normal':
                    pass
                elif t.type == 'number' and t.is_integer and t.int_value % 100 == 0 and 100 <= t.int_value <= 900:
                    style.weight = t.int_value
                elif t.type in ('dimension', 'percentage'):
                    style.size = max(1.0, t.value)
                else:
                    rest.append(t)
            style.family = first_family(rest) or style.family


def local(el):
    return etree.QName(el).localname if el.prefix is None else el.tag


def walk(el, inherited, out):
    name = local(el)
    if name == 'br':
        out.append(('\r', inherited))
        return
    style = inherited
    if name == 'b' and inherited.weight != 700:
        style = inherited.copy()
        style.weight = 700
    elif name == 'i' and not inherited.italic:
        style = inherited.copy()
        style.italic = True
    elif name not in ('b', 'i') and el.get('style'):
        style = inherited.copy()
        apply_css(style, el.get('style'))

    def text(t):
        for c in (t or '').replace('\r\n', '\r').replace('\n', '\r'):
            out.append((c, style))

    text(el.text)
    for child in el:
        if isinstance(child.tag, str):
            walk(child, style, out)
        text(child.tail)
    if name == 'p' and (not out or out[-1][0] != '\r'):
        out.append(('\r', style))


def runs(xhtml, ds, q=0):
    base = Style()
    # The quadding aligns the text unless its styles say otherwise.
    base.align = {1: 'center', 2: 'right'}.get(q, 'left')
    if ds:
        apply_css(base, ds)
    out = []
    walk(etree.fromstring(xhtml.encode('utf-8'), etree.XMLParser(resolve_entities=False, no_network=True)),
         base, out)
    if out and out[-1][0] == '\r':
        out.pop()
    result = []
    for c, style in out:
        if c == '\r':
            result.append(['\n'])
        elif result and len(result[-1]) > 1 and result[-1][1:] == style.key():
            result[-1][0] += c
        else:
            result.append([c] + style.key())
    return result


def walk_pdf(path):
    pdf = pikepdf.open(path)
    for annot in pdf.pages[0].Annots:
        value = annot.get('/RC', annot.get('/RV'))
        xhtml = value.read_bytes().decode('utf-8') if isinstance(value, pikepdf.Stream) else str(value)
        ds = str(annot.DS) if '/DS' in annot else None
        q = int(annot.Q) if isinstance(annot.get('/Q'), int) else 0
        print(json.dumps(runs(xhtml, ds, q), ensure_ascii=False))


if __name__ == '__main__':
    {'make': make, 'walk': walk_pdf}[sys.argv[1]](sys.argv[2])
