#!/usr/bin/env python3
"""The host's start, a plain page, a page of standard-font text (read from the resource package) and
a page whose font is not embedded (which lists the installed fonts) leave the libraries kept for other work (polygon clipping among them) unloaded.

They are loaded on first use; a direct link or a call on the start path would bring them back into
every run. A host that carries its own copy of the XML library (--carries-xml) imports an SVG drawing
without loading the shared one or the Unicode libraries behind it.
Usage: orvane_start_libraries.py ORVANE [--carries-xml]
"""
import os
import re
import subprocess
import sys
import tempfile

ON_FIRST_USE = ("libcrypto", "libicu", "libxml2", "libxerces", "libopenjp2", "libjbig2dec", "libjxrglue", "libjpegxr",
                "libpolyclipping", "libzint", "libZXing")


def write_page(path, content, resources=b""):
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << %s >> /Contents 4 0 R >>" % resources,
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def loaded_libraries(argv):
    """The libraries the program links itself or loads at run time. Those that other libraries
    pull in are left out: without --as-needed (clang's builds) a linked library's own
    dependencies come along whether the program uses them or not."""
    run = subprocess.run(argv, env=dict(os.environ, LD_DEBUG="files"), capture_output=True, text=True,
                         timeout=120)
    if run.returncode != 0:
        sys.exit(f"{' '.join(argv)} failed ({run.returncode}):\n{run.stderr[-2000:]}")
    program = os.path.basename(argv[0])
    libraries = set()
    for name, how, by in re.findall(r"file=(\S+)\s+\[\d+\];\s+(needed|dynamically loaded) by (\S+)",
                                    run.stderr):
        if how == "dynamically loaded" or os.path.basename(by) == program:
            libraries.add(name)
    return libraries


def main():
    orvane = sys.argv[1]
    carries_xml = "--carries-xml" in sys.argv[2:]
    failed = False
    with tempfile.TemporaryDirectory() as folder:
        page = os.path.join(folder, "plain.pdf")
        write_page(page, b"0 0 1 rg 10 10 50 50 re f")
        text = os.path.join(folder, "text.pdf")
        write_page(text, b"BT /F1 24 Tf 10 40 Td (Standard) Tj ET",
                   b"/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>")
        substitute = os.path.join(folder, "substitute.pdf")
        write_page(substitute, b"BT /F1 24 Tf 10 40 Td (Substitute) Tj ET",
                   b"/Font << /F1 << /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold >> >>")
        runs = {
            "--version": [orvane, "--version"],
            "render": [orvane, "render", page, "-r", "72", "-o", os.path.join(folder, "page-%d.pnm")],
            "render text": [orvane, "render", text, "-r", "72", "-o", os.path.join(folder, "text-%d.pnm")],
            "render substitute": [orvane, "render", substitute, "-r", "72", "-o",
                                  os.path.join(folder, "substitute-%d.pnm")],
        }
        if carries_xml:
            drawing = os.path.join(folder, "drawing.svg")
            with open(drawing, "w", encoding="utf-8") as f:
                f.write('<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">'
                        '<rect width="10" height="10" fill="#c00"/></svg>')
            runs["import svg"] = [orvane, "import", drawing, "-o", os.path.join(folder, "drawing.pdf")]
        for name, argv in runs.items():
            libraries = loaded_libraries(argv)
            if not libraries:
                sys.exit(f"{name}: the loader reported no libraries")
            unexpected = sorted(l for l in libraries if l.startswith(ON_FIRST_USE))
            print(f"{name}: {len(libraries)} libraries, unexpected: {unexpected or 'none'}")
            failed = failed or bool(unexpected)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
