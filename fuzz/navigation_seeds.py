#!/usr/bin/env python3
"""Seeds of the navigation fuzzer: the page-label, named-destination, outline and action files of
the tests, a file of article rings, transitions and viewer options, and one of media, form,
script and state actions.

  navigation_seeds.py OUTDIR
"""
import os
import sys
import zlib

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


def raw_pdf(objects):
    """A file of the given object bodies (numbered from 1, the first the catalog) with its xref."""
    out = b"%PDF-1.7\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body.encode("latin-1"))
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


# Two pages with transitions; one thread of three beads whose ring misses its first bead.
with open(os.path.join(out, "articles_transitions.pdf"), "wb") as f:
    f.write(raw_pdf([
        "<< /Type /Catalog /Pages 2 0 R /Threads [5 0 R] /PageMode /UseOutlines"
        " /ViewerPreferences << /HideToolbar true >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /B [6 0 R 7 0 R]"
        " /Trans << /S /Fly /Di -45 /M /O /D 0.5 >> /Dur 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /B [8 0 R]"
        " /Trans << /S /Wipe /Di 1e30 >> >>",
        "<< /Type /Thread /F 6 0 R /I << /Title (T) >> >>",
        "<< /Type /Bead /T 5 0 R /P 3 0 R /N 7 0 R /V 8 0 R /R [0 0 10 10] >>",
        "<< /Type /Bead /P 3 0 R /N 8 0 R /V 6 0 R /R [0 0 10 10] >>",
        "<< /Type /Bead /P 4 0 R /N 7 0 R /V 7 0 R /R [0 0 10 10] >>",
    ]))

# A page whose open actions chain the media, form, script and state kinds over a layer, a movie
# and a square annotation, a compressed script and a state array with a name of no state.
with open(os.path.join(out, "media_form_actions.pdf"), "wb") as f:
    script = zlib.compress(b"app.alert(1)")
    f.write(raw_pdf([
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [4 0 R] /D << /Order [4 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R 6 0 R] /AA << /O 7 0 R >> >>",
        "<< /Type /OCG /Name (A) >>",
        "<< /Type /Annot /Subtype /Movie /Rect [0 0 10 10] /Movie << /F (m.mov) >> >>",
        "<< /Type /Annot /Subtype /Square /Rect [20 0 30 10] >>",
        "<< /S /SetOCGState /State [/ON 4 0 R /Blink 4 0 R /OFF] /Next 8 0 R >>",
        "<< /S /Hide /T [(name) 6 0 R 5 0 R] /H false /Next 9 0 R >>",
        "<< /S /JavaScript /JS 10 0 R /Next 11 0 R >>",
        "<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(script) + script.decode("latin-1") + "\nendstream",
        "<< /S /SubmitForm /Flags 4660 /F << /FS /URL /F (http://x) >> /Next 12 0 R >>",
        "<< /S /Movie /Annotation 5 0 R /Operation /Pause /Next 13 0 R >>",
        "<< /S /Rendition /OP 4 /JS (x) /Next 14 0 R >>",
        "<< /S /ResetForm /Flags 1 /Next 15 0 R >>",
        "<< /S /Sound /Volume 7 /Next 16 0 R >>",
        "<< /S /Trans /Trans << /S /Dissolve >> >>",
    ]))
