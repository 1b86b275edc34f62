#!/usr/bin/env python3
"""Files for docparts_bench: OUT/portfolio.pdf (10,000 files in 200 folders), OUT/parts.pdf
(2,000 pages, a part over the first 1,000) and OUT/sources/ (about 200 MB of files for the ZIP
archive: text, mixed and random bytes)."""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from portfolio_pdf import add_files, write_pdf  # noqa: E402

out = sys.argv[1]
os.makedirs(os.path.join(out, "sources"), exist_ok=True)


# Portfolio: 200 folders below the root, 50 files in each.
objs = [None, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"]
root = len(objs) + 1
objs.append(None)
folder_nums = list(range(root + 1, root + 201))
for i, num in enumerate(folder_nums):
    nxt = b" /Next %d 0 R" % folder_nums[i + 1] if i + 1 < len(folder_nums) else b""
    objs.append(b"<< /ID %d /Name (folder%03d) /Parent %d 0 R%s >>" % (i + 1, i, root, nxt))
objs[root - 1] = b"<< /ID 0 /Free [201 2147483646] /Child %d 0 R >>" % folder_nums[0]
tree = add_files(objs, 10000, lambda f: f % 200 + 1)
objs[0] = b"<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles %d 0 R >> /Collection << /Folders %d 0 R >> >>" % (
    tree, root)
write_pdf(os.path.join(out, "portfolio.pdf"), objs, 1)

# 2,000 pages, the first 1,000 in one part.
objs = [None, None]
font = 3
objs.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
pages = []
root_dict = 4 + 4000
for i in range(2000):
    text = b"BT /F1 24 Tf 72 700 Td (Page %d of the long document) Tj ET" % (i + 1)
    objs.append(b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream")
    dpart = b" /DPart %d 0 R" % (root_dict + 2) if i < 1000 else b""
    objs.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                b"/Contents %d 0 R%s >>" % (len(objs), dpart))
    pages.append(len(objs))
objs[1] = b"<< /Type /Pages /Kids [%s] /Count 2000 >>" % b" ".join(b"%d 0 R" % p for p in pages)
assert len(objs) + 1 == root_dict
objs.append(b"<< /Type /DPartRoot /DPartRootNode %d 0 R >>" % (root_dict + 1))
objs.append(b"<< /Type /DPart /Parent %d 0 R /DParts [[%d 0 R]] >>" % (root_dict, root_dict + 2))
objs.append(b"<< /Type /DPart /Parent %d 0 R /Start %d 0 R /End %d 0 R >>" % (root_dict + 1, pages[0], pages[999]))
objs[0] = b"<< /Type /Catalog /Pages 2 0 R /DPartRoot %d 0 R >>" % root_dict
write_pdf(os.path.join(out, "parts.pdf"), objs, 1)

# About 200 MB of sources: 400 files of 500 KB, text, half random and random.
random.seed(5)
words = [b"archive", b"entry", b"deflate", b"portfolio", b"navigator", b"folder", b"page", b"part"]
for i in range(400):
    kind = i % 3
    if kind == 0:
        data = b" ".join(random.choice(words) for _ in range(70000))[:500000]
    elif kind == 1:
        data = bytes(random.getrandbits(8) if k % 2 else 97 + k % 26 for k in range(500000))
    else:
        data = random.randbytes(500000)
    open(os.path.join(out, "sources", "f%03d.bin" % i), "wb").write(data)
print("done")
