#!/usr/bin/env python3
"""`orvane rewrite … ocr` and `orvane rewrite … autotext` against the peers, over files the script
makes itself:

  ocr: a page of English lines and one Greek line set by gs at 300 dpi and wrapped by img2pdf.
    pdftotext finds at least 95% of the words `tesseract IMG - tsv` finds, in the same order, and
    the pdftotext -bbox box of each found word overlaps tesseract's box (page space) with an IoU of
    at least 0.7 for at least MIN_BOX_SHARE of them, and for every one of them spans the same x
    range (1-D IoU at least 0.9) and holds tesseract's box vertically; pdffonts lists a CID TrueType font and the
    text holds Greek words; the render is unchanged (AE 0 with pdftoppm and mutool draw, 150 dpi);
    a page whose only image is smaller than the engine's minimum is left alone.
  autotext: seven pages with tqautotext blocks (Tj, TJ centred and right-aligned, an extra Q
    first, a block in a form): pdftotext reads "Page 3 of 7" on page 3, the centred and
    right-aligned texts centre on and end at their start point, and every other operator is
    unchanged.
  Every output passes qpdf --check, keeps q/Q and BDC/EMC balanced and has no path, q, cm or Do
  between BT and ET.

usage: orvane_rewrite_ocr_vs_peers.py ORVANE WORKDIR
"""

import html
import os
import re
import subprocess
import sys
import zlib

WORDS_FOUND = 0.95
MIN_IOU = 0.7
# Share of the found words whose boxes must overlap tesseract's by MIN_IOU. Our boxes take the
# height of the line (the text is set at the line's size); tesseract's hug the ink of the word, so
# words of small letters only ("a", "on", "use") overlap less (about 0.5).
MIN_BOX_SHARE = 0.7
MIN_X_IOU = 0.9
# Printed box coordinates are rounded.
SLACK = 0.6
DPI = 300

ENGLISH = [
    "The quick brown fox jumps over the lazy dog near the river bank.",
    "Scanned pages become searchable once their text is recognised.",
    "Every recognised word is written as invisible text over the image,",
    "so that readers can select, copy and search it like any other text.",
    "Numbers such as 1234 and 56789 should survive the round trip too.",
]
GREEK = ["phi", "iota", "lambda", "omicron", "sigma", "omicron", "phi", "iota", "alpha", None,
         "kappa", "alpha", "iota", None, "gamma", "lambda", "omega", "sigma", "sigma", "alpha"]
GREEK_WORDS = ["\u03c6\u03b9\u03bb\u03bf\u03c3\u03bf\u03c6\u03b9\u03b1", "\u03b3\u03bb\u03c9\u03c3\u03c3\u03b1"]


def run(argv, ok=(0,), stdin=None):
    result = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=900, input=stdin)
    if result.returncode not in ok:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(argv[:3]), result.returncode,
                                                  result.stderr.decode(errors="replace")[:400]))
    return result


def make_scan(work):
    lines = ["/Helvetica findfont 14 scalefont setfont"]
    y = 700
    for text in ENGLISH:
        escaped = text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
        lines.append("72 %d moveto (%s) show" % (y, escaped))
        y -= 30
    lines.append("72 %d moveto" % y)
    for name in GREEK:
        lines.append("( ) show" if name is None else "/%s glyphshow" % name)
    lines.append("showpage")
    ps = os.path.join(work, "scan.ps")
    with open(ps, "w") as f:
        f.write("%!PS\n<< /PageSize [612 792] >> setpagedevice\n" + "\n".join(lines) + "\n")
    png = os.path.join(work, "scan.png")
    run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pnggray", "-r%d" % DPI,
         "-sOutputFile=" + png, ps])
    pdf = os.path.join(work, "scan.pdf")
    run(["img2pdf", "--output", pdf, png])
    return png, pdf


def make_small(work):
    # A 24 x 24 pixel picture, below the engine's minimum, drawn large.
    png = os.path.join(work, "small.png")
    run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pnggray", "-g24x24", "-r72",
         "-sOutputFile=" + png, "-c", "/Helvetica findfont 20 scalefont setfont 1 4 moveto (A) show showpage"])
    pdf = os.path.join(work, "small.pdf")
    run(["img2pdf", "--output", pdf, "--imgsize", "200ptx200pt", png])
    return pdf


