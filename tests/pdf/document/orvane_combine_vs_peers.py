#!/usr/bin/env python3
"""`orvane pages` and `orvane combine` on the two tagged fixtures, read back by the peers.

  orvane_combine_vs_peers.py ORVANE

Pages: an insert from B, a move and a delete, saved: pdftotext finds each page's text where it
belongs, qpdf --check is clean, mutool walks the outline whose first target went, the deleted
widget is gone from the fields, the labels are qpdf's, and B's pages copied in share one font.
Combine B after A with every part: qpdf --check without warnings, renders equal to the inputs'
pages, B's font once, the size within A + B + 5 %, both outlines with B's shifted by three, both
sets of destinations, B's link to "page.1" on page 4, the field renamed, both scripts (none of
B's without the script flag), a partial combine of B's page 2 only, equal output of two runs
apart from dates and the file identifier, and renders equal to qpdf's and mutool's merges.
Structure: pdfinfo reads A's tagged text then B's, page keys shifted past A's parent tree, one
parent-tree slot per marked-content identifier, links that keep their object references, and
a partial combine that keeps only its page's part of the tree.
"""
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import combine_fixtures  # noqa: E402
import qpdf_labels  # noqa: E402

ORVANE = sys.argv[1]
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def run(*args, ok=True):
    result = subprocess.run(args, capture_output=True, text=True)
    if ok and result.returncode != 0:
        raise SystemExit("%s failed (%d): %s" % (args[0], result.returncode, result.stderr))
    return result


def page_text(path, k):
    return run("pdftotext", "-f", str(k), "-l", str(k), path, "-").stdout.strip()


def qpdf_clean(path):
    result = run("qpdf", "--check", path, ok=False)
    return result.returncode == 0 and "WARNING" not in result.stdout + result.stderr


def renders(path, folder, stem, *options):
    run("pdftoppm", "-r", "72", *options, path, os.path.join(folder, stem))
    files = sorted(glob.glob(os.path.join(folder, stem + "-*.ppm")))
    return [open(f, "rb").read() for f in files]


def qpdf_json(path, key):
    return json.loads(run("qpdf", "--json=2", "--json-key=" + key, path).stdout)


def outline_items(path):
    items = []

    def walk(nodes):
        for node in nodes:
            items.append((node["title"], node.get("destpageposfrom1")))
            walk(node.get("kids", []))

    walk(qpdf_json(path, "outlines")["outlines"])
    return items


def field_names(path):
    return [f["fullname"] for f in qpdf_json(path, "acroform")["acroform"]["fields"]]


def without_dates(path, folder):
    out = os.path.join(folder, os.path.basename(path) + ".qdf")
    run("qpdf", "--qdf", "--object-streams=disable", "--static-id", path, out)
    data = open(out, "rb").read()
    data = re.sub(rb"/ID \[<[0-9a-f]*><[0-9a-f]*>\]", b"", data)
    return re.sub(rb"/(CreationDate|ModDate) \([^)]*\)", b"", data)


def pages_checks(folder, a, b):
    out = os.path.join(folder, "pages.pdf")
    # A1 B4 B5 B6 A2 A3 -> move A1 before A2 -> B4 B5 B6 A1 A2 A3 -> delete B4 and then A1.
    run(ORVANE, "pages", a, "--insert-from", b, "2", "--move", "1", "5", "--delete", "1", "-o", out)
    first = os.path.join(folder, "pages-delete.pdf")
    run(ORVANE, "pages", out, "--delete", "3", "-o", first)
    expected = ["Page 5", "Page 6", "Page 2", "Page 3"]
    check([page_text(first, k) for k in range(1, 5)] == expected, "pages: texts after insert, move, delete")
    check(qpdf_clean(first), "pages: qpdf --check clean")
    result = run("mutool", "show", first, "outline", ok=False)
    check(result.returncode == 0, "pages: mutool walks the outline after its target went")
    names = field_names(first)
    check("name" not in names, "pages: the deleted page's widget left the fields (%s)" % names)
    ours = run(ORVANE, "labels", first).stdout.splitlines()
    ours = [json.loads(line)["label"] for line in ours]
    check(ours == qpdf_labels.labels(first), "pages: labels agree with qpdf (%s)" % ours)
    fonts = run("pdffonts", out).stdout.splitlines()[2:]
    check(len(fonts) == 2, "pages: B's pages copied in share one font (%d fonts)" % len(fonts))


