#!/usr/bin/env python3
"""orvane compose against the peers.

  orvane_compose_vs_peers.py ORVANE

A fragment's pages, for each range text of a table, come in the order in which
`qpdf --empty --pages FILE R -- OUT` assembles the same selection (R in qpdf's spelling),
read back page by page with pdftotext; a composite of a 2-page PDF file, a 3-frame TIFF
(tiffcp) and a fragment lists pages 0 to 6 in order, in the units of the finest part, with the
frames' sizes as tiffinfo reads them, and orvane search finds the text of the pages the
description shows; a link of a fragment page leads to the composite page
that shows its target, and one whose target is not shown leads nowhere. Prints "compose agrees
with qpdf" when every check holds.
"""
import json
import os
import re
import subprocess
import sys
import tempfile


def pdf_file(pages, links=()):
    """A PDF file of `pages` letter pages each showing "page N"; links are (page, target) pairs,
    0-based, the n-th a link annotation at [10 600-60n 50 650-60n] on its page."""
    count = len(pages)
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", None, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    page_ids = [4 + 2 * i for i in range(count)]
    annots = {}
    link_objects = []
    for page, target in links:
        number = 4 + 2 * count + len(link_objects)
        low = 600 - 60 * len(link_objects)
        link_objects.append("<< /Type /Annot /Subtype /Link /Rect [10 %d 50 %d] /Dest [%d 0 R /Fit] >>"
                            % (low, low + 50, page_ids[target]))
        annots.setdefault(page, []).append("%d 0 R" % number)
    for i, label in enumerate(pages):
        text = "BT /F1 24 Tf 72 700 Td (%s) Tj ET" % label
        extra = " /Annots [%s]" % " ".join(annots[i]) if i in annots else ""
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
                       ">> /Contents %d 0 R%s >>" % (page_ids[i] + 1, extra))
        objects.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text))
    objects[1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % p for p in page_ids), count)
    objects += link_objects
    out = b"%PDF-1.7\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (i + 1, body.encode())
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def compose(orvane, folder, *args):
    run = subprocess.run([orvane, "compose", "-o", os.path.join(folder, "spec.json"), *args],
                         capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit("orvane compose %s failed: %s" % (" ".join(args), run.stderr))
    return [json.loads(line) for line in run.stdout.splitlines()]


def main(orvane):
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        numbered = os.path.join(folder, "numbered.pdf")
        with open(numbered, "wb") as f:
            f.write(pdf_file(["page %d" % (i + 1) for i in range(12)], links=[(0, 8), (0, 5)]))
        cases = [("1-3, 7, 10-8", "1-3,7,10-8"), ("-", "1-z"), ("5-", "5-z"), ("-4", "1-4"), ("0-2", "1-2"),
                 ("8-15", "8-z"), ("15-9", "z-9"), ("2, 2", "2,2"), ("1-99999999999", "1-z"),
                 (" 1 ; 3 ", "1,3"), ("13, 4", "4")]
        for ours, theirs in cases:
            out = os.path.join(folder, "qpdf.pdf")
            subprocess.run(["qpdf", "--empty", "--pages", numbered, theirs, "--", out], check=True)
            text = subprocess.run(["pdftotext", out, "-"], check=True, capture_output=True, text=True).stdout
            expected = [int(n) - 1 for n in re.findall(r"page (\d+)", text)]
            got = [line["source_page"] for line in compose(orvane, folder, "%s:%s" % (numbered, ours))]
            if got != expected:
                failures.append("range %r: %s, qpdf %s" % (ours, got, expected))
        # Texts that select nothing make a fragment of no pages.
        for ours in ["13", "0", "1,,2", "1 2", "1-2-3", "1;"]:
            got = compose(orvane, folder, "%s:%s" % (numbered, ours))
            if got:
                failures.append("range %r should show nothing: %s" % (ours, got))

        # A 2-page file, a 3-frame TIFF at 72, 150 and 300 dpi and a fragment of the first file.
        two = os.path.join(folder, "two.pdf")
        with open(two, "wb") as f:
            f.write(pdf_file(["page 1", "page 2"]))
        frames = []
        for i, (size, dpi) in enumerate([("30x20", 72), ("50x40", 150), ("64x48", 300)]):
            frame = os.path.join(folder, "f%d.tif" % i)
            subprocess.run(["convert", "-size", size, "xc:#3366cc", "-units", "PixelsPerInch", "-density",
                            str(dpi), frame], check=True)
            frames.append(frame)
        tiff = os.path.join(folder, "three.tif")
        subprocess.run(["tiffcp", *frames, tiff], check=True)
        info = subprocess.run(["tiffinfo", tiff], check=True, capture_output=True, text=True).stdout
        sizes = [(int(w), int(h)) for w, h in re.findall(r"Image Width: (\d+) Image Length: (\d+)", info)]
        pages = compose(orvane, folder, two, tiff, two + ":2,1")
        scale = 300 / 72
        expected = [(two, 0, 612 * scale, 792 * scale), (two, 1, 612 * scale, 792 * scale)]
        expected += [(tiff, i, w, h) for i, (w, h) in enumerate(sizes)]
        expected += [(two, 1, 612 * scale, 792 * scale), (two, 0, 612 * scale, 792 * scale)]
        got = [(p["file"], p["source_page"], p["width"], p["height"]) for p in pages]
        if [p["page"] for p in pages] != list(range(7)) or len(got) != len(expected) or any(
                g[:2] != e[:2] or abs(g[2] - e[2]) > 0.01 or abs(g[3] - e[3]) > 0.01 for g, e in zip(got, expected)):
            failures.append("composite pages %s, expected %s" % (got, expected))
        if any(p["resolution"] != 300 for p in pages):
            failures.append("composite resolution %s" % [p["resolution"] for p in pages])
        with open(os.path.join(folder, "spec.json")) as f:
            spec = json.load(f)
        if spec != {"parts": [{"file": two}, {"file": tiff}, {"file": two, "ranges": "2,1"}]}:
            failures.append("description %s" % spec)

        # Links: page 1 leads to page 9 (the fragment's fourth page, composite page 2 + 3) and to page 6,
        # which the fragment does not show.
        pages = compose(orvane, folder, "--links", two, numbered + ":1-3, 9")
        targets = [link["target"] for link in pages[2]["links"]]
        if targets != [{"page": 5, "document": "composite"}, None]:
            failures.append("links of the fragment's first page: %s" % pages[2]["links"])

        # orvane search opens the description as the same composite: the second page shows page 9, the
        # image pages have no text.
        spec = os.path.join(folder, "spec.json")
        compose(orvane, folder, tiff, numbered + ":12, 9")
        found = subprocess.run([orvane, "search", spec, "page 9"], capture_output=True, text=True)
        hits = [json.loads(line)["page"] for line in found.stdout.splitlines()]
        if found.returncode != 0 or hits != [5]:
            failures.append("search of the description: %s %s" % (hits, found.stderr))
        if subprocess.run([orvane, "search", spec, "page 3"], capture_output=True).returncode != 1:
            failures.append("a search of a page the fragment does not show matched")

        usage = subprocess.run([orvane, "compose", two], capture_output=True)
        missing = subprocess.run([orvane, "compose", "-o", os.path.join(folder, "x.json"),
                                  os.path.join(folder, "none.pdf")], capture_output=True)
        if usage.returncode != 2 or missing.returncode != 1:
            failures.append("exit codes %d and %d" % (usage.returncode, missing.returncode))
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print("compose agrees with qpdf")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