def tesseract_words(png):
    out = run(["tesseract", png, "-", "-l", "eng+ell", "--dpi", str(DPI), "tsv"]).stdout.decode()
    words = []
    for row in out.splitlines()[1:]:
        cols = row.split("\t")
        if len(cols) < 12 or cols[0] != "5" or not cols[11].strip():
            continue
        left, top, width, height = (int(c) for c in cols[6:10])
        scale = 72.0 / DPI
        words.append((cols[11].strip(), (left * scale, top * scale, (left + width) * scale, (top + height) * scale)))
    return words


def pdftotext_words(pdf):
    out = run(["pdftotext", "-bbox", pdf, "-"]).stdout.decode()
    words = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>', out):
        words.append((html.unescape(m.group(5)), tuple(float(m.group(i)) for i in range(1, 5))))
    return words


def iou(a, b):
    x0, y0, x1, y1 = max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3])
    inter = max(0.0, x1 - x0) * max(0.0, y1 - y0)
    union = (a[2] - a[0]) * (a[3] - a[1]) + (b[2] - b[0]) * (b[3] - b[1]) - inter
    return inter / union if union > 0 else 0.0


def render_same(source, output, work):
    for tool in ("pdftoppm", "mutool"):
        images = []
        for name, pdf in (("src", source), ("out", output)):
            base = os.path.join(work, "%s-%s" % (tool, name))
            if tool == "pdftoppm":
                run(["pdftoppm", "-r", "150", "-png", "-singlefile", pdf, base])
            else:
                run(["mutool", "draw", "-q", "-r", "150", "-o", base + ".png", pdf])
            images.append(base + ".png")
        result = run(["compare", "-metric", "AE", images[0], images[1], os.path.join(work, "diff.png")], ok=(0, 1))
        if result.stderr.decode().strip() != "0":
            return "%s render differs (AE %s)" % (tool, result.stderr.decode().strip())
    return None


# ---- content checks over every stream of the decoded file ----

TOKEN = re.compile(rb"\((?:\\.|[^\\()]|\((?:\\.|[^\\()])*\))*\)|<<|>>|<[0-9A-Fa-f\s]*>|\[|\]|/[^\s/\[\]()<>{}%]*|"
                   rb"[-+.\d]+|[A-Za-z'\"*]+[0-9]?|%[^\r\n]*")
PAINTING = {b"m", b"l", b"c", b"v", b"y", b"h", b"re", b"S", b"s", b"f", b"F", b"f*", b"B", b"B*", b"b", b"b*",
            b"n", b"q", b"Q", b"cm", b"Do", b"W", b"W*", b"sh"}


def content_streams(pdf, work):
    """Page contents and form XObjects of the file, decoded, by object number."""
    qdf = os.path.join(work, "qdf.pdf")
    run(["qpdf", "--qdf", "--object-streams=disable", pdf, qdf])
    data = open(qdf, "rb").read()
    for m in re.finditer(rb"\n(\d+) 0 obj\s*<<((?:(?!endobj).)*?)>>\s*stream\r?\n", data, re.S):
        head = m.group(2)
        entries = set(re.findall(rb"/([A-Za-z0-9]+)", head))
        if not (b"Form" in entries or entries <= {b"Length", b"Filter", b"FlateDecode"}):
            continue
        end = data.find(b"endstream", m.end())
        yield m.group(1).decode(), data[m.end():end]


def check_content(pdf, work):
    for number, stream in content_streams(pdf, work):
        depth = marks = 0
        in_text = False
        for token in TOKEN.findall(stream):
            if token == b"BT":
                in_text = True
            elif token == b"ET":
                in_text = False
            elif in_text and token in PAINTING:
                return "object %s: %s between BT and ET" % (number, token.decode())
            if token == b"q":
                depth += 1
            elif token == b"Q":
                # An extra Q, which readers ignore, counts for nothing.
                depth = max(0, depth - 1)
            elif token in (b"BDC", b"BMC"):
                marks += 1
            elif token == b"EMC":
                marks -= 1
                if marks < 0:
                    return "object %s: EMC without BDC" % number
        if depth or marks:
            return "object %s: q/Q or BDC/EMC unbalanced (%d, %d)" % (number, depth, marks)
    return None


def qpdf_check(pdf):
    result = run(["qpdf", "--check", pdf], ok=(0, 2, 3))
    return None if result.returncode == 0 else "qpdf --check: " + result.stdout.decode()[-300:]


