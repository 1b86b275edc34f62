#!/usr/bin/env python3
"""Seeds of the navigation fuzzer: the page-label, named-destination, outline and action files of the tests.

  navigation_seeds.py OUTDIR
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "pdf", "document"))
import orvane_actions_vs_peers as actions  # noqa: E402
import orvane_dests_vs_pdfinfo as dests  # noqa: E402
import orvane_labels_vs_qpdf as labels  # noqa: E402
import orvane_outline_vs_peers as outline  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
for name, (pages, nums) in labels.FIXTURES.items():
    with open(os.path.join(out, "labels_" + name + ".pdf"), "wb") as f:
        f.write(labels.make_pdf(pages, nums))
with open(os.path.join(out, "dests_dictionary.pdf"), "wb") as f:
    f.write(dests.dictionary_file())
with open(os.path.join(out, "dests_tree.pdf"), "wb") as f:
    f.write(dests.tree_file())
with open(os.path.join(out, "outline.pdf"), "wb") as f:
    f.write(outline.outline_file())
for name, data in outline.hostile_files().items():
    if len(data) < 64 * 1024:
        with open(os.path.join(out, "outline_" + name + ".pdf"), "wb") as f:
            f.write(data)
with open(os.path.join(out, "actions.pdf"), "wb") as f:
    f.write(actions.actions_file())
for name, data in actions.hostile_files().items():
    if len(data) < 64 * 1024:
        with open(os.path.join(out, "actions_" + name + ".pdf"), "wb") as f:
            f.write(data)
