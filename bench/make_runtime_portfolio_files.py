#!/usr/bin/env python3
"""The file of runtime_portfolio_bench: OUT/portfolio.pdf, 5,000 files in 500 folders (50 folders
below the root, nine subfolders in each, ten files in every folder but the root)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from portfolio_pdf import add_files, write_pdf  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


objs = [None, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"]
root = len(objs) + 1
objs.append(None)
# Object numbers first, so that siblings can name each other.
top = [root + 1 + i * 10 for i in range(50)]
folders = []  # (number, id, parent, next, first child)
next_id = 1
for t, number in enumerate(top):
    subs = [number + 1 + s for s in range(9)]
    folders.append((number, next_id, root, top[t + 1] if t + 1 < len(top) else None, subs[0]))
    next_id += 1
    for s, sub in enumerate(subs):
        folders.append((sub, next_id, number, subs[s + 1] if s + 1 < len(subs) else None, None))
        next_id += 1
folders.sort()
for number, fid, parent, nxt, child in folders:
    body = b"<< /Type /Folder /ID %d /Name (folder%03d) /Parent %d 0 R" % (fid, fid, parent)
    if nxt:
        body += b" /Next %d 0 R" % nxt
    if child:
        body += b" /Child %d 0 R" % child
    objs.append(body + b" >>")
objs[root - 1] = b"<< /Type /Folder /ID 0 /Free [%d] /Child %d 0 R >>" % (next_id, top[0])
tree = add_files(objs, 5000, lambda f: f % 500 + 1)
objs[0] = (b"<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles %d 0 R >>"
           b" /Collection << /Type /Collection /Folders %d 0 R >> >>" % (tree, root))
write_pdf(os.path.join(out, "portfolio.pdf"), objs, 1)
