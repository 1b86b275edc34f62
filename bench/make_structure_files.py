#!/usr/bin/env python3
"""Files of the structure benchmarks: a tagged file of 2,000 pages (five elements, an object
reference and a parent-tree entry per page) and a file with 5,000 optional content groups and
5,000 membership dictionaries that the page's resources name (policies over two groups, and
visibility expressions nested three deep).

  make_structure_files.py OUTDIR
"""
import os
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "pdf", "document"))
from tagged_fixture import make_pdf, tagged  # noqa: E402

GROUPS = 5000


def layers_file():
    # 1 catalog, 2 pages, 3 page, 4 contents, then the groups, then the membership dictionaries.
    first_group = 5
    first_md = first_group + GROUPS
    groups = [b"<< /Type /OCG /Name (g%d) >>" % i for i in range(GROUPS)]
    policies = [b"/AllOn", b"/AnyOn", b"/AllOff", b"/AnyOff"]
    mds = []
    for i in range(GROUPS):
        a, b, c = (first_group + (i + k) % GROUPS for k in range(3))
        if i % 2:
            mds.append(b"<< /Type /OCMD /VE [/And %d 0 R [/Or %d 0 R [/Not %d 0 R]]] >>" % (a, b, c))
        else:
            mds.append(b"<< /Type /OCMD /OCGs [%d 0 R %d 0 R] /P %s >>" % (a, b, policies[i // 2 % 4]))
    off = b" ".join(b"%d 0 R" % (first_group + i) for i in range(0, GROUPS, 3))
    refs = b" ".join(b"%d 0 R" % (first_group + i) for i in range(GROUPS))
    props = b" ".join(b"/m%d %d 0 R" % (i, first_md + i) for i in range(GROUPS))
    content = zlib.compress(b"".join(b"/OC /m%d BDC 0 0 1 1 re f EMC\n" % i for i in range(GROUPS)))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [%s] /D << /OFF [%s] >> >> >>" % (refs, off),
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /Properties << %s >> >> >>"
        % props,
        b"<< /Filter /FlateDecode /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    ] + groups + mds
    return make_pdf(objects)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in (("tagged-2000.pdf", lambda: tagged(2000)), ("layers-5000.pdf", layers_file)):
        path = os.path.join(out, name)
        if not os.path.exists(path):
            with open(path, "wb") as f:
                f.write(make())


if __name__ == "__main__":
    main()
