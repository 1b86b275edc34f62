#!/usr/bin/python3
"""Writes the MathML formula files of the import tests, the fuzzer seeds and the benchmark:

    make_mathml_fixtures.py OUTDIR

    OUTDIR/gallery/NAME.mml   formulas converted from LaTeX by pandoc (each wrapped in semantics,
                              as pandoc writes them) and formulas written by hand for the layouts
                              pandoc never produces (assemblies, spans, phantoms, fences, limits)
    OUTDIR/hostile/NAME.mml   formulas that try to exhaust depth, memory or number ranges
    OUTDIR/manifest.txt       one line per file: GROUP NAME

Nothing here is committed; the build runs this script.
"""
import os
import subprocess
import sys

NS = 'xmlns="http://www.w3.org/1998/Math/MathML"'

# LaTeX through `pandoc --mathml`: the shapes a converter writes.
LATEX = {
    "quadratic": r"x = \frac{-b \pm \sqrt{b^2 - 4ac}}{2a}",
    "integral": r"\int_0^1 x^2\,dx = \frac{1}{3}",
    "sum_limits": r"\sum_{k=1}^{n} k = \frac{n(n+1)}{2}",
    "product_limits": r"\prod_{i=1}^{\infty} \left(1 + \frac{1}{i^2}\right)",
    "limit": r"\lim_{x \to 0} \frac{\sin x}{x} = 1",
    "euler": r"e^{i\pi} + 1 = 0",
    "matrix": r"A = \begin{pmatrix} a & b \\ c & d \end{pmatrix}",
    "cases": r"|x| = \begin{cases} x & x \ge 0 \\ -x & x < 0 \end{cases}",
    "binomial": r"\binom{n}{k} = \frac{n!}{k!\,(n-k)!}",
    "greek": r"\alpha + \beta = \gamma \cdot \Delta \Omega",
    "overline_hat": r"\overline{z} + \hat{a} + \vec{v}",
    "nested_roots": r"\sqrt{1 + \sqrt{1 + \sqrt{1 + x}}}",
    "blackboard": r"\mathbb{R} \subset \mathbb{C}, \mathbf{x} \in \mathcal{F}",
    "prime_minus": r"f'(x) = -\frac{1}{x^2}",
    "inline_fraction": r"a_{ij} = \tfrac{1}{2} b^{k}_{l}",
}
# Formulas typed inline ($...$) rather than on their own line.
INLINE = {"inline_fraction", "euler"}

ROWS = "".join("<mtr><mtd><mn>%d</mn></mtd><mtd><mi>x</mi></mtd></mtr>" % i for i in range(8))

