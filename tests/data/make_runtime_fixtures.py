#!/usr/bin/env python3
"""Builds the PDF files of the runtime-class tests (tests/winrt/pdf) from Debian tools and the raw
writer of pdf_fixtures.py. Peer output is never stored: the tests ask the peers themselves.

  make_runtime_fixtures.py OUTDIR

Each maker below registers with @fixture(name) and writes OUTDIR/<name>; OUTDIR/manifest.txt
lists one "NAME TRAITS" line per file (key=value traits the tests read). The makers are grouped
by the family of classes whose tests use them.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdf_fixtures  # noqa: E402  (the raw writer: pdf_fixtures.Pdf)

MAKERS = []


def fixture(name):
    """Registers a maker: fn(path) writes the file and returns a dict of traits (or None)."""
    def register(fn):
        MAKERS.append((name, fn))
        return fn
    return register


def run(*args, **kwargs):
    subprocess.run(list(args), check=True, stdout=subprocess.DEVNULL, **kwargs)


def have(tool):
    return shutil.which(tool) is not None


# ---------------------------------------------------------------------------------------------
# Documents: loading, saving, revisions, linearized files, combining, PDF/A

# ---------------------------------------------------------------------------------------------
# Properties, resources, raw properties and optimisers

# ---------------------------------------------------------------------------------------------
# Security: password and certificate encryption

# ---------------------------------------------------------------------------------------------
# Pages, labels and transitions

# ---------------------------------------------------------------------------------------------
# Annotations

# Every subtype on page 1 in the shapes producers write: a note with its popup (the popup names its
# /Parent), a reply (IRT), a widget that is its own field (no /Parent), the kinds without a class
# of their own and a subtype nobody knows. Page 2 has no /Annots; page 3 has one entry that is no
# dictionary, after a square.
ANNOT_SUBTYPES = [
    "Text", "Popup", "Link", "FreeText", "Line", "Square", "Circle", "Polygon", "PolyLine",
    "Highlight", "Underline", "Squiggly", "StrikeOut", "Caret", "Stamp", "Ink", "FileAttachment",
    "Sound", "Movie", "Screen", "Widget", "PrinterMark", "TrapNet", "Watermark", "3D", "Redact",
    "Projection", "RichMedia", "Text", "Zzz",
]
ANNOT_EXTRA = {
    "Text": b"/Popup 11 0 R /T (Anna) /Contents (Caf\351)",
    "Popup": b"/Parent 10 0 R /Open false",
    "Line": b"/L [100 100 200 150]",
    "Polygon": b"/Vertices [100 100 150 200 200 100]",
    "PolyLine": b"/Vertices [100 100 150 200 200 100]",
    "Highlight": b"/QuadPoints [100 120 200 120 100 100 200 100]",
    "Underline": b"/QuadPoints [100 120 200 120 100 100 200 100]",
    "Squiggly": b"/QuadPoints [100 120 200 120 100 100 200 100]",
    "StrikeOut": b"/QuadPoints [100 120 200 120 100 100 200 100]",
    "Ink": b"/InkList [[100 100 120 140 160 110]]",
    "FileAttachment": b"/FS << /Type /Filespec /F (a.txt) >> /Name /Paperclip",
    "Sound": b"/Sound 41 0 R",
    "Movie": b"/Movie << /F (clip.mov) >>",
    "Widget": b"/FT /Tx /T (name) /V (x)",
}


@fixture("annot_kinds.pdf")
def annot_kinds(path):
    pdf = pdf_fixtures.Pdf()
    first = 10
    nums = list(range(first, first + len(ANNOT_SUBTYPES)))
    reply = first + len(ANNOT_SUBTYPES) - 2
    widget = first + ANNOT_SUBTYPES.index("Widget")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [%d 0 R] >> >>" % widget)
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>")
    refs = b" ".join(b"%d 0 R" % n for n in nums)
    page = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R %s >>"
    pdf.add(3, page % (b"/Annots [" + refs + b"]"))
    pdf.add(4, page % b"")
    pdf.add(5, page % b"/Annots [40 0 R 42]")
    pdf.stream(6, b"", b"0 0 1 rg 72 72 100 100 re f\n")
    for i, (num, subtype) in enumerate(zip(nums, ANNOT_SUBTYPES)):
        rect = b"/Rect [%d %d %d %d]" % (20 + i * 15, 400, 32 + i * 15, 420)
        extra = ANNOT_EXTRA.get(subtype, b"")
        if num == reply:
            extra = b"/IRT 10 0 R /T (Bob) /Contents (re)"
        pdf.add(num, b"<< /Type /Annot /Subtype /%s %s /P 3 0 R /F 4 %s >>" % (subtype.encode(), rect, extra))
    pdf.add(40, b"<< /Type /Annot /Subtype /Square /Rect [50 50 90 90] /P 5 0 R >>")
    pdf.stream(41, b"/Type /Sound /R 8000 /C 1 /B 8 /E /Raw", bytes(64))
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"annots": len(nums)}


# ---------------------------------------------------------------------------------------------
# Files, fonts and images


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = []
    for name, fn in MAKERS:
        traits = fn(os.path.join(out, name)) or {}
        lines.append(" ".join([name] + [f"{k}={v}" for k, v in sorted(traits.items())]))
    with open(os.path.join(out, "manifest.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
