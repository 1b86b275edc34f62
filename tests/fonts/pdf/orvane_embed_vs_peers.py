#!/usr/bin/env python3
"""`orvane embed` and `orvane write-text` checked with qpdf, pdffonts, t1disasm, pdftotext, mutool
and pdftoppm.

  orvane_embed_vs_peers.py ORVANE WORKDIR

embed: a page with non-embedded Helvetica (WinAnsi) and Arial (TrueType), and Times-Roman used
only inside a form XObject. Every font comes out embedded, the TrueType one as a tagged subset and
the Type 1 ones whole and untagged; each Type 1 program's
Length1 + Length2 + Length3 is its decoded length and t1disasm reads it; qpdf finds nothing wrong;
mutool and pdftoppm draw the page exactly as they draw the same page with the fonts the engine
stands in (NimbusSans, NimbusRoman, Liberation Sans) embedded whole.

before and after: every embed fixture (the page above; a TrueType font without /Encoding showing
codes that the standard encoding and WinAnsi read apart; an Identity CIDFontType2 whose CIDs are
characters and whose CIDToGIDMap names glyphs of the absent program) drawn by mutool and pdftoppm
after `orvane embed` as the engine drew it before, and pdftotext reading the same text.

write-text: a line in DroidSansFallbackFull as a composite font (CID TrueType, embedded, subset,
with ToUnicode; pdftotext gives the text back; the CIDToGIDMap has 131,072 bytes) and a line in
DejaVuSans as a simple WinAnsi TrueType font, and a line in Noto Sans CJK (CID-keyed CFF outlines,
a face of a collection) embedded as a tagged OpenType subset that ots-sanitize and fontTools read,
whose glyphs draw as the source's and whose size is within twice pyftsubset's; mutool and
pdftoppm draw every line. The Arial subset is read with fontTools: glyph 0,
the shown glyphs and their components, each as in Liberation Sans.

Every peer is required: a missing one fails the test. The last line is "embedding agrees with the
peers" when everything holds.
"""
import base64
import json
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data"))
from pdf_fixtures import Pdf  # noqa: E402

TOOLS = ["qpdf", "pdffonts", "pdftotext", "pdftoppm", "mutool", "t1disasm", "ots-sanitize", "pyftsubset"]
NIMBUS_SANS = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"
NIMBUS_ROMAN = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1"
LIBERATION_SANS = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
DROID = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, timeout=300, **kwargs)


def type1_lengths(data):
    eexec = data.find(b"eexec")
    clear = min(len(data), eexec + 6) if eexec >= 0 else len(data)
    mark = data.find(b"cleartomark", clear)
    binary = (mark if mark >= 0 else len(data)) - clear
    if binary > 511:
        binary -= 512
    return clear, binary, len(data) - clear - binary


PAGE = (b"BT /F1 24 Tf 40 300 Td (Hello Helvetica AVWA) Tj ET "
        b"BT /F2 24 Tf 40 250 Td (Arial text: fig 123) Tj ET q 1 0 0 1 40 150 cm /X1 Do Q")
FORM = b"BT /F3 22 Tf 0 10 Td (Only in the form) Tj ET"


