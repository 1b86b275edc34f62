#!/usr/bin/env python3
"""`orvane outline` against `mutool show FILE outline` and `qpdf --json=2 --json-key=outlines`.

  orvane_outline_vs_peers.py ORVANE

The file made here has an outline four levels deep whose items target pages by explicit
destinations, by named destinations of both forms (a name of the catalog's "Dests", a string of
the "Dests" name tree), by GoTo actions and by other actions, some items closed. mutool lists the
titles in our order and depth, "+" for a closed item with children, "-" for an open one; qpdf
gives each item the target page we give it. Hostile outlines (loops, an item that is its own
child, counts of +-2^31, a chain of 10,000 items) end within seconds with a listing or an
engine error. Titles and layer names holding NUL keep it (printed as \\u0000), in PDFDocEncoding
and in UTF-16.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvane_dests_vs_pdfinfo import make_pdf  # noqa: E402

PAGES = [b"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>"] + \
    [b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>"] * 4
CATALOG = (b"<< /Type /Catalog /Pages 2 0 R /Outlines 7 0 R /Dests << /old [5 0 R /Fit] >>"
           b" /Names << /Dests << /Names [(new) [6 0 R /FitH 100]] >> >> >>")


def outline_file():
    # (number, title, parent, children, count, target)
    items = {
        8: ("Chapter 1", 7, [9, 10], 2, b"/Dest [3 0 R /XYZ 0 800 0]"),
        9: ("Section 1.1", 8, [11], -1, b"/Dest /old"),
        10: ("Section 1.2", 8, [], 0, b"/Dest (new)"),
        11: ("Sub 1.1.1", 9, [12], 1, b"/A << /S /GoTo /D [4 0 R /Fit] >>"),
        12: ("Deep 1.1.1.1", 11, [], 0, b"/A << /S /GoTo /D (new) >>"),
        13: ("Chapter 2", 7, [14], -1, b"/A << /S /URI /URI (http://example.com/) >>"),
        14: ("Section 2.1", 13, [], 0, b"/Dest [6 0 R /Fit]"),
        15: ("Caf\xe9", 7, [], 0, b"/Dest [4 0 R /FitV 3]"),
    }
    top = [8, 13, 15]
    objects = [CATALOG] + PAGES
    objects.append(b"<< /Type /Outlines /First 8 0 R /Last 15 0 R /Count 5 >>")
    siblings = {7: top}
    for number, (_, _, children, _, _) in items.items():
        siblings[number] = children
    for number in range(8, 16):
        title, parent, children, count, target = items[number]
        chain = siblings[parent]
        at = chain.index(number)
        entry = b"<< /Title (" + title.encode("latin-1") + b") /Parent %d 0 R " % parent + target
        if at > 0:
            entry += b" /Prev %d 0 R" % chain[at - 1]
        if at + 1 < len(chain):
            entry += b" /Next %d 0 R" % chain[at + 1]
        if children:
            entry += b" /First %d 0 R /Last %d 0 R /Count %d" % (children[0], children[-1], count)
        objects.append(entry + b" >>")
    return make_pdf(objects)


def nul_file():
    # Two titles with NUL, one in PDFDocEncoding and one in UTF-16, and a layer name with NUL.
    return make_pdf([
        b"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R"
        b" /OCProperties << /OCGs [7 0 R] /D << /Order [7 0 R] >> >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
        b"<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 2 >>",
        b"<< /Title (A\\000B) /Parent 4 0 R /Next 6 0 R /Dest [3 0 R /Fit] >>",
        b"<< /Title <FEFF03A900000043> /Parent 4 0 R /Prev 5 0 R /Dest [3 0 R /Fit] >>",
        b"<< /Type /OCG /Name (L\\000M) >>",
    ])


def hostile_files():
    base = [CATALOG] + PAGES
    files = {}
    # Next loops back to the first item; the second item's First is the root.
    files["next_cycle"] = make_pdf(base + [
        b"<< /First 8 0 R /Last 9 0 R /Count 2 >>",
        b"<< /Title (a) /Parent 7 0 R /Next 9 0 R /Count 2147483647 >>",
        b"<< /Title (b) /Parent 7 0 R /Next 8 0 R /First 7 0 R /Last 7 0 R /Count -2147483648 >>"])
    # An item whose First and Parent are itself.
    files["own_child"] = make_pdf(base + [
        b"<< /First 8 0 R /Last 8 0 R /Count 1 >>",
        b"<< /Title (self) /Parent 8 0 R /First 8 0 R /Last 8 0 R /Next [8 0 R] /Count 1 >>"])
    # A chain of 10,000 items, and an item nested 300 deep.
    chain = [b"<< /First 8 0 R /Last %d 0 R /Count 10000 >>" % (8 + 9999)]
    for i in range(10000):
        entry = b"<< /Title (i%d) /Parent 7 0 R" % i
        if i:
            entry += b" /Prev %d 0 R" % (7 + i)
        if i < 9999:
            entry += b" /Next %d 0 R" % (9 + i)
        chain.append(entry + b" >>")
    files["long_chain"] = make_pdf(base + chain)
    deep = [b"<< /First 8 0 R /Last 8 0 R /Count 1 >>"]
    for i in range(300):
        deep.append(b"<< /Title (d%d) /Parent %d 0 R /First %d 0 R /Last %d 0 R /Count 1 >>" % (i, 7 + i, 9 + i, 9 + i))
    files["deep"] = make_pdf(base + deep)
    return files


MUTOOL = re.compile(r'^([+\-|])(\t+)"(.*)"\t')


def mutool_items(path):
    out = subprocess.run(["mutool", "show", path, "outline"], capture_output=True, check=True).stdout.decode("utf-8")
    items = []
    for line in out.splitlines():
        m = MUTOOL.match(line)
        if not m:
            raise RuntimeError("mutool line not understood: " + line)
        items.append((len(m.group(2)), m.group(3), m.group(1)))
    return items


def qpdf_pages(path):
    out = subprocess.run(["qpdf", "--json=2", "--json-key=outlines", path], capture_output=True, text=True).stdout
    pages = []

    def walk(items):
        for item in items:
            pages.append(item["destpageposfrom1"])
            walk(item["kids"])
    walk(json.loads(out)["outlines"])
    return pages


def ours(orvane, path):
    out = subprocess.run([orvane, "outline", path], capture_output=True, text=True, check=True).stdout
    return [json.loads(line) for line in out.splitlines()]


def main():
    orvane = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "outline.pdf")
        with open(path, "wb") as f:
            f.write(outline_file())
        mine = ours(orvane, path)
        marks = [(i["depth"], i["title"], "+" if i["count"] < 0 else "-" if i["count"] > 0 else "|") for i in mine]
        if marks != mutool_items(path):
            print("mutool: orvane %s, mutool %s" % (marks, mutool_items(path)))
            failures += 1
        if [i["page"] for i in mine] != qpdf_pages(path):
            print("qpdf: orvane %s, qpdf %s" % ([i["page"] for i in mine], qpdf_pages(path)))
            failures += 1
        if [i["name"] for i in mine if i["name"]] != ["old", "new", "new"]:
            print("named targets: %s" % [i["name"] for i in mine])
            failures += 1
        nul = os.path.join(work, "nul.pdf")
        with open(nul, "wb") as f:
            f.write(nul_file())
        titles = [i["title"] for i in ours(orvane, nul)]
        if titles != ["A\x00B", "\u03a9\x00C"]:
            print("titles with NUL: %r" % titles)
            failures += 1
        layers = subprocess.run([orvane, "layers", nul], capture_output=True, text=True, check=True).stdout
        names = [json.loads(line)["name"] for line in layers.splitlines()]
        if names != ["L\x00M"]:
            print("layer names with NUL: %r" % names)
            failures += 1
        for name, data in hostile_files().items():
            hostile = os.path.join(work, name + ".pdf")
            with open(hostile, "wb") as f:
                f.write(data)
            start = time.monotonic()
            result = subprocess.run([orvane, "outline", hostile], capture_output=True, text=True, timeout=60)
            sanitizer = "runtime error" in result.stderr or "Sanitizer" in result.stderr
            if result.returncode not in (0, 1) or sanitizer or time.monotonic() - start > 20:
                print("%s: exit %d after %.1f s: %s" % (name, result.returncode, time.monotonic() - start,
                                                          result.stderr[-300:]))
                failures += 1
    if failures == 0:
        print("orvane outline agrees with mutool and qpdf")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
