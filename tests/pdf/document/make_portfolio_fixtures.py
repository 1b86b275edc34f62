#!/usr/bin/env python3
"""Portfolios for the portfolio tests, written into OUT.

portfolio.pdf: one page; a "Collection" with the tiles view, a colour scheme, an initial file and
folders three deep below the root (root 0 > A 1 > A1 3 > A1x 5, root > B 2 > B1 4); 14 files
written here with collection items (a text, a number and a date field each) and 6 more added by
qpdf --add-attachment into the deepest folder: 20 files in all.
Hostile ones: folder chains that loop through "Child", "Next" and "Parent", duplicate IDs, and a
"Free" counter at its end.
"""
import os
import subprocess
import sys
import zlib


class Writer:
    def __init__(self):
        self.objects = []

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def reserve(self):
        return self.add(None)

    def set(self, num, body):
        self.objects[num - 1] = body

    def bytes(self, root):
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for i, body in enumerate(self.objects):
            offsets.append(len(out))
            data = body if isinstance(body, bytes) else body.encode("latin-1")
            out += f"{i + 1} 0 obj\n".encode() + data + b"\nendobj\n"
        xref = len(out)
        out += f"xref\n0 {len(self.objects) + 1}\n0000000000 65535 f \n".encode()
        for off in offsets:
            out += f"{off:010d} 00000 n \n".encode()
        out += f"trailer\n<< /Size {len(self.objects) + 1} /Root {root} 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
        return bytes(out)


def pdf_string(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def portfolio(path, folders_spec, files, collection_extra="", free="[20 2147483646]", patch=None):
    """folders_spec: list of (name, id, parent index or None for the root's children)."""
    w = Writer()
    catalog = w.reserve()
    pages = w.reserve()
    content = w.add("<< /Length 0 >>\nstream\n\nendstream")
    page = w.add(f"<< /Type /Page /Parent {pages} 0 R /MediaBox [0 0 200 200] /Contents {content} 0 R >>")
    w.set(pages, f"<< /Type /Pages /Kids [{page} 0 R] /Count 1 >>")
    root = w.reserve()
    nums = [w.reserve() for _ in folders_spec]
    children = {None: []}
    for i, (name, fid, parent) in enumerate(folders_spec):
        children.setdefault(parent, []).append(i)
    for i, (name, fid, parent) in enumerate(folders_spec):
        kids = children.get(i, [])
        sibs = children[parent]
        nxt = sibs[sibs.index(i) + 1] if sibs.index(i) + 1 < len(sibs) else None
        body = f"<< /ID {fid} /Name {pdf_string(name)} /Parent {(root if parent is None else nums[parent])} 0 R"
        if kids:
            body += f" /Child {nums[kids[0]]} 0 R"
        if nxt is not None:
            body += f" /Next {nums[nxt]} 0 R"
        w.set(nums[i], body + " >>")
    first = children[None]
    w.set(root, f"<< /ID 0 /Free {free}" + (f" /Child {nums[first[0]]} 0 R" if first else "") + " >>")
    names = []
    for key, data, fields in files:
        raw = zlib.compress(data)
        stream = w.add(f"<< /Type /EmbeddedFile /Filter /FlateDecode /Length {len(raw)} /Params << /Size {len(data)} >> >>\n"
                       f"stream\n".encode() + raw + b"\nendstream")
        plain = key.split(">", 1)[-1]
        ci = " ".join(f"/{k} {v}" for k, v in fields)
        spec = w.add(f"<< /Type /Filespec /F {pdf_string(plain)} /UF {pdf_string(plain)} /EF << /F {stream} 0 R >>"
                     + (f" /CI << {ci} >>" if ci else "") + " >>")
        names.append((key, spec))
    names.sort()
    tree = " ".join(f"{pdf_string(k)} {n} 0 R" for k, n in names)
    w.set(catalog, f"<< /Type /Catalog /Pages {pages} 0 R /Names << /EmbeddedFiles << /Names [{tree}] >> >> "
                   f"/Collection << /Folders {root} 0 R{collection_extra} >> >>")
    if patch:
        patch(w, root, nums)
    with open(path, "wb") as f:
        f.write(w.bytes(catalog))


out = os.path.abspath(sys.argv[1])
os.makedirs(out, exist_ok=True)
folders = [("A", 1, None), ("B", 2, None), ("A1", 3, 0), ("B1", 4, 1), ("A1x", 5, 2)]
files = []
for i in range(14):
    folder = [0, 1, 2, 3, 4, 5][i % 6]
    fields = [("Company", pdf_string(f"Firma {i}")), ("Amount", str(100 + i)),
              ("Due", pdf_string(f"D:2024{(i % 12) + 1:02d}15120000Z"))]
    files.append((f"<{folder}>file-{i:02d}.txt", f"contents of file {i}\n".encode() * (i + 1), fields))
base = os.path.join(out, "portfolio-base.pdf")
portfolio(base, folders, files,
          " /View /T /D (<1>file-01.txt) /Colors << /Background [0.1 0.2 0.3] /CardBackground [1 1 1] "
          "/CardBorder [0 0 0] /PrimaryText [0 0 0.5] /SecondaryText [0.5 0.5 0.5] >>")
args = ["qpdf", base]
for i in range(6):
    src = os.path.join(out, f"deep-{i}.txt")
    with open(src, "wb") as f:
        f.write(f"deep file {i}\n".encode())
    args += ["--add-attachment", src, f"--key=<5>deep-{i}.txt", f"--filename=deep-{i}.txt", "--"]
subprocess.run(args + [os.path.join(out, "portfolio.pdf")], check=True)


def loops(w, root, nums):
    # A1x lists A as its child, B's next is itself, and A1's parent is A1x.
    a, b, a1, b1, a1x = nums
    w.set(a1x, w.objects[a1x - 1][:-2] + f" /Child {a} 0 R >>")
    w.set(b, w.objects[b - 1].replace(f"/Child {b1} 0 R", f"/Child {b1} 0 R /Next {b} 0 R"))
    w.set(a1, w.objects[a1 - 1].replace(f"/Parent {a} 0 R", f"/Parent {a1x} 0 R"))


portfolio(os.path.join(out, "loops.pdf"), folders, files[:3], patch=loops)
portfolio(os.path.join(out, "duplicate-ids.pdf"), [("A", 1, None), ("B", 1, None), ("C", 1, 0)], files[:2])
portfolio(os.path.join(out, "free-at-end.pdf"), [("A", 1, None)], files[:2], free="[2147483647 0]")
print("done")