def document(embedded):
    """The page; with `embedded`, the reference with the stand-in programs embedded whole."""
    pdf = Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /Font << /F1 5 0 R "
               "/F2 6 0 R >> /XObject << /X1 7 0 R >> >> /Contents 4 0 R >>")
    pdf.stream(4, b"", PAGE)
    widths = " ".join(["556"] * 95)
    pdf.stream(7, b"/Type /XObject /Subtype /Form /BBox [0 0 400 100] /Resources << /Font << /F3 8 0 R >> >>", FORM)
    if not embedded:
        pdf.add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
        pdf.add(6, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding /FirstChar 32 "
                   "/LastChar 126 /Widths [%s] /FontDescriptor 9 0 R >>" % widths)
        pdf.add(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>")
        pdf.add(9, "<< /Type /FontDescriptor /FontName /Arial /Flags 32 /FontBBox [-665 -325 2000 1040] "
                   "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 >>")
        return pdf.build(b"/Root 1 0 R")
    pdf.add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
               "/FontDescriptor 10 0 R >>")
    pdf.add(6, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding /FirstChar 32 "
               "/LastChar 126 /Widths [%s] /FontDescriptor 9 0 R >>" % widths)
    pdf.add(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding "
               "/FontDescriptor 12 0 R >>")
    pdf.add(9, "<< /Type /FontDescriptor /FontName /Arial /Flags 32 /FontBBox [-665 -325 2000 1040] "
               "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 /FontFile2 14 0 R >>")
    pdf.add(10, "<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /FontBBox [0 0 0 0] /FontFile 11 0 R >>")
    pdf.add(12, "<< /Type /FontDescriptor /FontName /Times-Roman /Flags 32 /FontBBox [0 0 0 0] /FontFile 13 0 R >>")
    for number, path in ((11, NIMBUS_SANS), (13, NIMBUS_ROMAN)):
        data = open(path, "rb").read()
        pdf.stream(number, b"/Length1 %d /Length2 %d /Length3 %d" % type1_lengths(data), data)
    ttf = open(LIBERATION_SANS, "rb").read()
    pdf.stream(14, b"/Length1 %d" % len(ttf), ttf)
    return pdf.build(b"/Root 1 0 R")


def objects(path):
    """The objects of a file, streams decoded (qpdf's JSON)."""
    out = run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=inline",
               "--decode-level=generalized", path])
    check(out.returncode == 0, "qpdf --json " + path)
    return json.loads(out.stdout)["qpdf"][1] if out.returncode == 0 else {}


def stream_data(objs, ref):
    return base64.b64decode(objs.get("obj:" + ref, {}).get("stream", {}).get("data", ""))


def font_lines(path):
    """pdffonts' rows, cut at the columns its dashes mark."""
    lines = run(["pdffonts", path]).stdout.decode(errors="replace").splitlines()
    if len(lines) < 2:
        return []
    spans, at = [], 0
    for dashes in lines[1].split(" "):
        spans.append((at, at + len(dashes)))
        at += len(dashes) + 1
    keys = ["name", "type", "encoding", "emb", "sub", "uni", "object"]
    rows = []
    for line in lines[2:]:
        rows.append({key: line[a:b].strip() for key, (a, b) in zip(keys, spans)})
    return rows


def same_pixels(a, b, workdir, label):
    for tool in ("mutool", "pdftoppm"):
        images = []
        for name, path in (("a", a), ("b", b)):
            stem = os.path.join(workdir, "%s_%s_%s" % (label, tool, name))
            if tool == "mutool":
                out = run(["mutool", "draw", "-q", "-r", "150", "-o", stem + ".ppm", path])
                image = stem + ".ppm"
            else:
                out = run(["pdftoppm", "-r", "150", "-singlefile", path, stem])
                image = stem + ".ppm"
            check(out.returncode == 0, "%s draws %s" % (tool, path))
            images.append(open(image, "rb").read() if os.path.exists(image) else b"")
        check(images[0] == images[1] and images[0], "%s: %s draws the same pixels as the reference" % (label, tool))


def check_truetype_subset(objs):
    """The Arial FontFile2 holds glyph 0, the glyphs the page shows and their components, each
    with the outline and advance it has in Liberation Sans, and nothing else."""
    from fontTools.ttLib import TTFont
    source = TTFont(LIBERATION_SANS)
    cmap = source.getBestCmap()
    order = source.getGlyphOrder()
    glyf = source["glyf"]
    wanted = {order[0]}
    pending = [cmap[ord(c)] for c in set("Arial text: fig 123")]
    while pending:
        name = pending.pop()
        if name in wanted:
            continue
        wanted.add(name)
        if glyf[name].isComposite():
            pending.extend(glyf[name].getComponentNames(glyf))
    kept = sorted(wanted, key=source.getGlyphID)
    programs = [base64.b64decode(v["stream"]["data"]) for v in objs.values()
                if isinstance(v.get("stream"), dict) and "/Length1" in v["stream"]["dict"]
                and "/Length2" not in v["stream"]["dict"]]
    check(len(programs) == 1, "one FontFile2 written")
    if len(programs) != 1:
        return
    import io
    subset = TTFont(io.BytesIO(programs[0]))
    check(len(subset.getGlyphOrder()) == len(kept),
          "the subset holds %d glyphs (%d)" % (len(kept), len(subset.getGlyphOrder())))
    new_glyf, new_order = subset["glyf"], subset.getGlyphOrder()
    for new_id, name in enumerate(kept[:len(new_order)]):
        a, b = glyf[name], new_glyf[new_order[new_id]]
        if a.isComposite():
            same = [c.getComponentInfo()[1] for c in a.components] == [c.getComponentInfo()[1] for c in b.components]
        else:
            same = list(a.getCoordinates(glyf)[0]) == list(b.getCoordinates(new_glyf)[0])
        check(same, "subset glyph %d is %s of the source" % (new_id, name))
        check(source["hmtx"][name] == subset["hmtx"][new_order[new_id]], "subset glyph %d keeps its metrics" % new_id)


