#!/usr/bin/env python3
"""Documents with document parts for the part tests, written into OUT.

parts40.pdf: 40 pages ("Page N" on each) under a three-level part tree: the root part, three
parts below it, and leaves over page ranges (pages from 0): P0 = [0-1, 2-4, 5-9], P1 = [10-19],
P2 = [20-29, 30-39]; every part has "DPM" << /Title (...) >>.
Hostile ones: a part that is its own child and its parent's child (cycle.pdf), two leaves over
the same pages (overlap.pdf), a leaf whose "Start" lies after its "End" (backwards.pdf).
"""
import os
import sys


class Writer:
    def __init__(self):
        self.objects = []

    def reserve(self):
        self.objects.append(None)
        return len(self.objects)

    def set(self, num, body):
        self.objects[num - 1] = body

    def add(self, body):
        num = self.reserve()
        self.set(num, body)
        return num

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


def document(count, tree):
    """tree(w, page_nums, root_ref) returns the DPartRoot object number (or None)."""
    w = Writer()
    catalog = w.reserve()
    pages = w.reserve()
    font = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    page_nums = []
    for i in range(count):
        text = f"BT /F1 36 Tf 72 600 Td (Page {i + 1}) Tj ET\n0 0 1 rg {20 + i * 5} 100 50 50 re f".encode()
        content = w.add(f"<< /Length {len(text)} >>\nstream\n".encode() + text + b"\nendstream")
        page_nums.append(w.add(f"<< /Type /Page /Parent {pages} 0 R /MediaBox [0 0 400 700] "
                               f"/Resources << /Font << /F1 {font} 0 R >> >> /Contents {content} 0 R >>"))
    w.set(pages, f"<< /Type /Pages /Kids [{' '.join(f'{n} 0 R' for n in page_nums)}] /Count {count} >>")
    root = tree(w, page_nums)
    extra = f" /DPartRoot {root} 0 R" if root else ""
    w.set(catalog, f"<< /Type /Catalog /Pages {pages} 0 R{extra} >>")
    return w, catalog


def build_tree(w, page_nums, shape, page_dpart):
    """shape: list of children, each a list of (first, last) leaves. Returns the DPartRoot number."""
    root_dict = w.reserve()
    root_part = w.reserve()
    child_nums = []
    for ci, leaves in enumerate(shape):
        part = w.reserve()
        leaf_nums = []
        for li, (first, last) in enumerate(leaves):
            leaf = w.add(f"<< /Type /DPart /Parent {part} 0 R /Start {page_nums[first]} 0 R /End {page_nums[last]} 0 R "
                         f"/DPM << /Title (Leaf {ci}.{li}) >> >>")
            leaf_nums.append(leaf)
            for p in range(min(first, last), max(first, last) + 1):
                page_dpart[p] = leaf
        w.set(part, f"<< /Type /DPart /Parent {root_part} 0 R /DParts [[{' '.join(f'{n} 0 R' for n in leaf_nums)}]] "
                    f"/DPM << /Title (Part {ci}) >> >>")
        child_nums.append(part)
    w.set(root_part, f"<< /Type /DPart /Parent {root_dict} 0 R /DParts [[{' '.join(f'{n} 0 R' for n in child_nums)}]] "
                     f"/DPM << /Title (Root) >> >>")
    w.root_part = root_part
    w.parts = child_nums
    w.set(root_dict, f"<< /Type /DPartRoot /DPartRootNode {root_part} 0 R /NodeNameList [/Book /Chapter /Section] "
                     f"/RecordLevel 2 >>")
    return root_dict


def with_dpart(w, page_nums, page_dpart):
    for p, leaf in page_dpart.items():
        body = w.objects[page_nums[p] - 1]
        w.set(page_nums[p], body[:-2] + f" /DPart {leaf} 0 R >>")


def write(path, count, shape, patch=None):
    page_dpart = {}

    def tree(w, page_nums):
        root = build_tree(w, page_nums, shape, page_dpart)
        with_dpart(w, page_nums, page_dpart)
        if patch:
            patch(w)
        return root

    w, catalog = document(count, tree)
    with open(path, "wb") as f:
        f.write(w.bytes(catalog))


out = os.path.abspath(sys.argv[1])
os.makedirs(out, exist_ok=True)
write(os.path.join(out, "parts40.pdf"), 40, [[(0, 1), (2, 4), (5, 9)], [(10, 19)], [(20, 29), (30, 39)]])


def cycle(w):
    # The first part below the root lists itself and the root among its children.
    first = w.parts[0]
    body = w.objects[first - 1]
    w.set(first, body.replace("/DParts [[", f"/DParts [[{first} 0 R {w.root_part} 0 R "))


write(os.path.join(out, "cycle.pdf"), 10, [[(0, 1), (2, 4)], [(5, 9)]], cycle)
write(os.path.join(out, "overlap.pdf"), 10, [[(0, 9), (0, 9)], [(3, 6)]])
write(os.path.join(out, "backwards.pdf"), 10, [[(7, 2)], [(8, 9)]])
print("done")
