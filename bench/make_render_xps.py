"""Writes the XPS benchmarks' package: 200 letter-size pages of the fixtures' paths and masks.

usage: make_render_xps.py OUT.xps
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "xps"))
import make_xps_fixtures as m  # noqa: E402

n, count = m.XPS, 200
page = ('<FixedPage xmlns="%s" Width="816" Height="1056" xml:lang="en-US">%s</FixedPage>'
        % (n["ns"], m.RENDER_PATHS + m.RENDER_MASKS))
m.write(sys.argv[1], [
    ("[Content_Types].xml", m.CONTENT_TYPES),
    ("_rels/.rels", m.rels([(n["fixedrep"], "/FixedDocSeq.fdseq", False)])),
    ("FixedDocSeq.fdseq", m.sequence(n, ["Documents/1/FixedDoc.fdoc"])),
    ("Documents/1/FixedDoc.fdoc", m.document(n, ["Pages/%d.fpage" % (i + 1) for i in range(count)])),
] + [("Documents/1/Pages/%d.fpage" % (i + 1), page) for i in range(count)])