def check_embed(orvane, workdir):
    source = os.path.join(workdir, "fonts.pdf")
    reference = os.path.join(workdir, "reference.pdf")
    output = os.path.join(workdir, "embedded.pdf")
    open(source, "wb").write(document(False))
    open(reference, "wb").write(document(True))
    result = run([orvane, "embed", source, output])
    check(result.returncode == 0, "orvane embed exits 0: " + result.stderr.decode(errors="replace"))
    check(result.stdout.decode().rstrip().endswith('{"result": true}'), "orvane embed reports true")
    rows = {re.sub(r"^[A-Z]{6}\+", "", row["name"]): row for row in font_lines(output)}
    # The TrueType program is written as a subset and tagged; the Type 1 programs are written
    # whole and claim no subset.
    for name, kind, subset in (("Helvetica", "Type 1", False), ("Arial", "TrueType", True),
                               ("Times-Roman", "Type 1", False)):
        row = rows.get(name)
        check(row is not None, "pdffonts lists " + name)
        if row:
            tagged = re.match(r"^[A-Z]{6}\+", row["name"]) is not None
            check(tagged == subset, "%s: tagged %s, expected %s" % (name, tagged, subset))
            check(row["type"] == kind, "%s is %s (%s)" % (name, kind, row["type"]))
            check(row["emb"] == "yes" and row["sub"] == ("yes" if subset else "no"),
                  "%s: embedded, subset %s (%s)" % (name, subset, row["sub"]))
    qcheck = run(["qpdf", "--check", output])
    check(qcheck.returncode == 0 and b"No syntax or stream encoding errors" in qcheck.stdout, "qpdf --check is clean")
    objs = objects(output)
    type1 = 0
    for key, value in objs.items():
        entries = value.get("value") or {}
        if not isinstance(entries, dict) or entries.get("/Type") != "/FontDescriptor":
            continue
        if "/FontFile" in entries:
            type1 += 1
            ref = entries["/FontFile"].replace(" R", " R")
            program = objs.get("obj:" + ref, {}).get("stream", {})
            data = base64.b64decode(program.get("data", ""))
            d = program.get("dict", {})
            total = d.get("/Length1", 0) + d.get("/Length2", 0) + d.get("/Length3", 0)
            check(total == len(data) and data, "Length1 + Length2 + Length3 = %d for %s" % (len(data), key))
            pfa = os.path.join(workdir, "program%d.pfa" % type1)
            open(pfa, "wb").write(data)
            disasm = run(["t1disasm", pfa])
            check(disasm.returncode == 0 and b"/CharStrings" in disasm.stdout, "t1disasm reads " + key)
    check(type1 == 2, "two Type 1 programs written (%d)" % type1)
    check_truetype_subset(objs)
    same_pixels(output, reference, workdir, "embed")


def ppm_pixels(path):
    """The samples of a binary PPM (P6, 8 bits)."""
    data = open(path, "rb").read() if os.path.exists(path) else b""
    fields, at = [], 0
    while len(fields) < 4 and at < len(data):
        while at < len(data) and data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if len(fields) < 4 or fields[0] != b"P6":
        return None
    return data[at + 1:]


def psnr(a, b):
    if a is None or b is None or len(a) != len(b) or not a:
        return 0.0
    total = sum((x - y) * (x - y) for x, y in zip(a, b))
    if total == 0:
        return float("inf")
    import math
    return 10 * math.log10(255 * 255 * len(a) / total)


