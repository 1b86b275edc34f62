#!/usr/bin/env python3
"""`orvane rewrite … replace-text` and `… outline` against the peers, over files made here:
ps2pdf pages (standard fonts, embedded CFF subsets), a pango-view page (embedded TrueType subsets,
one of them composite with Greek), a page written below (a Type 3 font, TJ kerning, text in render
mode 7 clipping a fill, a form, a tiling pattern and a soft mask that show text, an extra Q at the
end) and two pages naming one Resources dictionary.

Every output passes `qpdf --check`, adds no `mutool draw` warning, keeps q/Q and BDC/EMC balanced
and has no path, q, cm or Do inside a text object.
Replacing: pdftotext shows the new text, the quads before the span stay, a refusal leaves the
page's content as it was, --substitute adds a font pdffonts lists.
Outlines: the fonts leave pdffonts and their text pdftotext; the render stays within PSNR 30 dB
and 1 % of pixels differing at 25 % fuzz of the source's with pdftoppm and mutool at 150 dpi, or
no further from it than `gs -dNoOutputFonts` output is.

usage: orvane_text_rewrite_vs_peers.py ORVANE WORKDIR
"""

import json
import os
import re
import shutil
import subprocess
import sys
import zlib

ORVANE, WORK = sys.argv[1], sys.argv[2]
FAILURES = []


def run(*args, check=True):
    result = subprocess.run(list(args), capture_output=True, text=True, errors="replace")
    if check and result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(args), result.returncode, result.stderr))
    return result


def fail(name, message):
    FAILURES.append("%s: %s" % (name, message))
    print("FAIL %s: %s" % (name, message))


def path(name):
    return os.path.join(WORK, name)


# ------------------------------------------------------------------------------------------
# Fixtures

def write_pdf(name, objects):
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for num in sorted(objects):
        body = objects[num]
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + body + b"\nendobj\n"
    size = max(offsets) + 1
    at = len(out)
    out += b"xref\n0 %d\n" % size
    for n in range(size):
        out += b"%010d 00000 n \n" % offsets[n] if n in offsets else b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, at)
    with open(path(name), "wb") as f:
        f.write(out)


def stream(entries, data, flate=True):
    data = data.encode("latin-1") if isinstance(data, str) else data
    if flate:
        data = zlib.compress(data)
        entries += " /Filter /FlateDecode"
    return b"<< " + entries.encode("latin-1") + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def make_written():
    o = {}
    o[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    o[2] = b"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 400 400] >>"
    o[3] = b"<< /Type /Page /Parent 2 0 R /Resources 4 0 R /Contents 5 0 R >>"
    o[4] = (b"<< /Font << /F1 6 0 R /T3 7 0 R >> /XObject << /Fm 10 0 R >> /Pattern << /P1 11 0 R >> "
            b"/ExtGState << /SM << /SMask << /S /Luminosity /G 12 0 R >> >> >> >>")
    content = ("0 0 1 rg BT /F1 24 Tf 20 350 Td [(Kern) -300 (ing AV) 120 (A)] TJ ET "
               "BT /T3 30 Tf 20 300 Td (abab) Tj ET "
               "q BT 7 Tr /F1 40 Tf 20 230 Td (CLIP) Tj ET 1 0 0 rg 0 220 400 50 re f Q "
               "q 1 0 0 1 0 -120 cm /Fm Do Q "
               "q /Pattern cs /P1 scn 200 20 180 150 re f Q "
               "q /SM gs 0 0.5 0 rg 20 20 160 60 re f Q Q")
    o[5] = stream("", content)
    o[6] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    o[7] = (b"<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 800 800] "
            b"/CharProcs << /a 8 0 R /b 9 0 R >> /Encoding << /Differences [97 /a /b] >> /FirstChar 97 "
            b"/LastChar 98 /Widths [900 900] /Resources << >> >>")
    o[8] = stream("", "900 0 0 0 800 800 d1 0 0 800 800 re f")
    o[9] = stream("", "900 0 0 0 800 800 d1 100 100 m 700 100 l 400 700 l h f")
    o[10] = stream("/Type /XObject /Subtype /Form /BBox [0 0 400 400] /Resources << /Font << /F1 6 0 R >> >>",
                   "0 0.5 0 rg BT /F1 20 Tf 20 300 Td (Text in a form) Tj ET")
    o[11] = stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 60 30] /XStep 60 /YStep 30 "
                   "/Resources << /Font << /F1 6 0 R >> >>",
                   "1 0 0 rg BT /F1 12 Tf 2 10 Td (Pat) Tj ET")
    o[12] = stream("/Type /XObject /Subtype /Form /BBox [0 0 400 400] /Group << /S /Transparency /CS /DeviceGray >> "
                   "/Resources << /Font << /F1 6 0 R >> >>",
                   "1 g 0 0 400 400 re f 0 g BT /F1 40 Tf 20 30 Td (MASK) Tj ET")
    write_pdf("written.pdf", o)