# Written by hand.
HAND = {
    "fraction_nested_three":
        "<mfrac><mfrac><mfrac><mi>a</mi><mi>b</mi></mfrac><mi>c</mi></mfrac>"
        "<mfrac><mi>d</mi><mfrac><mi>e</mi><mi>f</mi></mfrac></mfrac></mfrac>",
    "fraction_display":
        '<mstyle displaystyle="true"><mfrac><mi>x</mi><mi>y</mi></mfrac></mstyle>',
    "fraction_inline": "<mfrac><mi>x</mi><mi>y</mi></mfrac>",
    "fraction_bevelled_thick":
        '<mfrac bevelled="true"><mn>1</mn><mn>2</mn></mfrac>'
        '<mfrac linethickness="thick" numalign="left" denomalign="right"><mn>10</mn><mn>3</mn></mfrac>',
    # A radical around a table of eight rows is taller than the largest variant of √.
    "sqrt_assembly": "<msqrt><mtable>" + ROWS + "</mtable></msqrt>",
    "mroot_assembly": "<mroot><mtable>" + ROWS + "</mtable><mn>3</mn></mroot>",
    "sqrt_plain": "<msqrt><mi>x</mi></msqrt><mroot><mi>y</mi><mn>3</mn></mroot>",
    "sup": "<msup><mi>x</mi><mn>2</mn></msup>",
    "sub": "<msub><mi>x</mi><mi>i</mi></msub>",
    "subsup": "<msubsup><mi>x</mi><mi>i</mi><mn>2</mn></msubsup>",
    "script_shift_attributes":
        '<msup superscriptshift="1em"><mi>y</mi><mn>3</mn></msup>'
        '<msub subscriptshift="0.5em"><mi>y</mi><mn>4</mn></msub>',
    "under_over_limits":
        '<munderover><mo>&#x2211;</mo><mrow><mi>k</mi><mo>=</mo><mn>1</mn></mrow><mi>n</mi></munderover>'
        "<munder><mi>lim</mi><mrow><mi>x</mi><mo>&#x2192;</mo><mn>0</mn></mrow></munder>"
        '<mover accent="true"><mi>x</mi><mo>&#x5E;</mo></mover>',
    "under": "<munder><mi>WWWW</mi><mn>1</mn></munder>",
    "over": "<mover><mi>WWWW</mi><mn>2</mn></mover>",
    "mathvariant_alphabets":
        '<mi mathvariant="bold">x</mi><mi mathvariant="italic">h</mi>'
        '<mi mathvariant="double-struck">R</mi><mi mathvariant="fraktur">g</mi>'
        '<mi mathvariant="script">L</mi><mi mathvariant="bold-script">M</mi>'
        '<mi mathvariant="sans-serif">s</mi><mi mathvariant="monospace">m</mi>'
        '<mn mathvariant="bold">7</mn><mi mathvariant="bold-italic">&#x3B1;</mi>',
    "bold_x": '<mi mathvariant="bold">x</mi>',
    "mfenced_separators":
        '<mfenced open="[" close="}" separators=";,"><mi>a</mi><mi>b</mi><mi>c</mi><mi>d</mi></mfenced>'
        "<mfenced><mi>u</mi><mi>v</mi></mfenced>"
        '<mfenced separators=""><mi>p</mi><mi>q</mi></mfenced>',
    "mtable_spans_alignments":
        '<mtable columnalign="left right" rowalign="top bottom">'
        '<mtr><mtd rowspan="2"><mi>A</mi></mtd><mtd><mn>1</mn></mtd><mtd><mn>22</mn></mtd></mtr>'
        '<mtr columnalign="center"><mtd><mn>333</mn></mtd><mtd><mn>4</mn></mtd></mtr>'
        '<mtr><mtd columnspan="3"><mi>wide</mi></mtd></mtr>'
        "<mlabeledtr><mtd><mtext>(1)</mtext></mtd><mtd><mi>y</mi></mtd></mlabeledtr>"
        "</mtable>",
    "mspace_mphantom":
        '<mi>a</mi><mspace width="2em"/><mi>b</mi><mphantom><mi>hidden</mi></mphantom><mi>c</mi>',
    "semantics_annotation":
        "<semantics><mrow><mi>E</mi><mo>=</mo><mi>m</mi><msup><mi>c</mi><mn>2</mn></msup></mrow>"
        '<annotation encoding="application/x-tex">E=mc^2</annotation></semantics>',
    "style_colours":
        '<mstyle mathcolor="#c00" mathbackground="lightyellow" scriptlevel="+1">'
        '<mi>r</mi><mn mathsize="200%">2</mn><mi mathcolor="Blue" dir="rtl">b</mi></mstyle>',
    "rtl_row": '<mrow dir="rtl"><mi>a</mi><mo>+</mo><msqrt><mi>b</mi></msqrt></mrow>',
}


def pandoc_math(name, latex):
    source = ("$%s$" if name in INLINE else "\\[%s\\]") % latex
    html = subprocess.run(["pandoc", "-f", "latex", "-t", "html", "--mathml"], input=source,
                          capture_output=True, text=True, check=True).stdout
    start = html.index("<math")
    end = html.rindex("</math>") + len("</math>")
    return html[start:end]