def draw(tool, path, stem):
    if tool == "mutool":
        out = run(["mutool", "draw", "-q", "-r", "72", "-o", stem + ".ppm", path])
    else:
        out = run(["pdftoppm", "-r", "72", "-singlefile", path, stem])
    check(out.returncode == 0, "%s draws %s" % (tool, path))
    return ppm_pixels(stem + ".ppm")


def one_font_page():
    """A 400 × 200 page whose resources name font 5 as /F1; its content is object 4."""
    pdf = Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Resources << /Font << /F1 5 0 R >> >> "
               "/Contents 4 0 R >>")
    return pdf


def no_encoding_document():
    """A TrueType font without /Encoding: its codes are the standard encoding's (ae, oslash, fi)."""
    pdf = one_font_page()
    pdf.stream(4, b"", b"BT /F1 36 Tf 20 100 Td <616520f1206f20f920666920ae> Tj ET")
    pdf.add(5, "<< /Type /Font /Subtype /TrueType /BaseFont /ArialMT /FirstChar 32 /LastChar 255 /Widths [%s] "
               "/FontDescriptor 6 0 R >>" % " ".join(["556"] * 224))
    pdf.add(6, "<< /Type /FontDescriptor /FontName /ArialMT /Flags 32 /FontBBox [-665 -325 2000 1006] "
               "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 >>")
    return pdf.build(b"/Root 1 0 R")


def identity_cid_document():
    """An Identity-H CIDFontType2 without a program whose CIDs are characters; its CIDToGIDMap
    names glyphs of the absent program."""
    text = "Un\u011b\u00edv\u2013"
    table = bytearray(131072)
    for i, c in enumerate(text):
        table[2 * ord(c):2 * ord(c) + 2] = (40 + 37 * i).to_bytes(2, "big")
    pdf = one_font_page()
    pdf.stream(4, b"", b"BT /F1 40 Tf 20 100 Td <" + text.encode("utf-16-be").hex().encode() + b"> Tj ET")
    pdf.add(5, "<< /Type /Font /Subtype /Type0 /BaseFont /TimesNewRomanPS-BoldMT /Encoding /Identity-H "
               "/DescendantFonts [6 0 R] >>")
    pdf.add(6, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /TimesNewRomanPS-BoldMT /CIDSystemInfo "
               "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /CIDToGIDMap 7 0 R /DW 600 "
               "/FontDescriptor 8 0 R >>")
    pdf.stream(7, b"", bytes(table))
    pdf.add(8, "<< /Type /FontDescriptor /FontName /TimesNewRomanPS-BoldMT /Flags 34 /FontBBox [-558 -328 2000 1056] "
               "/ItalicAngle 0 /Ascent 891 /Descent -216 /CapHeight 662 /StemV 136 >>")
    return pdf.build(b"/Root 1 0 R")


def check_embed_before_after(orvane, workdir):
    """Each fixture as the engine draws it before embedding and as both peers draw it after: the
    same glyphs, within the 33 dB that three renderers' smoothing of the same outlines leaves (a
    wrong or missing glyph costs more); pdftotext reads the same text before and after."""
    for label, data in (("page", document(False)), ("no_encoding", no_encoding_document()),
                        ("identity_cid", identity_cid_document())):
        source = os.path.join(workdir, "ba_%s.pdf" % label)
        output = os.path.join(workdir, "ba_%s_embedded.pdf" % label)
        open(source, "wb").write(data)
        result = run([orvane, "embed", source, output])
        check(result.returncode == 0, "%s: orvane embed exits 0" % label)
        rows = font_lines(output)
        check(rows and all(row["emb"] == "yes" for row in rows), "%s: every font embedded" % label)
        drawn = os.path.join(workdir, "ba_%s_before.ppm" % label)
        out = run([orvane, "render", source, "-r", "72", "-o", drawn])
        check(out.returncode == 0, "%s: orvane render" % label)
        before = ppm_pixels(drawn)
        for tool in ("mutool", "pdftoppm"):
            after = draw(tool, output, os.path.join(workdir, "ba_%s_%s_after" % (label, tool)))
            value = psnr(before, after)
            check(value >= 33, "%s: %s draws the embedded page as it was drawn (%.1f dB)" % (label, tool, value))
        texts = [run(["pdftotext", path, "-"]).stdout.decode(errors="replace") for path in (source, output)]
        check(texts[0] == texts[1] and texts[0].strip(),
              "%s: pdftotext reads the same text (%r, %r)" % (label, texts[0].strip(), texts[1].strip()))