def check_ocr(orvane, work, failures):
    png, source = make_scan(work)
    output = os.path.join(work, "scan-ocr.pdf")
    lines = run([orvane, "rewrite", source, output, "ocr"]).stdout.decode()
    if '"changed": true' not in lines:
        failures.append("ocr: the scan was not changed: " + lines)
        return
    for problem in (qpdf_check(output), check_content(output, work), render_same(source, output, work)):
        if problem:
            failures.append("ocr: " + problem)
    theirs = tesseract_words(png)
    ours = pdftotext_words(output)
    found = 0
    overlapping = 0
    misplaced = []
    at = 0
    for text, box in theirs:
        for j in range(at, min(len(ours), at + 8)):
            if ours[j][0] == text:
                found += 1
                mine = ours[j][1]
                if iou(box, mine) >= MIN_IOU:
                    overlapping += 1
                x_inter = max(0.0, min(box[2], mine[2]) - max(box[0], mine[0]))
                x_union = max(box[2], mine[2]) - min(box[0], mine[0])
                holds = mine[1] <= box[1] + SLACK and mine[3] >= box[3] - SLACK
                if x_union <= 0 or x_inter / x_union < MIN_X_IOU or not holds:
                    misplaced.append((text, box, mine))
                at = j + 1
                break
    share = found / len(theirs) if theirs else 0
    box_share = overlapping / found if found else 0
    print("ocr: %d of %d tesseract words found in order (%.1f%%), %.1f%% of their boxes with IoU >= %.1f"
          % (found, len(theirs), 100 * share, 100 * box_share, MIN_IOU))
    if share < WORDS_FOUND:
        failures.append("ocr: only %.1f%% of tesseract's words found" % (100 * share))
    if box_share < MIN_BOX_SHARE:
        failures.append("ocr: only %.1f%% of the boxes overlap" % (100 * box_share))
    if misplaced:
        failures.append("ocr: words out of place: %s" % misplaced[:5])
    text = run(["pdftotext", output, "-"]).stdout.decode()
    if not any(word in text for word in GREEK_WORDS):
        failures.append("ocr: no Greek word in the text: " + text[-200:])
    fonts = run(["pdffonts", output]).stdout.decode()
    if "CID TrueType" not in fonts:
        failures.append("ocr: no CID TrueType font:\n" + fonts)

    small = make_small(work)
    small_out = os.path.join(work, "small-ocr.pdf")
    lines = run([orvane, "rewrite", small, small_out, "ocr"]).stdout.decode()
    if '"changed": false' not in lines:
        failures.append("ocr: the small image was not skipped: " + lines)


# ---- auto text ----

def pdf_text(text):
    return "<FEFF" + "".join("%04X" % ord(c) for c in text) + ">"