def make_shared():
    """Two pages naming one Resources dictionary."""
    o = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
         2: b"<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 /MediaBox [0 0 300 300] >>",
         3: b"<< /Type /Page /Parent 2 0 R /Resources 4 0 R /Contents 5 0 R >>",
         4: b"<< /Font << /F1 6 0 R >> >>",
         5: stream("", "BT /F1 24 Tf 20 200 Td (Page one) Tj ET"),
         6: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
         7: b"<< /Type /Page /Parent 2 0 R /Resources 4 0 R /Contents 8 0 R >>",
         8: stream("", "BT /F1 24 Tf 20 200 Td (Page two) Tj ET")}
    write_pdf("shared.pdf", o)


def make_fixtures():
    os.makedirs(WORK, exist_ok=True)
    ps = path("standard.ps")
    with open(ps, "w") as f:
        f.write("%!PS\n/Times-Roman findfont 24 scalefont setfont\n72 700 moveto (Hello World from ghostscript) show\n"
                "72 660 moveto (Second line of text here) show\n/Helvetica-Bold findfont 18 scalefont setfont\n"
                "72 620 moveto (Bold Helvetica line) show\nshowpage\n")
    run("ps2pdf", ps, path("standard.pdf"))
    ps = path("cff.ps")
    with open(ps, "w") as f:
        f.write("%!PS\n/NimbusSans-Regular findfont 24 scalefont setfont\n72 700 moveto (Embedded CFF text) show\n"
                "/C059-Roman findfont 20 scalefont setfont\n72 660 moveto (A second font) show\nshowpage\n")
    run("ps2pdf", ps, path("cff.pdf"))
    run("pango-view", "-q", "--font=DejaVu Sans 18", "--text=Hello DejaVu text\nΕλληνικά κείμενο εδώ",
        "-o", path("truetype.pdf"))
    make_written()
    make_shared()


# ------------------------------------------------------------------------------------------
# Content checks

TOKEN = re.compile(rb"%[^\r\n]*|\((?:\\.|[^\\()]|\((?:\\.|[^\\()])*\))*\)|<<|>>|<[0-9A-Fa-f\s]*>|\[|\]|"
                   rb"/[^\s/\[\]()<>{}%]*|[^\s/\[\]()<>{}%]+", re.S)
PATH_OPS = {b"m", b"l", b"c", b"v", b"y", b"h", b"re", b"f", b"F", b"f*", b"S", b"s", b"B", b"B*", b"b", b"b*",
            b"n", b"W", b"W*", b"q", b"Q", b"cm", b"Do", b"sh", b"BI"}


def content_faults(data):
    """What breaks the rules in one content stream, or an empty list."""
    faults = []
    depth = 0
    marks = 0
    in_text = False
    tokens = TOKEN.findall(re.sub(rb"\bBI\b.*?\bID\b.*?\bEI\b", b" BI ", data, flags=re.S))
    for token in tokens:
        if token[:1] in b"%(<[]/" or re.fullmatch(rb"[-+.0-9]+", token):
            continue
        if token == b"BT":
            in_text = True
        elif token == b"ET":
            in_text = False
        elif in_text and token in PATH_OPS:
            faults.append("%s inside a text object" % token.decode())
        if token == b"q":
            depth += 1
        elif token == b"Q":
            depth -= 1
        elif token in (b"BDC", b"BMC"):
            marks += 1
        elif token == b"EMC":
            marks -= 1
    if depth:
        faults.append("q/Q off by %d" % depth)
    if marks:
        faults.append("BDC/EMC off by %d" % marks)
    return faults