def hostile():
    deep_rows = "<mrow>" * 100000 + "<mi>x</mi>" + "</mrow>" * 100000
    deep_fractions = "<mfrac><mi>a</mi>" * 100000 + "<mi>b</mi>" + "</mfrac>" * 100000
    deep_scripts = "<msup>" * 3000 + "<mi>x</mi>" + "<mn>2</mn></msup>" * 3000
    tall_rows = "".join("<mtr><mtd><mn>%d</mn></mtd></mtr>" % i for i in range(100))
    return {
        "nested_rows_100000": deep_rows,
        "nested_fractions_100000": deep_fractions,
        "nested_scripts_3000": deep_scripts,
        "rowspan_1e9":
            '<mtable><mtr><mtd rowspan="1000000000"><mi>a</mi></mtd>'
            '<mtd columnspan="4294967295"><mi>b</mi></mtd></mtr>'
            '<mtr><mtd rowspan="99999999999999999999"><mi>c</mi></mtd></mtr></mtable>',
        "columnspan_many_rows":
            "<mtable>" + '<mtr><mtd columnspan="65534" rowspan="1000"><mi>z</mi></mtd></mtr>' * 2000
            + "</mtable>",
        "scriptlevel_1e6":
            '<mstyle scriptlevel="1000000"><mi>a</mi><msup><mi>b</mi><mi>c</mi></msup></mstyle>'
            '<mstyle scriptlevel="-1000000"><mi>d</mi></mstyle>'
            '<mstyle scriptlevel="+4294967295"><mi>e</mi></mstyle>'
            '<mstyle scriptsizemultiplier="1000000" scriptlevel="1000"><mi>f</mi></mstyle>',
        "mathsize_1e308em":
            '<mi mathsize="1e308em">a</mi><mi mathsize="' + "9" * 400 + 'em">b</mi>'
            '<mi mathsize="-5pt">c</mi><mstyle mathsize="0"><mi>d</mi></mstyle>'
            '<mfrac linethickness="' + "9" * 400 + 'pt"><mi>e</mi><mi>f</mi></mfrac>',
        "stretchy_over_1e6pt_row":
            '<mstyle mathsize="10000pt"><mrow><mo stretchy="true">(</mo><msqrt><mtable>' + tall_rows
            + '</mtable></msqrt><mo stretchy="true">)</mo></mrow>'
            '<mfrac bevelled="true"><mtable>' + tall_rows + "</mtable><mn>2</mn></mfrac></mstyle>",
        "mfenced_empty_open":
            '<mfenced open="" close="" separators=""><mi>a</mi><mi>b</mi></mfenced>'
            '<mfenced open=" " close="&#x9;"><mi>c</mi></mfenced>',
    }


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_mathml_fixtures.py OUTDIR")
    out = sys.argv[1]
    work = out + ".tmp"
    subprocess.run(["rm", "-rf", work], check=True)
    os.makedirs(os.path.join(work, "gallery"))
    os.makedirs(os.path.join(work, "hostile"))
    manifest = []
    for name, latex in sorted(LATEX.items()):
        write(os.path.join(work, "gallery", name + ".mml"),
              '<?xml version="1.0" encoding="UTF-8"?>\n' + pandoc_math(name, latex) + "\n")
        manifest.append("gallery " + name)
    for name, body in sorted(HAND.items()):
        display = "inline" if "inline" in name else "block"
        write(os.path.join(work, "gallery", name + ".mml"),
              '<?xml version="1.0" encoding="UTF-8"?>\n<math %s display="%s">%s</math>\n' % (NS, display, body))
        manifest.append("gallery " + name)
    for name, body in sorted(hostile().items()):
        write(os.path.join(work, "hostile", name + ".mml"), "<math %s>%s</math>\n" % (NS, body))
        manifest.append("hostile " + name)
    # The reader must refuse to fetch what an external entity names.
    write(os.path.join(work, "hostile", "external_entity.mml"),
          '<?xml version="1.0"?>\n<!DOCTYPE math [<!ENTITY secret SYSTEM "file:///etc/passwd">]>\n'
          "<math %s><mi>&secret;</mi></math>\n" % NS)
    manifest.append("hostile external_entity")
    write(os.path.join(work, "manifest.txt"), "\n".join(manifest) + "\n")
    subprocess.run(["rm", "-rf", out], check=True)
    os.rename(work, out)


if __name__ == "__main__":
    main()