def make_autotext(work):
    page_of = pdf_text("Page \ue001 of \ue003")
    page_only = pdf_text("\ue001")
    objects = {}
    pages = []
    number = 10
    for i in range(7):
        # An extra Q first, as real files have; on page 6 only, since pdftotext then shows none of
        # the page's text.
        content = (("Q " if i == 5 else "") + "0.5 g BT /F1 12 Tf 72 720 Td (Header line) Tj ET 72 600 100 20 re f "
                   "/tqautotext <</pattern %s>> BDC BT /F1 12 Tf 72 100 Td (Page x of y) Tj ET EMC "
                   "/tqautotext <</pattern %s /align 2>> BDC BT /F1 12 Tf 300 200 Td [(centred)] TJ ET EMC "
                   "/tqautotext <</pattern %s /align 3>> BDC BT /F1 12 Tf 300 300 Td [(right)] TJ ET EMC "
                   "q 1 0 0 1 0 400 cm /Fm Do Q" % (page_of, page_only, page_only))
        objects[number] = "<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)
        objects[number + 1] = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 4 0 R "
                               "/Contents %d 0 R >>" % number)
        pages.append(number + 1)
        number += 2
    form = "/tqautotext <</pattern %s>> BDC BT /F1 12 Tf 72 0 Td (of ?) Tj ET EMC" % pdf_text("of \ue003")
    objects[1] = "<< /Type /Catalog /Pages 2 0 R >>"
    objects[2] = "<< /Type /Pages /Kids [%s] /Count 7 >>" % " ".join("%d 0 R" % p for p in pages)
    objects[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    objects[4] = "<< /Font << /F1 3 0 R >> /XObject << /Fm 5 0 R >> >>"
    objects[5] = ("<< /Type /XObject /Subtype /Form /BBox [0 0 612 100] /Resources << /Font << /F1 3 0 R >> >> "
                  "/Length %d >>\nstream\n%s\nendstream" % (len(form), form))
    out = bytearray(b"%PDF-1.7\n")
    offsets = {}
    for n in sorted(objects):
        offsets[n] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (n, objects[n].encode("latin-1"))
    xref = len(out)
    top = max(objects) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % top
    for n in range(1, top):
        out += b"%010d 00000 n \n" % offsets[n] if n in offsets else b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (top, xref)
    path = os.path.join(work, "autotext.pdf")
    open(path, "wb").write(out)
    return path


def without_text(stream):
    """The operators and operands, with strings and the numbers of TJ arrays (what the updater may
    change) left out, numbers by value and dictionary entries in key order."""
    tokens = []
    in_array = False
    dictionary = None
    for token in TOKEN.findall(stream):
        if re.fullmatch(rb"[-+]?(\d+\.?\d*|\.\d+)", token):
            if in_array:
                continue
            token = b"%g" % float(token)
        elif token.startswith(b"(") or (token.startswith(b"<") and token != b"<<"):
            token = b"S"
        if token == b"<<":
            dictionary = []
            continue
        if token == b">>" and dictionary is not None:
            pairs = sorted(zip(dictionary[0::2], dictionary[1::2]))
            tokens += [b"<<"] + [t for pair in pairs for t in pair] + [b">>"]
            dictionary = None
            continue
        if dictionary is not None:
            dictionary.append(token)
            continue
        if token == b"[":
            in_array = True
        elif token == b"]":
            in_array = False
        tokens.append(token)
    return tokens


def check_autotext(orvane, work, failures):
    source = make_autotext(work)
    output = os.path.join(work, "autotext-out.pdf")
    lines = run([orvane, "rewrite", source, output, "autotext"]).stdout.decode()
    if lines.count('"changed": true') != 7:
        failures.append("autotext: not every page changed: " + lines)
    for problem in (qpdf_check(output), check_content(output, work)):
        if problem:
            failures.append("autotext: " + problem)
    text = run(["pdftotext", "-f", "3", "-l", "3", output, "-"]).stdout.decode()
    if "Page 3 of 7" not in text:
        failures.append("autotext: page 3 reads " + repr(text))
    text = run(["mutool", "draw", "-q", "-F", "txt", output, "6"]).stdout.decode()
    if "Page 6 of 7" not in text:
        failures.append("autotext: page 6 (extra Q first) reads " + repr(text))
    boxes = pdftotext_words_page(output, 5)
    centred = [b for t, b in boxes if t == "5" and abs(b[3] - (792 - 200)) < 4]
    right = [b for t, b in boxes if t == "5" and abs(b[3] - (792 - 300)) < 4]
    if not centred or abs((centred[0][0] + centred[0][2]) / 2 - 300) > 0.5:
        failures.append("autotext: the centred text is not centred on x 300: %s" % centred)
    if not right or abs(right[0][2] - 300) > 0.5:
        failures.append("autotext: the right-aligned text does not end at x 300: %s" % right)
    before_list = [without_text(s) for _, s in content_streams(source, work)]
    after_list = [without_text(s) for _, s in content_streams(output, work)]
    if len(before_list) != 8 or sorted(before_list) != sorted(after_list):
        failures.append("autotext: operators other than the text changed (%d streams)" % len(before_list))


def pdftotext_words_page(pdf, page):
    out = run(["pdftotext", "-bbox", "-f", str(page), "-l", str(page), pdf, "-"]).stdout.decode()
    words = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>', out):
        words.append((html.unescape(m.group(5)), tuple(float(m.group(i)) for i in range(1, 5))))
    return words


def main():
    # The recogniser (ours and the peer's) on one thread: its busy workers slow a shared machine.
    os.environ.setdefault("OMP_THREAD_LIMIT", "1")
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    orvane, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    failures = []
    check_ocr(orvane, work, failures)
    check_autotext(orvane, work, failures)
    for failure in failures:
        print("FAIL " + failure)
    if failures:
        return 1
    print("rewriting agrees with the peers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
