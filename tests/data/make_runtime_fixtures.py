#!/usr/bin/env python3
"""Builds the PDF files of the runtime-class tests (tests/winrt/pdf) from Debian tools and the raw
writer of pdf_fixtures.py. Peer output is never stored: the tests ask the peers themselves.

  make_runtime_fixtures.py OUTDIR

Each maker below registers with @fixture(name) and writes OUTDIR/<name>; OUTDIR/manifest.txt
lists one "NAME TRAITS" line per file (key=value traits the tests read). The makers are grouped
by the family of classes whose tests use them.
"""
import os
import re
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

def gs_pages(path, label, count):
    """`count` Letter pages by Ghostscript, page i showing "<label> page <i+1>"."""
    ps = path + ".ps"
    with open(ps, "w") as f:
        f.write("%!PS\n/Helvetica findfont 24 scalefont setfont\n")
        for i in range(count):
            f.write("72 700 moveto (%s page %d) show showpage\n" % (label, i + 1))
    run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=" + path, ps)
    os.remove(ps)


def linearization_params(data):
    found = re.search(rb"<<\s*/Linearized.*?>>", data, re.S)
    return found, dict((k.decode(), int(v)) for k, v in re.findall(rb"/([A-Z]\w*)\s+(\d+)", found.group(0)))


def relinearized(data, **values):
    """The file with its linearization parameters changed in place (same length, spaces pad)."""
    found, params = linearization_params(data)
    params.update(values)
    hint = re.search(rb"/H\s*\[[^\]]*\]", found.group(0)).group(0)
    new = b"<</Linearized 1" + b"".join(b"/%s %d" % (k.encode(), params[k]) for k in ("L", "O", "E", "N", "T"))
    new += hint
    pad = len(found.group(0)) - len(new) - 2
    assert pad >= 0, "linearization dictionary grew"
    return data[:found.start()] + new + b" " * pad + b">>" + data[found.end():]


@fixture("doc_alpha.pdf")
def doc_alpha(path):
    gs_pages(path, "Alpha", 3)
    return {"pages": 3}


@fixture("doc_beta.pdf")
def doc_beta(path):
    gs_pages(path, "Beta", 4)
    return {"pages": 4}


@fixture("doc_alpha_linearized.pdf")
def doc_alpha_linearized(path):
    source = path + ".src.pdf"
    gs_pages(source, "Alpha", 3)
    run("qpdf", "--linearize", source, path)
    os.remove(source)
    with open(path, "rb") as f:
        _, params = linearization_params(f.read())
    return {"E": params["E"], "L": params["L"]}


def linearized_variant(path, **values):
    doc_alpha_linearized(path)
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(relinearized(data, **values))


@fixture("doc_linearized_e_beyond.pdf")
def doc_linearized_e_beyond(path):
    # "E" past the end of the file, "L" still beyond it: the first page's part is not all there.
    linearized_variant(path, E=9000000, L=9900000)


@fixture("doc_linearized_l_below_e.pdf")
def doc_linearized_l_below_e(path):
    linearized_variant(path, E=9000000, L=90)


@fixture("doc_revisions.pdf")
def doc_revisions(path):
    """Three revisions by appended updates: one page, then two, then three. The traits give the
    end of each revision, so that the tests can cut the file at each."""
    pdf = pdf_fixtures.Pdf(b"1.4")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>")
    pdf.stream(4, b"", pdf_fixtures.content(b"Revision 0"), flate=False)
    data = pdf.build(b"/Root 1 0 R")
    ends = [len(data)]
    for n in (2, 3):
        page, text = 3 + 2 * (n - 1), 4 + 2 * (n - 1)
        body = pdf_fixtures.content(b"Revision %d" % (n - 1))
        kids = b" ".join(b"%d 0 R" % (3 + 2 * i) for i in range(n))
        data = pdf_fixtures.incremental(data, [{
            2: b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % n,
            page: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R >>" % text,
            text: b"<< /Length %d >>\nstream\n" % len(body) + body + b"\nendstream",
        }])
        ends.append(len(data))
    with open(path, "wb") as f:
        f.write(data)
    return {"revisions": 3, "ends": ",".join(str(e) for e in ends)}


@fixture("doc_size_huge.pdf")
def doc_size_huge(path):
    # A trailer that claims 2^31 objects for a file of five.
    pdf = pdf_fixtures.Pdf(b"1.4")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
    data = pdf.build(b"/Root 1 0 R")
    with open(path, "wb") as f:
        f.write(data.replace(b"/Size 4 ", b"/Size 2147483648 "))


@fixture("doc_portfolio.pdf")
def doc_portfolio(path):
    # A catalog with a collection: no PDF/A level allows one.
    pdf = pdf_fixtures.Pdf(b"1.7")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /Collection << /Type /Collection /View /D >> >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))

# ---------------------------------------------------------------------------------------------
# Properties, resources, raw properties and optimisers

# ---------------------------------------------------------------------------------------------
# Security: password and certificate encryption

# ---------------------------------------------------------------------------------------------
# Pages, labels and transitions

# ---------------------------------------------------------------------------------------------
# Annotations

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