def content_streams(pdf):
    """Decoded page contents and form XObjects, through qpdf's QDF form."""
    qdf = pdf + ".qdf"
    run("qpdf", "--qdf", "--object-streams=disable", pdf, qdf)
    data = open(qdf, "rb").read()
    streams = []
    for match in re.finditer(rb"(%% Contents for page \d+\n)?\d+ 0 obj\n(<<.*?>>)\nstream\n(.*?)endstream", data, re.S):
        if match.group(1) or b"/Subtype /Form" in match.group(2):
            streams.append(match.group(3))
    return streams


def check_output(name, source, output):
    check = run("qpdf", "--check", output, check=False)
    if check.returncode != 0 or "No syntax or stream encoding errors" not in check.stdout:
        fail(name, "qpdf --check: " + check.stdout[-300:] + check.stderr[-300:])
    before = set(run("mutool", "draw", "-o", "/dev/null", source, check=False).stderr.splitlines())
    after = set(run("mutool", "draw", "-o", "/dev/null", output, check=False).stderr.splitlines())
    added = [line for line in after - before if "warning" in line or "error" in line]
    if added:
        fail(name, "mutool draw adds: %s" % added)
    for data in content_streams(output):
        for fault in content_faults(data):
            fail(name, fault)


def rewrite(source, output, *op):
    return run(ORVANE, "rewrite", source, output, *op, check=False)


def text_of(pdf):
    return run("pdftotext", "-enc", "UTF-8", pdf, "-").stdout


def fonts_of(pdf):
    lines = run("pdffonts", pdf).stdout.splitlines()[2:]
    return [line.split()[0] for line in lines if line.strip()]


def quads_of(pdf):
    out = run(ORVANE, "text", pdf, "--quads", "--flags", "1000500").stdout
    return json.loads(out.splitlines()[0])


def page_content(pdf):
    return run("mutool", "show", "-b", pdf, "trailer/Root/Pages/Kids/0/Contents").stdout


# ------------------------------------------------------------------------------------------
# Replacing text

def check_replace():
    source = path("standard.pdf")
    page = quads_of(source)
    text = page["text"]
    start = text.index("World")
    cases = [
        # name, arguments, expected text, new fonts
        ("same font", ["--text", "There"], "Hello There from ghostscript", 0),
        ("euro with a substitute", ["--text", "W\u20acrld", "--substitute"], "Hello W\u20acrld from ghostscript", 1),
        ("Greek with a substitute", ["--text", "\u03b1\u03b2\u03b3", "--substitute"], "Hello \u03b1\u03b2\u03b3 from ghostscript", 1),
    ]
    for name, args, expected, new_fonts in cases:
        output = path("replace-%s.pdf" % name.replace(" ", "-"))
        result = rewrite(source, output, "replace-text", "--from", str(start), "--to", str(start + 5), *args)
        if result.returncode != 0 or '"changed": true' not in result.stdout:
            fail(name, "rewrite: %s %s" % (result.stdout, result.stderr))
            continue
        check_output(name, source, output)
        if expected not in text_of(output):
            fail(name, "pdftotext shows %r" % text_of(output)[:80])
        after = quads_of(output)["quads"]
        for i in range(start):
            if any(abs(a - b) > 0.01 for a, b in zip(page["quads"][i], after[i])):
                fail(name, "quad %d moved" % i)
                break
        added = len(fonts_of(output)) - len(fonts_of(source))
        if added != new_fonts:
            fail(name, "pdffonts lists %d new fonts" % added)
    # Refusals: a span over a line move, a character the font lacks without --substitute.
    second = text.index("Second")
    for name, args in [("across lines", ["--from", str(start), "--to", str(second + 3), "--text", "x"]),
                       ("no substitute", ["--from", str(start), "--to", str(start + 5), "--text", "\u20ac"])]:
        output = path("refuse-%s.pdf" % name.replace(" ", "-"))
        result = rewrite(source, output, "replace-text", *args)
        if '"changed": false' not in result.stdout:
            fail(name, "changed: %s" % result.stdout)
        if page_content(output) != page_content(source):
            fail(name, "the content changed")


# ------------------------------------------------------------------------------------------
# Outlines

