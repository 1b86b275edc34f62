#!/usr/bin/env python3
"""Builds the PDF files of the script bridge tests.

  make_script_fixtures.py OUTDIR

script_form.pdf: two pages with a text field "a", a field "g.b" with a widget on each page,
a check box, a radio pair and a combo box; document-level scripts; markup annotations with
authors, dates, names and flags on both pages beside a link and the widgets; two layers.
script_many_2000.pdf: 2,000 text fields over 20 pages, for the benchmark.
Each file goes through qpdf --check when qpdf is installed.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_form_fixtures import Form, field_with_widgets, group, many_fields, merged, on_off_ap, pdf_text  # noqa: E402
from pdf_fixtures import append_manifest, write  # noqa: E402


class ScriptForm(Form):
    """A form whose catalog carries extra entries (layers, name trees)."""

    def __init__(self, pages, catalog_extra):
        super().__init__(pages=pages)
        self.catalog_extra = catalog_extra

    def build(self):
        # The form's own catalog, written first, gives way to one with the extra entries.
        pdf = self.pdf
        pdf.add(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R %s >>" % self.catalog_extra)
        real_add = pdf.add
        pdf.add = lambda num, body, gen=0: pdf if num == 1 else real_add(num, body, gen)
        try:
            return super().build()
        finally:
            pdf.add = real_add


def markup(form, page, subtype, name, author, date, flags, rect, extra=""):
    entries = "/Type /Annot /Subtype /%s /Rect [%s] /P %s /NM %s /F %d /Contents (note %s)" % (
        subtype, " ".join(str(v) for v in rect), form.page_ref(page), pdf_text(name), flags, name)
    if author is not None:
        entries += " /T " + pdf_text(author)
    if date is not None:
        entries += " /M (D:%s)" % date
    num = form.obj("<< %s %s >>" % (entries, extra))
    form.on_page(page, num)
    return num


def script_form(out, m):
    # Objects 900 on: the layers and the script, before the form's own from 1000.
    f = ScriptForm(2, "/OCProperties << /OCGs [900 0 R 901 0 R] /D << /Order [900 0 R 901 0 R] "
                      "/ON [900 0 R] /OFF [901 0 R] >> >> /Names << /JavaScript 903 0 R >>")
    f.put(900, "<< /Type /OCG /Name (Layer A) >>")
    f.put(901, "<< /Type /OCG /Name (Layer B) >>")
    f.put(902, "<< /S /JavaScript /JS (var started = true;) >>")
    f.put(903, "<< /Names [(init) 902 0 R] >>")
    merged(f, 0, "a", "Tx", [72, 700, 272, 720], "/V (old) /DV (start) /DA (/Helv 12 Tf 0 g)")
    b, _ = field_with_widgets(f, "b", "/FT /Tx /V (bee) /DV (bee) /DA (/Helv 10 Tf 0 g)",
                              [(0, [72, 650, 272, 670], ""), (1, [72, 650, 272, 670], "")], top=False)
    g = group(f, "g", [b])
    f.top(g)
    merged(f, 0, "chk", "Btn", [300, 700, 320, 720], "/V /Off /AS /Off " + on_off_ap(f, "Yes"))
    field_with_widgets(f, "rad", "/FT /Btn /Ff 49152 /V /Off",
                       [(0, [300, 650, 320, 670], "/AS /Off " + on_off_ap(f, "One")),
                        (0, [330, 650, 350, 670], "/AS /Off " + on_off_ap(f, "Two"))])
    merged(f, 0, "ch", "Ch", [300, 600, 400, 620], "/Ff 131072 /Opt [(one) (two)] /V (one) /DA (/Helv 10 Tf 0 g)")
    # Markup: Zed printable, Amy hidden on page 1; Amy printable and read-only, Bob without date or
    # flags on page 2; a link (no markup) on page 1.
    markup(f, 0, "Text", "n1", "Zed", "20240101000000Z", 4, [400, 700, 420, 720])
    markup(f, 0, "Square", "n2", "Amy", "20230101000000Z", 2, [400, 650, 450, 690])
    markup(f, 1, "Text", "n3", "Amy", "20250101000000Z", 68, [400, 700, 420, 720])
    markup(f, 1, "FreeText", "n4", "Bob", None, 0, [400, 600, 500, 640], "/DA (/Helv 10 Tf 0 g)")
    markup(f, 0, "Link", "lnk", None, None, 0, [72, 100, 200, 120], "/Border [0 0 0]")
    # Group b's parent entry: field_with_widgets wrote b before the group existed.
    f.extra_objects = [(n, body.replace("/Kids [", "/Parent %d 0 R /Kids [" % g, 1) if n == b else body)
                       for n, body in f.extra_objects]
    write(out, "script_form.pdf", f.build(), m, "good", fields=5)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_script_fixtures.py OUTDIR\n")
        sys.exit(2)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    open(os.path.join(out, "manifest.txt"), "w").close()
    m = []
    script_form(out, m)
    # The benchmark's form: 2,000 text fields f00000 ... over 20 pages.
    many_fields(out, m, "script_many_2000.pdf", 2000, 20, "bench")
    if shutil.which("qpdf"):
        for name, _, _ in m:
            result = subprocess.run(["qpdf", "--check", os.path.join(out, name)], capture_output=True)
            if result.returncode not in (0, 3):
                sys.stderr.write(result.stdout.decode() + result.stderr.decode())
                sys.exit(1)
    append_manifest(out, m)


if __name__ == "__main__":
    main()