def check_embed_failure(orvane, workdir):
    """A font that cannot be embedded: the result is false and the status 1, and the other font
    is embedded all the same."""
    pdf = Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 R "
               "/F2 6 0 R >> >> /Contents 4 0 R >>")
    pdf.stream(4, b"", b"BT /F1 12 Tf 10 10 Td <0041> Tj /F2 12 Tf (b) Tj ET")
    # A CID font with CFF outlines drawn by a TrueType stand-in: that program cannot be embedded.
    pdf.add(5, "<< /Type /Font /Subtype /Type0 /BaseFont /NoSuchFontAnywhere /Encoding /Identity-H "
               "/DescendantFonts [7 0 R] >>")
    pdf.add(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>")
    pdf.add(7, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /NoSuchFontAnywhere /CIDSystemInfo "
               "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R >>")
    pdf.add(8, "<< /Type /FontDescriptor /FontName /NoSuchFontAnywhere /Flags 32 /FontBBox [0 0 1000 1000] >>")
    source = os.path.join(workdir, "unembeddable.pdf")
    output = os.path.join(workdir, "unembeddable_out.pdf")
    open(source, "wb").write(pdf.build(b"/Root 1 0 R"))
    result = run([orvane, "embed", source, output])
    check(result.returncode == 1, "orvane embed exits 1 when a font is left (%d)" % result.returncode)
    check(result.stdout.decode().rstrip().endswith('{"result": false}'), "orvane embed reports false")
    rows = {re.sub(r"^[A-Z]{6}\+", "", row["name"]): row for row in font_lines(output)}
    check(rows.get("Courier", {}).get("emb") == "yes", "the other font is embedded")


def check_cff_subset(output, source_path, text, workdir, label):
    """The OpenType program of the CFF line: ots-sanitize and fontTools read it, each glyph draws
    in fontTools as the source glyph of the same CID does, and it is within twice the size of
    pyftsubset's subset of the same characters."""
    from fontTools.pens.recordingPen import RecordingPen
    from fontTools.ttLib import TTFont
    objs = objects(output)
    programs = [base64.b64decode(v["stream"]["data"]) for v in objs.values()
                if isinstance(v.get("stream"), dict) and v["stream"]["dict"].get("/Subtype") == "/OpenType"]
    check(len(programs) == 1, "write-text %s: one OpenType program" % label)
    if len(programs) != 1:
        return
    path = os.path.join(workdir, "%s_subset.otf" % label)
    open(path, "wb").write(programs[0])
    sanitized = run(["ots-sanitize", path, os.path.join(workdir, "%s_subset_ots.otf" % label)])
    check(sanitized.returncode == 0, "write-text " + label + ": ots-sanitize: %s" % sanitized.stdout.decode(errors="replace"))
    reference = os.path.join(workdir, "%s_pyftsubset.otf" % label)
    made = run(["pyftsubset", source_path, "--font-number=0", "--text=" + text, "--output-file=" + reference])
    check(made.returncode == 0, "pyftsubset runs")
    if made.returncode == 0:
        check(len(programs[0]) <= 2 * os.path.getsize(reference),
              "write-text %s: %d bytes, pyftsubset %d" % (label, len(programs[0]), os.path.getsize(reference)))
    subset = TTFont(path)
    whole = TTFont(source_path, fontNumber=0)
    # A CID-keyed subset numbers its CIDs as its glyphs; the CIDToGIDMap leads the text's CIDs
    # there, so the glyphs are compared through the text's characters.
    cmap, source_cmap = subset.getBestCmap(), whole.getBestCmap()
    glyphs, source_glyphs = subset.getGlyphSet(), whole.getGlyphSet()
    for character in set(text):
        name, source_name = cmap.get(ord(character)), source_cmap.get(ord(character))
        check(name is not None, "write-text %s: the subset maps %r" % (label, character))
        if name is None:
            continue
        ours, theirs = RecordingPen(), RecordingPen()
        glyphs[name].draw(ours)
        source_glyphs[source_name].draw(theirs)
        check(ours.value == theirs.value and glyphs[name].width == source_glyphs[source_name].width,
              "write-text %s: %r draws as in the source" % (label, character))


def check_write_text(orvane, workdir):
    # A variable font with CFF2 outlines, made by fontTools: embedded as CFF at its default instance.
    made = run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "programs",
                                             "make_cff2_fixtures.py"), workdir])
    check(made.returncode == 0, "make_cff2_fixtures.py: %s" % made.stderr.decode(errors="replace"))
    cff2 = os.path.join(workdir, "cff2_var.otf")
    blank = os.path.join(workdir, "blank.pdf")
    pdf = Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R >>")
    pdf.stream(4, b"", b"")
    open(blank, "wb").write(pdf.build(b"/Root 1 0 R"))
    cases = (
        ("cjk", DROID, "中文字体 測試", [], "CID TrueType", "Identity-H", "yes", True),
        ("simple", DEJAVU, "Caf\u00e9 au lait", ["--simple"], "TrueType", "WinAnsi", None, True),
        ("cff", NOTO_CJK, "日本語のテキスト", [], "CID Type 0C (OT)", "Identity-H", "yes", True),
        ("cff2", cff2, "ACD", [], "CID Type 0C (OT)", "Identity-H", "yes", True),
        ("cff2-simple", cff2, "ACD", ["--simple"], "Type 1C (OT)", "WinAnsi", None, True),
    )
    for label, font, text, extra, kind, encoding, unicode, subset in cases:
        output = os.path.join(workdir, "text_%s.pdf" % label)
        result = run([orvane, "write-text", blank, output, "--font", font, "--text", text] + extra)
        check(result.returncode == 0, "write-text %s exits 0: %s" % (label, result.stderr.decode(errors="replace")))
        rows = font_lines(output)
        check(len(rows) == 1, "write-text %s: one font" % label)
        if rows:
            row = rows[0]
            check(row["type"] == kind, "write-text %s: %s (%s)" % (label, kind, row["type"]))
            check(row["encoding"] == encoding, "write-text %s: %s (%s)" % (label, encoding, row["encoding"]))
            check(row["emb"] == "yes" and row["sub"] == ("yes" if subset else "no"),
                  "write-text %s: embedded, subset %s (%s)" % (label, subset, row["sub"]))
            tagged = re.match(r"^[A-Z]{6}\+", row["name"]) is not None
            check(tagged == subset, "write-text %s: tagged %s, expected %s" % (label, tagged, subset))
            if unicode:
                check(row["uni"] == unicode, "write-text %s: ToUnicode" % label)
        got = run(["pdftotext", output, "-"]).stdout.decode(errors="replace")
        check(text in got, "write-text %s: pdftotext gives %r (%r)" % (label, text, got.strip()))
        check(run(["qpdf", "--check", output]).returncode == 0, "write-text %s: qpdf --check" % label)
        if label == "cjk":
            objs = objects(output)
            maps = [value["value"]["/CIDToGIDMap"] for value in objs.values()
                    if isinstance(value.get("value"), dict) and "/CIDToGIDMap" in value["value"]]
            check(len(maps) == 1 and len(stream_data(objs, maps[0])) == 131072, "CIDToGIDMap holds 131,072 bytes")
        if label.startswith("cff"):
            check_cff_subset(output, font, text, workdir, label)
        for tool in ("mutool", "pdftoppm"):
            image = draw(tool, output, os.path.join(workdir, "text_%s_%s" % (label, tool)))
            check(image is not None and min(image) < 128, "write-text %s: %s draws the text" % (label, tool))


def main():
    orvane, workdir = sys.argv[1], sys.argv[2]
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        print("FAIL: missing peers:", " ".join(missing))
        return 1
    os.makedirs(workdir, exist_ok=True)
    check_embed(orvane, workdir)
    check_embed_before_after(orvane, workdir)
    check_embed_failure(orvane, workdir)
    check_write_text(orvane, workdir)
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("embedding agrees with the peers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