def render(tool, pdf, stem):
    if tool == "pdftoppm":
        run("pdftoppm", "-r", "150", "-png", "-singlefile", pdf, stem)
    else:
        run("mutool", "draw", "-q", "-r", "150", "-o", stem + ".png", pdf, "1")
    return stem + ".png"


def compare(a, b):
    psnr = run("compare", "-metric", "PSNR", a, b, "null:", check=False).stderr.strip()
    ae = run("compare", "-metric", "AE", "-fuzz", "25%", a, b, "null:", check=False).stderr.strip()
    size = run("identify", "-format", "%w %h", a).stdout.split()
    pixels = int(size[0]) * int(size[1])
    psnr_value = float("inf") if psnr in ("inf", "0") else float(psnr.split()[0])
    return psnr_value, float(ae.split()[0]) / pixels


def check_outline():
    cases = [
        # name, file, options, fonts left, text left
        ("standard fonts", "standard.pdf", [], 0, False),
        ("embedded CFF", "cff.pdf", [], 0, False),
        ("embedded TrueType", "truetype.pdf", [], 0, False),
        ("only Type 1", "truetype.pdf", ["--mask", "1"], 2, True),
        ("Type 3, TJ, Tr 7, forms, patterns, soft masks", "written.pdf", ["--nested"], 0, False),
    ]
    for name, file, options, fonts_left, text_left in cases:
        source = path(file)
        output = path("outline-%s.pdf" % re.sub(r"\W+", "-", name))
        result = rewrite(source, output, "outline", *options)
        if result.returncode != 0:
            fail(name, "rewrite: %s %s" % (result.stdout, result.stderr))
            continue
        check_output(name, source, output)
        if len(fonts_of(output)) != fonts_left:
            fail(name, "pdffonts lists %s" % fonts_of(output))
        if bool(text_of(output).strip()) != text_left:
            fail(name, "pdftotext shows %r" % text_of(output)[:80])
        if text_left:
            continue
        gs = path("gs-" + file)
        run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dNoOutputFonts", "-sDEVICE=pdfwrite", "-o", gs, source)
        for tool in ("pdftoppm", "mutool"):
            reference = render(tool, source, path("src-%s-%s" % (tool, file)))
            ours = render(tool, output, path("out-%s-%s" % (tool, os.path.basename(output))))
            theirs = render(tool, gs, path("gs-%s-%s" % (tool, file)))
            psnr, ae = compare(reference, ours)
            gs_psnr, gs_ae = compare(reference, theirs)
            print("%s, %s: PSNR %.1f dB, AE %.3f %% (gs: %.1f dB, %.3f %%)" % (name, tool, psnr, ae * 100, gs_psnr,
                                                                             gs_ae * 100))
            # Glyph edges drawn as paths are smoothed differently from text: where the page is mostly
            # text, ghostscript's outlines miss the bounds as well, and ours may not do worse.
            within = psnr >= 30 and ae <= 0.01
            as_gs = psnr >= gs_psnr - 0.5 and ae <= gs_ae + 0.0005
            if not (within or as_gs):
                fail(name, "%s render differs: PSNR %.1f, AE %.3f %%" % (tool, psnr, ae * 100))


def check_outline_of_one_page():
    """Converting page 1 leaves page 2, which names the same Resources, its font and text."""
    name = "one page of two sharing resources"
    source, output = path("shared.pdf"), path("outline-shared.pdf")
    result = rewrite(source, output, "outline", "--pages", "1")
    if result.returncode != 0:
        fail(name, "rewrite: %s %s" % (result.stdout, result.stderr))
        return
    check_output(name, source, output)
    pages = text_of(output).split("\f")
    if pages[0].strip() or pages[1].strip() != "Page two":
        fail(name, "pdftotext shows %r" % pages[:2])
    if fonts_of(output) != ["Helvetica"]:
        fail(name, "pdffonts lists %s" % fonts_of(output))


def main():
    for tool in ("qpdf", "mutool", "pdftoppm", "pdftotext", "pdffonts", "gs", "ps2pdf", "pango-view", "compare"):
        if not shutil.which(tool):
            print("missing peer: " + tool)
            return 1
    make_fixtures()
    check_replace()
    check_outline()
    check_outline_of_one_page()
    if FAILURES:
        print("%d failures" % len(FAILURES))
        return 1
    print("text rewriting agrees with the peers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
