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

# ---------------------------------------------------------------------------------------------
# Files, fonts and images


def _gs_pdf(path, postscript, *options):
    """A PDF that gs makes from PostScript text."""
    src = path + ".ps"
    with open(src, "w") as f:
        f.write(postscript)
    run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", *options,
        "-o", path, src)
    os.remove(src)


_PAGE_PS = "%!PS\n<< /PageSize [200 100] >> setpagedevice\n"


@fixture("files_attached.pdf")
def files_attached(path):
    """A gs page with two attachments that qpdf added: one with MIME type and dates, one
    compressed binary file whose key is not ASCII."""
    base = path + ".base.pdf"
    _gs_pdf(base, _PAGE_PS + "/Helvetica 12 selectfont 10 50 moveto (attached) show showpage\n")
    notes = path + ".notes.txt"
    with open(notes, "w") as f:
        f.write("Notes for the runtime tests.\n" * 20)
    blob = path + ".blob.bin"
    with open(blob, "wb") as f:
        f.write(bytes(range(256)) * 64)
    run("qpdf", base, "--add-attachment", notes, "--key=notes.txt", "--filename=notes.txt",
        "--mimetype=text/plain", "--creationdate=D:20200102030405Z", "--moddate=D:20210605040302Z",
        "--description=Meeting notes", "--",
        "--add-attachment", blob, "--key=Gr\u00fc\u00dfe.bin", "--filename=Gr\u00fc\u00dfe.bin", "--", path)
    for f in (base, notes, blob):
        os.remove(f)
    return {"files": 2}


@fixture("files_size31.pdf")
def files_size31(path):
    """An attachment whose parameters claim 2^31 bytes, and one claiming 2^40."""
    pdf = pdf_fixtures.Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names "
               "[(big) 4 0 R (huge) 6 0 R] >> >> >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>")
    pdf.add(4, "<< /Type /Filespec /F (big) /UF (big) /EF << /F 5 0 R >> >>")
    pdf.stream(5, b"/Type /EmbeddedFile /Params << /Size 2147483648 >>", b"tiny", flate=False)
    pdf.add(6, "<< /Type /Filespec /F (huge) /EF << /F 7 0 R >> >>")
    pdf.stream(7, b"/Type /EmbeddedFile /Params << /Size 1099511627776 >>", b"tiny", flate=False)
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"files": 2}


@fixture("fonts_mixed.pdf")
def fonts_mixed(path):
    """A gs page with a standard font left unembedded and two fonts embedded as subsets."""
    _gs_pdf(path, _PAGE_PS + "<< /NeverEmbed [/Helvetica] >> setdistillerparams\n"
            "/Helvetica 12 selectfont 10 70 moveto (plain Helvetica) show\n"
            "/NimbusRoman-Bold 12 selectfont 10 50 moveto (embedded bold) show\n"
            "/NimbusMonoPS-Italic 12 selectfont 10 30 moveto (embedded mono) show showpage\n",
            "-dSubsetFonts=true")
    return {"pages": 1}


@fixture("fonts_cjk.pdf")
def fonts_cjk(path):
    """A page whose Type0 font asks for a Korean collection without a program and whose name
    no font registry knows, beside a plain Latin font."""
    pdf = pdf_fixtures.Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
               "/Resources << /Font << /K1 5 0 R /L1 8 0 R >> >> >>")
    pdf.stream(4, b"", b"BT /K1 12 Tf 10 50 Td <0001> Tj /L1 12 Tf (x) Tj ET")
    pdf.add(5, "<< /Type /Font /Subtype /Type0 /BaseFont /NoSuchKoreanGothic /Encoding /Identity-H "
               "/DescendantFonts [6 0 R] >>")
    pdf.add(6, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /NoSuchKoreanGothic "
               "/CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) /Supplement 2 >> "
               "/FontDescriptor 7 0 R /DW 1000 >>")
    pdf.add(7, "<< /Type /FontDescriptor /FontName /NoSuchKoreanGothic /Flags 4 "
               "/FontBBox [0 -120 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 "
               "/CapHeight 700 /StemV 80 >>")
    pdf.add(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"pages": 1}


@fixture("images_pages.pdf")
def images_pages(path):
    """img2pdf pages of a JPEG, an RGB PNG and a palette PNG, each rendered by gs."""
    sources = []
    art = ("%!PS\n<< /PageSize [40 30] >> setpagedevice\n"
           "1 0 0 setrgbcolor 0 0 20 30 rectfill 0 0 1 setrgbcolor 20 0 20 15 rectfill showpage\n")
    src = path + ".art.ps"
    with open(src, "w") as f:
        f.write(art)
    for device, ext in (("jpeg", "jpg"), ("png16m", "png"), ("png256", "p8.png"), ("pnggray", "g.png")):
        out = "%s.%s" % (path, ext)
        run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=" + device, "-r72", "-o", out, src)
        sources.append(out)
    run("img2pdf", "-o", path, *sources)
    for f in sources + [src]:
        os.remove(f)
    return {"pages": len(sources)}


@fixture("images_autotext.pdf")
def images_autotext(path):
    """A page that draws a form XObject holding an auto-text block, a grey and a palette image."""
    pdf = pdf_fixtures.Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
               "/Resources << /XObject << /Fm1 5 0 R /Im1 7 0 R /Im2 8 0 R >> >> >>")
    pdf.stream(4, b"", b"q 1 0 0 1 10 10 cm /Fm1 Do Q q 20 0 0 10 150 80 cm /Im1 Do Q "
                       b"q 30 0 0 10 150 50 cm /Im2 Do Q")
    pdf.stream(5, b"/Type /XObject /Subtype /Form /BBox [0 0 120 40] "
                  b"/Resources << /Font << /F1 6 0 R >> >>",
               b"/tqautotext << /pattern (Page \\000) /align 1 >> BDC BT /F1 12 Tf 5 10 Td (old text) Tj ET EMC")
    pdf.add(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.stream(7, b"/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray "
                  b"/BitsPerComponent 8 /Interpolate true", b"\x00\xff")
    pdf.stream(8, b"/Type /XObject /Subtype /Image /Width 3 /Height 1 /BitsPerComponent 8 "
                  b"/ColorSpace [/Indexed /DeviceRGB 1 <ff0000 0000ff>]", b"\x00\x01\x00")
    with open(path, "wb") as f:
        f.write(pdf.build(b"/Root 1 0 R"))
    return {"pages": 1}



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