def combine_checks(folder, a, b):
    out = os.path.join(folder, "combined.pdf")
    run(ORVANE, "combine", out, a, b, "--flags", "0x7F")
    check(qpdf_clean(out), "combine: qpdf --check without warnings")
    ra, rb, ro = renders(a, folder, "a"), renders(b, folder, "b"), renders(out, folder, "o")
    check(ro == ra + rb, "combine: pages render equal to A's and B's")
    fonts = run("pdffonts", out).stdout.splitlines()[2:]
    check(len(fonts) == 2, "combine: B's shared font once (%d fonts)" % len(fonts))
    size = os.path.getsize(out)
    limit = (os.path.getsize(a) + os.path.getsize(b)) * 1.05
    check(size <= limit, "combine: size %d within A + B + 5 %%" % size)
    items = outline_items(out)
    check([t for t, _ in items] == ["Chapter 1", "Named 2", "Last 3", "Chapter 4", "Named 5", "Last 6"],
          "combine: A's titles then B's (%s)" % items)
    check([p for _, p in items] == [1, 2, 3, 4, 5, 6], "combine: outline pages, B's shifted by 3 (%s)" % items)
    dests = run("pdfinfo", "-dests", out).stdout
    check('"page.1"' in dests and '"page.end"' in dests, "combine: named destinations listed")
    # B's link to its "page.1" (B's second page) leads to page 5; the name itself stays A's.
    objects = qpdf_json(out, "qpdf")["qpdf"][1]
    pages = [p["object"] for p in qpdf_json(out, "pages")["pages"]]

    def value(ref):
        entry = objects.get("obj:" + ref, {})
        return entry.get("value", entry)

    def links(page):
        found = []
        for ref in value(pages[page]).get("/Annots", []):
            annot = value(ref) if isinstance(ref, str) else ref
            if annot.get("/Subtype") == "/Link":
                found.append(annot)
        return found

    check(len(links(0)) == 2 and len(links(3)) == 2, "combine: links copied onto the new pages")
    goto = [l["/A"] for l in links(3) if l.get("/A", {}).get("/S") == "/GoTo"]
    target = goto[0].get("/D") if goto else None
    check(isinstance(target, list) and target[0] == pages[4],
          "combine: B's link to page.1 lands on B's page (%s)" % target)
    names = field_names(out)
    check(len(names) == 2 and names[0] == "name" and names[1].startswith("name") and names[1] != "name",
          "combine: field renamed (%s)" % names)
    js = run("pdfinfo", "-js", out).stdout
    check("init 1" in js and "init 4" in js, "combine: both scripts")
    quiet = os.path.join(folder, "noscripts.pdf")
    run(ORVANE, "combine", quiet, a, b, "--flags", "0x3F")
    js = run("pdfinfo", "-js", quiet).stdout
    check("init" not in js, "combine: no script copied with 0x3F (%s)" % js)

    part = os.path.join(folder, "part.pdf")
    run(ORVANE, "combine", part, b, "--pages", b + ":2-2", "--flags", "0x7F")
    check(run("pdfinfo", part).stdout.count("Pages:") == 1 and "Pages:           1" in run("pdfinfo", part).stdout,
          "combine: partial combine has one page")
    check(page_text(part, 1) == "Page 5" and qpdf_clean(part), "combine: partial combine holds B's page 2")
    part_items = outline_items(part)
    check(part_items == [("Named 5", 1)], "combine: outline items of pages not combined go (%s)" % part_items)

    again = os.path.join(folder, "again.pdf")
    run(ORVANE, "combine", again, a, b, "--flags", "0x7F")
    check(without_dates(out, folder) == without_dates(again, folder), "combine: two runs give equal bytes")

    peer = os.path.join(folder, "qpdf-merge.pdf")
    run("qpdf", "--empty", "--pages", a, b, "--", peer)
    check(renders(peer, folder, "q") == ro, "combine: renders equal to qpdf's merge")
    merged = os.path.join(folder, "mutool-merge.pdf")
    run("mutool", "merge", "-o", merged, a, b)
    # mutool's merge leaves the form behind: the pages are compared without annotations.
    check(renders(merged, folder, "m", "-hide-annotations") == renders(out, folder, "h", "-hide-annotations"),
          "combine: renders equal to mutool's merge")


def structure_checks(folder, a, b):
    out = os.path.join(folder, "structure.pdf")
    run(ORVANE, "combine", out, a, b, "--flags", "0x7F")
    text = [line.strip() for line in run("pdfinfo", "-struct-text", out).stdout.splitlines()
            if line.strip().startswith('"')]
    check(text == ['"Page %d"' % k for k in range(1, 7)], "structure: A's text then B's (%s)" % text)
    objects = qpdf_json(out, "qpdf")["qpdf"][1]

    def value(ref):
        entry = objects.get("obj:" + ref, {}) if isinstance(ref, str) else {"value": ref}
        return entry.get("value", entry)

    pages = [value(p["object"]) for p in qpdf_json(out, "pages")["pages"]]
    keys = [p.get("/StructParents") for p in pages]
    check(keys == [0, 1, 2, 5, 6, 7], "structure: pages keep their keys, B's shifted (%s)" % keys)
    root = value(value(objects["trailer"]["value"]["/Root"])["/StructTreeRoot"])
    nums = value(root["/ParentTree"]).get("/Nums", [])
    slots = {nums[i]: value(nums[i + 1]) for i in range(0, len(nums), 2)}
    check(all(len(slots[k]) == 1 for k in keys), "structure: one slot per marked-content identifier")
    check(root.get("/ParentTreeNextKey") == max(slots) + 1, "structure: next key follows the last")
    # Every link with a key is an object reference of the element the key names.
    held = 0
    for page in pages:
        for ref in page.get("/Annots", []):
            annot = value(ref)
            if annot.get("/Subtype") != "/Link" or "/StructParent" not in annot:
                continue
            element = value(slots.get(annot["/StructParent"], {}))
            kids = value(element.get("/K", []))
            kids = kids if isinstance(kids, list) else [kids]
            held += any(isinstance(value(k), dict) and value(k).get("/Obj") == ref for k in kids)
    check(held == 2, "structure: both GoTo links keep their object references (%d)" % held)
    part = os.path.join(folder, "structure-part.pdf")
    run(ORVANE, "combine", part, b, "--pages", b + ":2-2", "--flags", "0x7F")
    text = [line.strip() for line in run("pdfinfo", "-struct-text", part).stdout.splitlines()
            if line.strip().startswith('"')]
    check(text == ['"Page 5"'], "structure: a partial combine keeps the combined page's part (%s)" % text)
    check(qpdf_clean(part), "structure: partial combine qpdf --check clean")


def main():
    with tempfile.TemporaryDirectory() as folder:
        combine_fixtures.write(folder)
        a, b = os.path.join(folder, "A.pdf"), os.path.join(folder, "B.pdf")
        pages_checks(folder, a, b)
        combine_checks(folder, a, b)
        structure_checks(folder, a, b)
    if FAILURES:
        print("%d checks failed" % len(FAILURES))
        return 1
    print("pages and combine agree with the peers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
