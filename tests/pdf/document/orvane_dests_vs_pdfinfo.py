#!/usr/bin/env python3
"""`orvane dests` against `pdfinfo -dests`, on files made here: a catalog "Dests" dictionary with
every fit kind, and a "Dests" name tree of 200 names whose Kids are two deep.

  orvane_dests_vs_pdfinfo.py ORVANE

pdfinfo lists the names whose target is a page of the document, with the page and the view;
orvane must list the same names with the same page, fit and numbers (pdfinfo rounds positions
to whole numbers and zooms to two decimals).
"""
import json
import os
import re
import subprocess
import sys
import tempfile


def make_pdf(objects):
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def write_pdf(objects, path):
    with open(path, "wb") as f:
        f.write(make_pdf(objects))


PAGES = [b"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"] + \
    [b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>"] * 3


def dictionary_file():
    dests = (b"<< /a [3 0 R /XYZ 10 700 2] /b [4 0 R /XYZ null null null] /c [5 0 R /Fit] /d [3 0 R /FitH 500]"
             b" /e [4 0 R /FitV 30] /f [5 0 R /FitR 1 2 3 4] /g [3 0 R /FitB] /h [4 0 R /FitBH 7]"
             b" /i [5 0 R /FitBV 8.25] /j << /D [3 0 R /FitH null] >> /k [3 /Fit] /l 12 >>")
    return make_pdf([b"<< /Type /Catalog /Pages 2 0 R /Dests 6 0 R >>"] + PAGES + [dests])


def tree_file():
    # Root -> 4 middle nodes -> 5 leaves each -> 10 names each.
    names = ["n%03d" % i for i in range(200)]
    objects = [b"<< /Type /Catalog /Pages 2 0 R /Names << /Dests 6 0 R >> >>"] + PAGES
    first = len(objects) + 1  # the root's number
    middles, leaves = [], []
    for m in range(4):
        kids = []
        for l in range(5):
            chunk = names[(m * 5 + l) * 10:(m * 5 + l + 1) * 10]
            pairs = b" ".join(
                b"(%s) %s" % (n.encode(), (b"[%d 0 R /XYZ %d %d %s]" % (3 + i % 3, i, 800 - i, b"1.5" if i % 2 else b"null"))
                              if i % 4 else (b"<< /D [%d 0 R /FitH %d] >>" % (3 + i % 3, i)))
                for n, i in ((n, int(n[1:])) for n in chunk))
            leaves.append(b"<< /Names [%s] /Limits [(%s) (%s)] >>" % (pairs, chunk[0].encode(), chunk[-1].encode()))
            kids.append(first + 1 + 4 + len(leaves) - 1)
        middles.append((kids, names[m * 50], names[m * 50 + 49]))
    root = b"<< /Kids [%s] >>" % b" ".join(b"%d 0 R" % (first + 1 + m) for m in range(4))
    mids = [b"<< /Kids [%s] /Limits [(%s) (%s)] >>" % (b" ".join(b"%d 0 R" % k for k in kids), lo.encode(), hi.encode())
            for kids, lo, hi in middles]
    return make_pdf(objects + [root] + mids + leaves)


LINE = re.compile(r'^\s*(\d+) \[ (\w+)\s*(.*?)\s*\] "(.*)"$')


def theirs(path):
    out = subprocess.run(["pdfinfo", "-dests", path], capture_output=True, text=True, check=True).stdout
    result = {}
    for line in out.splitlines()[1:]:
        m = LINE.match(line)
        if not m:
            raise RuntimeError("pdfinfo line not understood: " + line)
        params = [None if v == "null" else float(v) for v in m.group(3).split()]
        result[m.group(4)] = (int(m.group(1)), m.group(2), params)
    return result


def ours(orvane, path):
    out = subprocess.run([orvane, "dests", path], capture_output=True, text=True, check=True).stdout
    return {d["name"]: (d["page"], d["fit"], d["params"]) for d in map(json.loads, out.splitlines()) if d["page"]}


def same(a, b):
    if a[0] != b[0] or a[1] != b[1] or len(a[2]) != len(b[2]):
        return False
    return all((x is None) == (y is None) and (x is None or abs(x - y) <= 0.5) for x, y in zip(a[2], b[2]))


def main():
    orvane = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for name, data in (("dictionary", dictionary_file()), ("tree", tree_file())):
            path = os.path.join(work, name + ".pdf")
            with open(path, "wb") as f:
                f.write(data)
            mine, peer = ours(orvane, path), theirs(path)
            if not peer:
                print("%s: pdfinfo lists no destinations" % name)
                failures += 1
            if set(mine) != set(peer) or not all(same(mine[k], peer[k]) for k in peer):
                for key in sorted(set(mine) | set(peer)):
                    if key not in mine or key not in peer or not same(mine[key], peer[key]):
                        print("%s %s: orvane %s, pdfinfo %s" % (name, key, mine.get(key), peer.get(key)))
                failures += 1
    if failures == 0:
        print("orvane dests agrees with pdfinfo")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
