#!/usr/bin/env python3
"""Large navigation files for the navigation benchmarks.

  make_navigation_files.py OUTDIR

labels.pdf   100,000 pages under a balanced page tree, page labels in 50 ranges of every style
outline.pdf  50,000 outline items, 100 top-level items of 499 children each, every one with a page
names.pdf    100,000 named destinations in a name tree of 64-pair leaves under 64-kid nodes
"""
import os
import sys


class Writer:
    def __init__(self):
        self.objects = []

    def reserve(self):
        self.objects.append(None)
        return len(self.objects)

    def set(self, number, body):
        self.objects[number - 1] = body

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def write(self, path, root):
        out = bytearray(b"%PDF-1.7\n")
        offsets = []
        for number, body in enumerate(self.objects, 1):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % number + body.encode("latin-1") + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1)
        for offset in offsets:
            out += b"%010d 00000 n \n" % offset
        out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(self.objects) + 1, root, xref)
        with open(path, "wb") as f:
            f.write(out)


def page_tree(w, count, fanout=100):
    """Pages under a balanced tree; returns (root number, page numbers)."""
    pages = [w.reserve() for _ in range(count)]
    level = pages
    while len(level) > 1 or level is pages:
        parents = []
        for start in range(0, len(level), fanout):
            kids = level[start:start + fanout]
            parents.append((w.reserve(), kids))
        counts = {}
        for number, kids in parents:
            counts[number] = sum(counts_of.get(k, 1) for k in kids)
            counts_of[number] = counts[number]
        for number, kids in parents:
            for kid in kids:
                parent_of[kid] = number
        for number, kids in parents:
            body = "<< /Type /Pages /Kids [%s] /Count %d" % (" ".join("%d 0 R" % k for k in kids), counts[number])
            bodies[number] = body
        level = [number for number, _ in parents]
    root = level[0]
    for number, body in bodies.items():
        if number != root:
            body += " /Parent %d 0 R" % parent_of[number]
        w.set(number, body + " >>")
    for page in pages:
        w.set(page, "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] >>" % parent_of[page])
    return root, pages


counts_of, parent_of, bodies = {}, {}, {}


def reset():
    counts_of.clear()
    parent_of.clear()
    bodies.clear()


def labels_file(path):
    reset()
    w = Writer()
    catalog = w.reserve()
    root, _ = page_tree(w, 100000)
    styles = ["/D", "/R", "/r", "/A", "/a"]
    nums = " ".join("%d << /S %s /P (p%d-) /St %d >>" % (i * 2000, styles[i % 5], i, 1 + i)
                    for i in range(50))
    labels = w.add("<< /Nums [%s] >>" % nums)
    w.set(catalog, "<< /Type /Catalog /Pages %d 0 R /PageLabels %d 0 R >>" % (root, labels))
    w.write(path, catalog)


def outline_file(path):
    reset()
    w = Writer()
    catalog = w.reserve()
    root, pages = page_tree(w, 100)
    outlines = w.reserve()
    tops = [w.reserve() for _ in range(100)]
    for t, top in enumerate(tops):
        children = [w.reserve() for _ in range(499)]
        for c, child in enumerate(children):
            links = ""
            if c > 0:
                links += " /Prev %d 0 R" % children[c - 1]
            if c + 1 < len(children):
                links += " /Next %d 0 R" % children[c + 1]
            w.set(child, "<< /Title (Item %d.%d) /Parent %d 0 R%s /Dest [%d 0 R /XYZ 0 792 0] >>"
                  % (t, c, top, links, pages[(t + c) % 100]))
        links = ""
        if t > 0:
            links += " /Prev %d 0 R" % tops[t - 1]
        if t + 1 < len(tops):
            links += " /Next %d 0 R" % tops[t + 1]
        w.set(top, "<< /Title (Chapter %d) /Parent %d 0 R%s /First %d 0 R /Last %d 0 R /Count -499"
              " /Dest [%d 0 R /Fit] >>" % (t, outlines, links, children[0], children[-1], pages[t]))
    w.set(outlines, "<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count 100 >>" % (tops[0], tops[-1]))
    w.set(catalog, "<< /Type /Catalog /Pages %d 0 R /Outlines %d 0 R >>" % (root, outlines))
    w.write(path, catalog)


def names_file(path):
    reset()
    w = Writer()
    catalog = w.reserve()
    root, pages = page_tree(w, 10)
    keys = ["n%06d" % i for i in range(100000)]
    level = []
    for start in range(0, len(keys), 64):
        chunk = keys[start:start + 64]
        pairs = " ".join("(%s) [%d 0 R /Fit]" % (k, pages[i % 10]) for i, k in enumerate(chunk))
        level.append((w.add("<< /Names [%s] /Limits [(%s) (%s)] >>" % (pairs, chunk[0], chunk[-1])),
                      chunk[0], chunk[-1]))
    while len(level) > 64:
        parents = []
        for start in range(0, len(level), 64):
            kids = level[start:start + 64]
            parents.append((w.add("<< /Kids [%s] /Limits [(%s) (%s)] >>"
                                  % (" ".join("%d 0 R" % k[0] for k in kids), kids[0][1], kids[-1][2])),
                            kids[0][1], kids[-1][2]))
        level = parents
    tree = w.add("<< /Kids [%s] >>" % " ".join("%d 0 R" % k[0] for k in level))
    names = w.add("<< /Dests %d 0 R >>" % tree)
    w.set(catalog, "<< /Type /Catalog /Pages %d 0 R /Names %d 0 R >>" % (root, names))
    w.write(path, catalog)


if __name__ == "__main__":
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    labels_file(os.path.join(out, "labels.pdf"))
    outline_file(os.path.join(out, "outline.pdf"))
    names_file(os.path.join(out, "names.pdf"))
