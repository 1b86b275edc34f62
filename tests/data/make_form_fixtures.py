#!/usr/bin/env python3
"""Builds the PDF files of the interactive-form tests.

  make_form_fixtures.py OUTDIR

Forms of every field type written by reportlab with their own appearances, and hand-made
forms written object by object with the raw writer of pdf_fixtures.py: merged and split
widgets, inherited FT/Ff/DA/MaxLen/Opt, groups three deep, radio kids A/B/A, comb,
multiline, password, DataPrep and RV text, MK R 90/180/270, every border style, TP 0-6 with
icons, PMD, non-ASCII names and states, sibling duplicates, widgets without P, 5,000 fields
over 100 pages, and hostile trees. Beside them, qpdf --generate-appearances copies (NAME.qa.pdf).

OUTDIR/manifest.txt lists each file: its name, its group ("good", "hostile" or "bench") and
key=value traits. The trait diff= lists what the engine reports differently from qpdf and
pdftk, comma separated: "merge:NAME" (two sibling terminal fields NAME of one type become one
field), "blind:NAME"
(a field whose widgets are on no page is dropped, as qpdf drops it), "repair:NAME" (a widget on
a page that Fields does not reach is listed, as qpdf lists it; pdftk does not).

Other engineers add their own fixtures in their own blocks (see FIXTURE BLOCKS below).
"""
import os
import subprocess
import sys
import zlib

try:
    import reportlab  # noqa: F401
except ImportError:
    # The Debian package lives with the system interpreter.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdf_fixtures import Pdf, write, append_manifest  # noqa: E402

HELV = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
ZADB = "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"


def pdf_text(text):
    """A PDF text string: literal for ASCII, UTF-16BE with byte-order mark otherwise."""
    if all(32 <= ord(c) < 127 for c in text):
        return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"
    return "<FEFF" + text.encode("utf-16-be").hex().upper() + ">"


def pdf_name(text):
    out = "/"
    for b in text.encode("utf-8"):
        c = chr(b)
        if 33 <= b < 127 and c not in "#()<>[]{}/%":
            out += c
        else:
            out += "#%02X" % b
    return out


class Form:
    """A document of `pages` pages (objects 1 catalog, 2 pages, 3 Helv, 4 ZaDb, 10.. pages),
    fields and widgets added as objects from 1000 on."""

    def __init__(self, pages=1, acro_extra=""):
        self.pdf = Pdf()
        self.page_count = pages
        self.annots = [[] for _ in range(pages)]
        self.fields = []
        self.next = 1000
        self.acro_extra = acro_extra
        self.extra_objects = []

    def page_ref(self, page):
        return "%d 0 R" % (10 + page)

    def obj(self, body):
        num = self.next
        self.next += 1
        self.extra_objects.append((num, body))
        return num

    def reserve(self):
        num = self.next
        self.next += 1
        return num

    def put(self, num, body):
        self.extra_objects.append((num, body))

    def stream(self, entries, data):
        num = self.reserve()
        self.pdf.stream(num, entries.encode() if isinstance(entries, str) else entries, data, flate=False)
        return num

    def on_page(self, page, num):
        self.annots[page].append(num)

    def top(self, num):
        self.fields.append(num)

    def build(self):
        pdf = self.pdf
        pdf.add(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>")
        kids = " ".join(self.page_ref(i) for i in range(self.page_count))
        pdf.add(2, "<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, self.page_count))
        pdf.add(3, HELV)
        pdf.add(4, ZADB)
        pdf.add(5, "<< /Fields [%s] /DR << /Font << /Helv 3 0 R /ZaDb 4 0 R >> >> /DA (/Helv 0 Tf 0 g) %s >>"
                % (" ".join("%d 0 R" % n for n in self.fields), self.acro_extra))
        for i in range(self.page_count):
            annots = " ".join("%d 0 R" % n for n in self.annots[i])
            pdf.add(10 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [%s] >>" % annots)
        for num, body in self.extra_objects:
            pdf.add(num, body)
        return pdf.build(b"/Root 1 0 R")


def widget_entries(form, page, rect, extra=""):
    return "/Type /Annot /Subtype /Widget /Rect [%s] /P %s /F 4 %s" % (
        " ".join("%g" % v for v in rect), form.page_ref(page), extra)


def merged(form, page, name, ft, rect, extra="", parent=None, top=True):
    """A merged field/widget on `page`."""
    num = form.reserve()
    par = " /Parent %d 0 R" % parent if parent else ""
    form.put(num, "<< %s /T %s%s%s >>" % (widget_entries(form, page, rect, extra),
                                        pdf_text(name), " /FT /" + ft if ft else "", par))
    form.on_page(page, num)
    if top and not parent:
        form.top(num)
    return num


def field_with_widgets(form, name, entries, widgets, parent=None, top=True):
    """A field dictionary with widget kids; widgets are (page, rect, extra) tuples."""
    num = form.reserve()
    kids = []
    for page, rect, extra in widgets:
        w = form.reserve()
        form.put(w, "<< %s /Parent %d 0 R >>" % (widget_entries(form, page, rect, extra), num))
        form.on_page(page, w)
        kids.append(w)
    par = " /Parent %d 0 R" % parent if parent else ""
    form.put(num, "<< /T %s %s /Kids [%s]%s >>" % (pdf_text(name), entries,
                                                  " ".join("%d 0 R" % k for k in kids), par))
    if top and not parent:
        form.top(num)
    return num, kids


def group(form, name, kid_nums, entries="", parent=None):
    num = form.reserve()
    par = " /Parent %d 0 R" % parent if parent else ""
    form.put(num, "<< /T %s /Kids [%s] %s%s >>" % (pdf_text(name), " ".join("%d 0 R" % k for k in kid_nums),
                                                  entries, par))
    return num


def on_off_ap(form, on_name):
    """An appearance dictionary with N states on_name and Off."""
    on = form.stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /Font << /ZaDb 4 0 R >> >>",
                     b"0 g BT /ZaDb 14 Tf 3 4 Td (4) Tj ET")
    off = form.stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", b"")
    return "/AP << /N << %s %d 0 R /Off %d 0 R >> >>" % (pdf_name(on_name), on, off)


# ---------------------------------------------------------------------------------------------
# reportlab forms


def reportlab_forms(out, m):
    from reportlab.lib.colors import black, white, lightgrey
    from reportlab.pdfgen import canvas

    path = os.path.join(out, "rl_all_types.pdf")
    c = canvas.Canvas(path, pagesize=(612, 792))
    form = c.acroForm
    c.drawString(72, 740, "Every field type")
    form.textfield(name="name", tooltip="Name", x=72, y=680, width=200, height=20, value="Ada",
                   borderColor=black, fillColor=white, textColor=black, forceBorder=True)
    form.textfield(name="notes", x=72, y=600, width=200, height=60, value="one two",
                   fieldFlags="multiline", borderColor=black, fillColor=white, forceBorder=True)
    form.checkbox(name="agree", x=72, y=560, size=20, checked=True, buttonStyle="check",
                  borderColor=black, fillColor=white)
    form.checkbox(name="spam", x=110, y=560, size=20, checked=False, buttonStyle="cross",
                  borderColor=black, fillColor=white)
    for i, v in enumerate(("red", "green", "blue")):
        form.radio(name="colour", value=v, selected=(v == "green"), x=72 + 30 * i, y=520, size=20,
                   buttonStyle="circle", borderColor=black, fillColor=white)
    form.choice(name="fruit", x=72, y=470, width=150, height=20, value="pear",
                options=["apple", "pear", ("Cherry", "cherry")], borderColor=black, fillColor=white)
    form.listbox(name="days", x=72, y=360, width=150, height=80, value=["Tue"],
                 options=["Mon", "Tue", "Wed", "Thu", "Fri"], borderColor=black, fillColor=lightgrey)
    c.showPage()
    form = c.acroForm
    form.textfield(name="page2", x=72, y=680, width=200, height=20, value="second page",
                   borderColor=black, fillColor=white, forceBorder=True)
    c.showPage()
    c.save()
    m.append(("rl_all_types.pdf", "good", {"fields": 8, "maker": "reportlab"}))


# ---------------------------------------------------------------------------------------------
# Hand-made forms


def raw_forms(out, m):
    # Merged field/widgets and one field split over widgets on two pages.
    f = Form(pages=2)
    merged(f, 0, "name", "Tx", [72, 700, 272, 720], "/V (Grace) /DA (/Helv 12 Tf 0 g)")
    field_with_widgets(f, "addr", "/FT /Tx /V (Main St) /DA (/Helv 10 Tf 0 g)",
                       [(0, [72, 650, 272, 670], ""), (1, [72, 650, 272, 670], "")])
    write(out, "raw_merged_split.pdf", f.build(), m, "good", fields=2)

    # Entries inherited from groups: FT, Ff, DA, MaxLen and Opt.
    f = Form()
    ga = f.reserve()
    a = merged(f, 0, "a", None, [72, 700, 272, 720], "/V (x)", parent=ga)
    # b names its own FT, so that txt is a group whose kids inherit the rest.
    b = merged(f, 0, "b", "Tx", [72, 670, 272, 690], "", parent=ga)
    f.put(ga, "<< /T (txt) /FT /Tx /Ff 4096 /DA (/Helv 9 Tf 0 0 1 rg) /MaxLen 10 /Kids [%d 0 R %d 0 R] >>" % (a, b))
    f.top(ga)
    gc = f.reserve()
    c = merged(f, 0, "pick", None, [72, 600, 272, 620], "/V (two)", parent=gc)
    c2 = merged(f, 0, "own", "Ch", [72, 560, 272, 580], "/Opt [(mine)]", parent=gc)
    f.put(gc, "<< /T (ch) /FT /Ch /Ff 131072 /Opt [(one) [(two) (Two)] (three)] /Kids [%d 0 R %d 0 R] >>" % (c, c2))
    f.top(gc)
    write(out, "raw_inherit.pdf", f.build(), m, "good", fields=4)

    # Groups three deep.
    f = Form()
    g1, g2, g3 = f.reserve(), f.reserve(), f.reserve()
    leaf = merged(f, 0, "leaf", "Tx", [72, 700, 272, 720], "/V (deep)", parent=g3)
    other = merged(f, 0, "side", "Tx", [72, 660, 272, 680], "", parent=g2)
    f.put(g3, "<< /T (c) /Parent %d 0 R /Kids [%d 0 R] >>" % (g2, leaf))
    f.put(g2, "<< /T (b) /Parent %d 0 R /Kids [%d 0 R %d 0 R] >>" % (g1, g3, other))
    f.put(g1, "<< /T (a) /Kids [%d 0 R] >>" % g2)
    f.top(g1)
    write(out, "raw_deep.pdf", f.build(), m, "good", fields=2)

    # Radio kids with the states A, B, A; NoToggleToOff.
    f = Form()
    widgets = []
    for i, s in enumerate(("A", "B", "A")):
        widgets.append((0, [72 + 30 * i, 700, 92 + 30 * i, 720],
                        "/AS %s /MK << /BC [0] /BG [1] >> %s" % ("/A" if s == "A" else "/Off", on_off_ap(f, s))))
    field_with_widgets(f, "radio", "/FT /Btn /Ff 49152 /V /A", widgets)
    write(out, "raw_radio_aba.pdf", f.build(), m, "good", fields=1)

    # Text field kinds: comb, multiline, password, DataPrep, RV.
    f = Form()
    merged(f, 0, "comb", "Tx", [72, 700, 222, 720], "/Ff 16777216 /MaxLen 5 /V (12345)")
    merged(f, 0, "multi", "Tx", [72, 600, 272, 680], "/Ff 4096 /V (first line\\rsecond line)")
    merged(f, 0, "secret", "Tx", [72, 560, 272, 580], "/Ff 8192 /V (hunter2)")
    prep = f.stream("", b"prepared value")
    merged(f, 0, "prep", "Tx", [72, 520, 272, 540], "/DataPrep %d 0 R /V (prepared value)" % prep)
    merged(f, 0, "rich", "Tx", [72, 480, 272, 500],
           "/Ff 33554432 /V (bold) /RV (<body xmlns=\"http://www.w3.org/1999/xhtml\"><p><b>bold</b></p></body>)")
    write(out, "raw_text_kinds.pdf", f.build(), m, "good", fields=5)

    # MK R 90, 180 and 270.
    f = Form()
    for i, r in enumerate((90, 180, 270)):
        merged(f, 0, "rot%d" % r, "Tx", [72, 600 - 120 * i, 92, 700 - 120 * i],
               "/V (R%d) /MK << /R %d /BC [0] >>" % (r, r))
    write(out, "raw_mk_rotation.pdf", f.build(), m, "good", fields=3)

    # Every border style.
    f = Form()
    for i, s in enumerate("SDBIU"):
        merged(f, 0, "border%s" % s, "Tx", [72, 700 - 40 * i, 272, 720 - 40 * i],
               "/V (%s) /BS << /S /%s /W 2 /D [3 2] >> /MK << /BC [1 0 0] /BG [0.8] >>" % (s, s))
    write(out, "raw_borders.pdf", f.build(), m, "good", fields=5)

    # Push buttons TP 0 to 6 with an icon.
    f = Form()
    icon = f.stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", b"0 0 1 rg 0 0 10 10 re f")
    for tp in range(7):
        merged(f, 0, "tp%d" % tp, "Btn", [72, 720 - 60 * tp, 192, 770 - 60 * tp],
               "/Ff 65536 /MK << /TP %d /CA (Go %d) /I %d 0 R /BG [0.75293] /BC [0] >>" % (tp, tp, icon))
    write(out, "raw_tp.pdf", f.build(), m, "good", fields=7)

    # Paper metadata (barcode field).
    f = Form()
    merged(f, 0, "barcode", "Tx", [72, 500, 372, 700],
           "/V (HELLO) /PMD << /Type /PaperMetaData /Version 1 /Width 1 /Height 1 /XSymWidth 2 /XSymHeight 4"
           " /Symbology /QRCode /ECC 0 /Resolution 72 >>")
    write(out, "raw_pmd.pdf", f.build(), m, "good", fields=1)

    # Non-ASCII names and states.
    f = Form()
    merged(f, 0, "Straße", "Tx", [72, 700, 272, 720], "/V %s" % pdf_text("grün"))
    g = f.reserve()
    k = merged(f, 0, "名前", "Tx", [72, 660, 272, 680], "/V %s" % pdf_text("値"), parent=g)
    f.put(g, "<< /T %s /Kids [%d 0 R] >>" % (pdf_text("Ünïcode"), k))
    f.top(g)
    widgets = [(0, [72 + 30 * i, 600, 92 + 30 * i, 620], "/AS %s %s" % (pdf_name("é") if s == "é" else "/Off",
                                                                      on_off_ap(f, s)))
               for i, s in enumerate(("é", "ß"))]
    field_with_widgets(f, "état", "/FT /Btn /Ff 32768 /V %s" % pdf_name("é"), widgets)
    write(out, "raw_unicode.pdf", f.build(), m, "good", fields=3)

    # Sibling duplicates: two text fields "x" merge; "y" as text and as check box keep their name.
    f = Form()
    merged(f, 0, "x", "Tx", [72, 700, 272, 720], "/V (one)")
    merged(f, 0, "x", "Tx", [72, 660, 272, 680], "/V (one)")
    merged(f, 0, "y", "Tx", [72, 620, 272, 640], "/V (text)")
    merged(f, 0, "y", "Btn", [72, 580, 92, 600], "/AS /Off " + on_off_ap(f, "Yes"))
    write(out, "raw_sibling_dups.pdf", f.build(), m, "good", fields=3, diff="merge:x")

    # Widgets without P: listed by a page, they stay; on no page, the field is dropped.
    f = Form()
    n = f.reserve()
    f.put(n, "<< /Type /Annot /Subtype /Widget /Rect [72 700 272 720] /T (noP) /FT /Tx /V (kept) >>")
    f.on_page(0, n)
    f.top(n)
    lost = f.reserve()
    f.put(lost, "<< /Type /Annot /Subtype /Widget /Rect [72 660 272 680] /T (nowhere) /FT /Tx /V (gone) >>")
    f.top(lost)
    write(out, "raw_no_p.pdf", f.build(), m, "good", fields=1, diff="blind:nowhere")

    # A widget on a page that Fields does not reach.
    f = Form()
    merged(f, 0, "listed", "Tx", [72, 700, 272, 720], "/V (a)")
    orphan = f.reserve()
    f.put(orphan, "<< %s /T (orphan) /FT /Tx /V (b) >>" % widget_entries(f, 0, [72, 660, 272, 680]))
    f.on_page(0, orphan)
    write(out, "raw_unlisted.pdf", f.build(), m, "good", fields=2, diff="repair:orphan")

    # Shapes producers write: a check box whose Kids list a widget without Parent, and a radio
    # group whose widget kids carry FT but no T beside a nameless kid that holds one widget.
    f = Form()
    cb = f.reserve()
    w = f.obj("<< %s /AS /Yes %s >>" % (widget_entries(f, 0, [72, 700, 92, 720]), on_off_ap(f, "Yes")))
    f.on_page(0, w)
    f.put(cb, "<< /FT /Btn /T (agree) /V /Yes /Kids [%d 0 R] >>" % w)
    f.top(cb)
    rg, holder = f.reserve(), f.reserve()
    kids = []
    for i, state in enumerate(("1", "2", "3")):
        k = f.obj("<< %s /FT /Btn /Parent %d 0 R /AS /%s %s >>"
                  % (widget_entries(f, 0, [72 + 30 * i, 650, 92 + 30 * i, 670]), rg, state if state == "2" else "Off",
                     on_off_ap(f, state)))
        f.on_page(0, k)
        kids.append(k)
    inner = f.obj("<< %s /Parent %d 0 R /AS /Off %s >>" % (widget_entries(f, 0, [200, 650, 220, 670]), holder,
                                                           on_off_ap(f, "4")))
    f.on_page(0, inner)
    f.put(holder, "<< /FT /Btn /Parent %d 0 R /Kids [%d 0 R] >>" % (rg, inner))
    f.put(rg, "<< /FT /Btn /Ff 49152 /T (choice) /V /2 /Kids [%s] >>" % " ".join("%d 0 R" % k for k in kids + [holder]))
    f.top(rg)
    # A multi-select list whose own value is an array, below a group whose value is a text.
    g = f.reserve()
    lst = merged(f, 0, "days", "Ch", [72, 500, 192, 600],
                 "/Ff 2097152 /Opt [(Mon) (Tue) (Wed)] /V [(Mon) (Wed)]", parent=g)
    f.put(g, "<< /T (week) /V (Tue) /Kids [%d 0 R] >>" % lst)
    f.top(g)
    write(out, "raw_kids_without_parent.pdf", f.build(), m, "good", fields=3)

    # Calculation order.
    f = Form(acro_extra="/CO [1000 0 R 1001 0 R]")
    merged(f, 0, "sum", "Tx", [72, 700, 272, 720], "/V (3)")
    merged(f, 0, "twice", "Tx", [72, 660, 272, 680], "/V (6)")
    write(out, "raw_calc.pdf", f.build(), m, "good", fields=2)


def many_fields(out, m, name, fields, pages, group):
    f = Form(pages=pages)
    per_page = fields // pages
    for i in range(fields):
        page = i // per_page
        row, col = divmod(i % per_page, 2)
        x, y = 40 + col * 280, 760 - row * 14
        merged(f, page, "f%05d" % i, "Tx", [x, y - 12, x + 260, y], "/V (value %d)" % i)
    write(out, name, f.build(), m, group, fields=fields)


def save_forms(out, m):
    """Forms that a plain save must keep as they are (group "save"): Fields naming the form,
    the catalog, the page tree and a page beside a real field, and many sibling fields of one
    name, at the top and below a group."""
    f = Form()
    merged(f, 0, "t", "Tx", [72, 700, 272, 720], "/V (ok)")
    f.fields[:0] = [5, 1, 2, 10]
    write(out, "save_fields_not_fields.pdf", f.build(), m, "save", fields=1)
    for mode in ("top", "group"):
        f = Form()
        g = f.reserve() if mode == "group" else None
        kids = [merged(f, 0, "same", "Tx", [10, 10, 20, 20], "/V (v%d)" % i, parent=g) for i in range(2000)]
        if g:
            f.put(g, "<< /T (g) /Kids [%s] >>" % " ".join("%d 0 R" % k for k in kids))
            f.top(g)
        write(out, "save_samename_%s.pdf" % mode, f.build(), m, "save", fields=1,
              diff="merge:" + ("g.same" if g else "same"))


def hostile(out, m):
    def small(body_fn, name, **traits):
        f = Form()
        body_fn(f)
        write(out, name, f.build(), m, "hostile", **traits)

    def kids_cycle(f):
        a, b = f.reserve(), f.reserve()
        f.put(a, "<< /T (a) /Kids [%d 0 R] >>" % b)
        f.put(b, "<< /T (b) /Parent %d 0 R /Kids [%d 0 R] >>" % (a, a))
        f.top(a)
        merged(f, 0, "ok", "Tx", [72, 700, 272, 720], "/V (fine)")
    small(kids_cycle, "hostile_kids_cycle.pdf")

    def parent_cycle(f):
        a, b = f.reserve(), f.reserve()
        w = merged(f, 0, "w", "Tx", [72, 700, 272, 720], "", parent=a)
        f.put(a, "<< /T (a) /Parent %d 0 R /Kids [%d 0 R] >>" % (b, w))
        f.put(b, "<< /T (b) /Parent %d 0 R /Kids [%d 0 R] >>" % (a, a))
        f.top(a)
    small(parent_cycle, "hostile_parent_cycle.pdf")

    def deep_parent(f):
        depth = 100000
        first = f.next
        f.next += depth
        for i in range(depth):
            num = first + i
            par = " /Parent %d 0 R" % (num - 1) if i else ""
            kid = " /Kids [%d 0 R]" % (num + 1) if i + 1 < depth else ""
            f.put(num, "<< /T (n%d)%s%s >>" % (i, par, kid))
        w = merged(f, 0, "bottom", "Tx", [72, 700, 272, 720], "", parent=first + depth - 1)
        f.put(first + depth - 1, "<< /T (last) /Parent %d 0 R /Kids [%d 0 R] >>" % (first + depth - 2, w))
        f.top(first)
    small(deep_parent, "hostile_deep_parent.pdf")

    def two_parents(f):
        a, b = f.reserve(), f.reserve()
        w = merged(f, 0, "shared", "Tx", [72, 700, 272, 720], "/V (s)", parent=a)
        f.put(a, "<< /T (a) /Kids [%d 0 R] >>" % w)
        f.put(b, "<< /T (b) /Kids [%d 0 R] >>" % w)
        f.top(a)
        f.top(b)
    small(two_parents, "hostile_two_parents.pdf")

    def co_aba(f):
        a = merged(f, 0, "A", "Tx", [72, 700, 272, 720], "")
        b = merged(f, 0, "B", "Tx", [72, 660, 272, 680], "")
        c = merged(f, 0, "C", "Tx", [72, 620, 272, 640], "")
        f.acro_extra = "/CO [%d 0 R %d 0 R %d 0 R %d 0 R]" % (a, b, a, c)
    small(co_aba, "hostile_co_aba.pdf")

    small(lambda f: merged(f, 0, "comb", "Tx", [72, 700, 272, 720], "/Ff 16777216 /MaxLen 2147483648 /V (12)"),
          "hostile_comb_maxlen.pdf")
    small(lambda f: merged(f, 0, "list", "Ch", [72, 500, 272, 720], "/TI 2147483648 /Opt [(a) (b)]"),
          "hostile_ti.pdf")

    def million(f):
        opts = " ".join("(o%d)" % i for i in range(1000000))
        merged(f, 0, "many", "Ch", [72, 500, 272, 720], "/Opt [%s] /V (o5)" % opts)
    small(million, "hostile_million_options.pdf")

    small(lambda f: merged(f, 0, "nan", "Tx", [72, 700, float("nan"), 1e38], "/V (x)"), "hostile_rect.pdf")
    small(lambda f: merged(f, 0, "r45", "Tx", [72, 700, 272, 720], "/V (x) /MK << /R 45 >>"), "hostile_mk_r45.pdf")
    small(lambda f: merged(f, 0, "huge", "Tx", [72, 700, 272, 720], "/V (x) /DA (/Helv 1e30 Tf 0 g)"),
          "hostile_da_size.pdf")
    small(lambda f: merged(f, 0, "bsw", "Tx", [72, 700, 272, 720], "/V (x) /BS << /W 1e30 >>"),
          "hostile_bs_width.pdf")
    small(lambda f: merged(f, 0, "pmd", "Tx", [72, 700, 272, 720],
                           "/V (x) /PMD << /Type /PaperMetaData /Width 100000 /Height 1 /Resolution 10000"
                           " /Symbology /PDF417 /ECC 0 /XSymWidth 1 /XSymHeight 1 >>"),
          "hostile_pmd.pdf")

    def bomb(f):
        comp = zlib.compressobj(9)
        chunk = b"A" * (1 << 20)
        data = b"".join(comp.compress(chunk) for _ in range(1024)) + comp.flush()
        num = f.reserve()
        f.pdf.add(num, b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data + b"\nendstream")
        merged(f, 0, "bomb", "Tx", [72, 700, 272, 720], "/DataPrep %d 0 R /V %d 0 R" % (num, num))
    small(bomb, "hostile_dataprep_bomb.pdf")

    def no_metrics(f):
        font = f.obj("<< /Type /Font /Subtype /TrueType /BaseFont /NoSuchFont >>")
        f.acro_extra = "/DR << /Font << /NoM %d 0 R >> >>" % font
        merged(f, 0, "nom", "Tx", [72, 700, 272, 720], "/V (x) /DA (/NoM 12 Tf 0 g)")
    small(no_metrics, "hostile_font_no_metrics.pdf")

    def junk_fields(f):
        f.fields.append(987654)  # dangling
        merged(f, 0, "ok", "Tx", [72, 700, 272, 720], "/V (fine)")
    small(junk_fields, "hostile_dangling_field.pdf")


def appearance_copies(out, m):
    """qpdf --generate-appearances copies of the good files (NeedAppearances set first)."""
    for name, group, traits in list(m):
        if group != "good":
            continue
        src = os.path.join(out, name)
        dst = os.path.join(out, name[:-4] + ".qa.pdf")
        r = subprocess.run(["qpdf", "--generate-appearances", src, dst], capture_output=True)
        if r.returncode in (0, 3) and os.path.exists(dst):
            m.append((os.path.basename(dst), "qa", dict(traits, source=name)))


# ---------------------------------------------------------------------------------------------
# Generated appearances (tests/pdf/forms/orvane_appearances_vs_peers.py): fields whose drawn
# appearances the peers can tell apart, in the group "appearance".

def appearance_forms(out, m):
    # The same value left, centred and right, and one at automatic size.
    f = Form()
    for i, q in enumerate((0, 1, 2)):
        merged(f, 0, "q%d" % q, "Tx", [72, 700 - 40 * i, 272, 724 - 40 * i],
               "/Q %d /V %s /DA (/Helv 10 Tf 0 g) /MK << /BC [0] /BG [1 1 0.9] >>" % (q, pdf_text("Grüße Welt")))
    merged(f, 0, "auto", "Tx", [72, 560, 272, 590], "/V (Auto size) /DA (/Helv 0 Tf 0 0 1 rg)")
    write(out, "ap_quadding.pdf", f.build(), m, "appearance", fields=4)

    # A text field of 100 x 20 turned by MK R 90.
    f = Form()
    merged(f, 0, "up", "Tx", [72, 700, 172, 720], "/V (Up) /MK << /R 90 /BC [0] >> /DA (/Helv 9 Tf 0 g)")
    write(out, "ap_rotated.pdf", f.build(), m, "appearance", fields=1)

    # A beveled push button on gray 0.8 that is pushed when pressed, and a check box on and off.
    f = Form()
    merged(f, 0, "go", "Btn", [72, 700, 152, 740],
           "/Ff 65536 /H /P /MK << /BG [0.8] /BC [0] /CA (Go) >> /BS << /S /B /W 2 >> /DA (/Helv 0 Tf 0 g)")
    for i, state in enumerate(("Yes", "Off")):
        merged(f, 0, "check%d" % i, "Btn", [72 + 40 * i, 640, 102 + 40 * i, 670],
               "/V /%s /AS /%s /MK << /BC [0] /BG [1] >> /DA (/ZaDb 0 Tf 0 g) %s" % (state, state, on_off_ap(f, "Yes")))
    write(out, "ap_buttons.pdf", f.build(), m, "appearance", fields=3)

    # A list box with rows 1 and 3 selected, one scrolled to its fourth option, a combo box.
    f = Form()
    opts = "/Opt [(Alpha) (Bravo) (Charlie) (Delta) (Echo)]"
    merged(f, 0, "list", "Ch", [72, 600, 192, 700],
           "/Ff 2097152 %s /V [(Bravo) (Delta)] /I [1 3] /MK << /BC [0] >> /DA (/Helv 10 Tf 0 g)" % opts)
    merged(f, 0, "scrolled", "Ch", [252, 600, 372, 700], "%s /TI 3 /MK << /BC [0] >> /DA (/Helv 10 Tf 0 g)" % opts)
    merged(f, 0, "combo", "Ch", [72, 540, 222, 564],
           "/Ff 131072 %s /V (Charlie) /MK << /BC [0] >> /DA (/Helv 10 Tf 0 g)" % opts)
    write(out, "ap_lists.pdf", f.build(), m, "appearance", fields=3)


# ---------------------------------------------------------------------------------------------
# Field values: a DataPrep value that inflates to 1 GiB


def field_value_forms(out, m):
    # Deflate blocks after a full flush do not look back, so one flushed MiB of "A" repeated is a
    # valid stream of 1 GiB; the zlib header and the checksum of the whole frame it.
    chunk = b"A" * (1 << 20)
    comp = zlib.compressobj(9, zlib.DEFLATED, -15)
    first = comp.compress(chunk) + comp.flush(zlib.Z_FULL_FLUSH)
    again = comp.compress(chunk) + comp.flush(zlib.Z_FULL_FLUSH)
    tail = comp.flush(zlib.Z_FINISH)
    adler = 1
    for _ in range(1024):
        adler = zlib.adler32(chunk, adler)
    data = b"\x78\xda" + first + again * 1023 + tail + adler.to_bytes(4, "big")
    f = Form()
    merged(f, 0, "gig", "Tx", [72, 700, 272, 720], "/DataPrep 1 /V <%s>" % data.hex())
    write(out, "hostile_dataprep_gigabyte.pdf", f.build(), m, "hostile")


# ---------------------------------------------------------------------------------------------
# XFA forms: AcroForm fields described by XFA packets, as a packet array and as one stream


XFA_TEMPLATE = """<template xmlns="http://www.xfa.org/schema/xfa-template/3.3/">
  <subform name="form1" layout="position" locale="en_US">
    <field name="amount" x="10mm" y="10mm" w="50mm" h="9mm" locale="de_DE">
      <ui><numericEdit/></ui>
      <format><picture>num{z,zz9.99}</picture></format>
      <caption placement="left" reserve="20mm"><value><text>Amount</text></value></caption>
    </field>
    <field name="due" x="10mm" y="22mm" w="50mm" h="9mm">
      <ui><dateTimeEdit/></ui>
      <format><picture>date{DD MMMM YYYY}</picture></format>
      <caption placement="top"><value><text>Due</text></value></caption>
    </field>
    <field name="code" x="10mm" y="34mm" w="50mm" h="9mm">
      <ui><textEdit/></ui>
      <format><picture>text{999-99}</picture></format>
      <caption placement="right"><value><text>Code</text></value></caption>
    </field>
    <field name="note" x="10mm" y="46mm" w="80mm" h="9mm">
      <ui><textEdit/></ui>
      <caption placement="bottom"><value><text>Note</text></value></caption>
    </field>
    <field name="secret" x="10mm" y="58mm" w="50mm" h="9mm">
      <ui><passwordEdit passwordChar="#"/></ui>
      <caption placement="inline"><value><text>Secret</text></value></caption>
    </field>
    <field name="pin" x="10mm" y="70mm" w="50mm" h="9mm">
      <ui><textEdit hScrollPolicy="off"><comb numberOfCells="4"/></textEdit></ui>
    </field>
    <field name="agree" x="10mm" y="82mm" w="6mm" h="6mm">
      <ui><checkButton mark="cross"/></ui>
      <items><integer>1</integer><integer>0</integer></items>
    </field>
    <exclGroup name="size" x="10mm" y="94mm">
      <field name="s" w="6mm" h="6mm"><ui><checkButton shape="round"/></ui><items><text>S</text></items></field>
      <field name="m" x="10mm" w="6mm" h="6mm"><ui><checkButton shape="round"/></ui><items><text>M</text></items></field>
      <field name="l" x="20mm" w="6mm" h="6mm"><ui><checkButton shape="round"/></ui><items><text>L</text></items></field>
    </exclGroup>
    <field name="fruit" x="10mm" y="106mm" w="50mm" h="9mm">
      <ui><choiceList/></ui>
      <items><text>Apple</text><text>Pear</text><text>Plum</text></items>
      <items save="1" presence="hidden"><text>a</text><text>p</text><text>u</text></items>
    </field>
    <field name="colour" x="10mm" y="118mm" w="50mm" h="20mm">
      <ui><choiceList open="always"/></ui>
      <items><text>Red</text><text>Green</text><text>Blue</text></items>
    </field>
    <field name="photo" x="10mm" y="142mm" w="30mm" h="30mm">
      <ui><imageEdit data="embed"/></ui>
      <value><image contentType="image/png" aspect="actual">%(png)s</image></value>
    </field>
  </subform>
</template>"""

XFA_DATA = """<xfa:datasets xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/">
  <xfa:data>
    <form1>
      <amount>1234.5</amount>
      <due>2024-02-29</due>
      <code>12345</code>
      <note>plain text</note>
      <secret>hidden</secret>
      <pin>1234</pin>
      <agree>1</agree>
      <size>M</size>
      <fruit>p</fruit>
      <colour>Green</colour>
    </form1>
  </xfa:data>
</xfa:datasets>"""

XFA_LOCALES = """<localeSet xmlns="http://www.xfa.org/schema/xfa-locale-set/2.7/">
  <locale name="en_US" desc="English (United States)">
    <calendarSymbols name="gregorian">
      <monthNames><month>January</month><month>February</month><month>March</month><month>April</month><month>May</month><month>June</month><month>July</month><month>August</month><month>September</month><month>October</month><month>November</month><month>December</month></monthNames>
      <monthNames abbr="1"><month>Jan</month><month>Feb</month><month>Mar</month><month>Apr</month><month>May</month><month>Jun</month><month>Jul</month><month>Aug</month><month>Sep</month><month>Oct</month><month>Nov</month><month>Dec</month></monthNames>
      <dayNames><day>Sunday</day><day>Monday</day><day>Tuesday</day><day>Wednesday</day><day>Thursday</day><day>Friday</day><day>Saturday</day></dayNames>
      <dayNames abbr="1"><day>Sun</day><day>Mon</day><day>Tue</day><day>Wed</day><day>Thu</day><day>Fri</day><day>Sat</day></dayNames>
      <meridiemNames><meridiem>AM</meridiem><meridiem>PM</meridiem></meridiemNames>
      <eraNames><era>BC</era><era>AD</era></eraNames>
    </calendarSymbols>
    <datePatterns><datePattern name="full">EEEE, MMMM D, YYYY</datePattern><datePattern name="long">MMMM D, YYYY</datePattern><datePattern name="med">MMM D, YYYY</datePattern><datePattern name="short">M/D/YY</datePattern></datePatterns>
    <timePatterns><timePattern name="full">h:MM:SS A Z</timePattern><timePattern name="long">h:MM:SS A Z</timePattern><timePattern name="med">h:MM:SS A</timePattern><timePattern name="short">h:MM A</timePattern></timePatterns>
    <numberPatterns><numberPattern name="numeric">z,zz9.zzz</numberPattern><numberPattern name="currency">$z,zz9.99</numberPattern><numberPattern name="percent">z,zz9%%</numberPattern></numberPatterns>
    <numberSymbols><numberSymbol name="decimal">.</numberSymbol><numberSymbol name="grouping">,</numberSymbol><numberSymbol name="percent">%%</numberSymbol><numberSymbol name="minus">-</numberSymbol><numberSymbol name="zero">0</numberSymbol></numberSymbols>
    <currencySymbols><currencySymbol name="symbol">$</currencySymbol><currencySymbol name="isoname">USD</currencySymbol><currencySymbol name="decimal">.</currencySymbol></currencySymbols>
  </locale>
  <locale name="de_DE" desc="German (Germany)">
    <calendarSymbols name="gregorian">
      <monthNames><month>Januar</month><month>Februar</month><month>M&#228;rz</month><month>April</month><month>Mai</month><month>Juni</month><month>Juli</month><month>August</month><month>September</month><month>Oktober</month><month>November</month><month>Dezember</month></monthNames>
      <monthNames abbr="1"><month>Jan</month><month>Feb</month><month>M&#228;r</month><month>Apr</month><month>Mai</month><month>Jun</month><month>Jul</month><month>Aug</month><month>Sep</month><month>Okt</month><month>Nov</month><month>Dez</month></monthNames>
      <dayNames><day>Sonntag</day><day>Montag</day><day>Dienstag</day><day>Mittwoch</day><day>Donnerstag</day><day>Freitag</day><day>Samstag</day></dayNames>
      <dayNames abbr="1"><day>So</day><day>Mo</day><day>Di</day><day>Mi</day><day>Do</day><day>Fr</day><day>Sa</day></dayNames>
      <meridiemNames><meridiem>vorm.</meridiem><meridiem>nachm.</meridiem></meridiemNames>
      <eraNames><era>v. Chr.</era><era>n. Chr.</era></eraNames>
    </calendarSymbols>
    <datePatterns><datePattern name="full">EEEE, D. MMMM YYYY</datePattern><datePattern name="long">D. MMMM YYYY</datePattern><datePattern name="med">DD.MM.YYYY</datePattern><datePattern name="short">DD.MM.YY</datePattern></datePatterns>
    <timePatterns><timePattern name="full">HH:MM' Uhr 'Z</timePattern><timePattern name="long">HH:MM:SS Z</timePattern><timePattern name="med">HH:MM:SS</timePattern><timePattern name="short">HH:MM</timePattern></timePatterns>
    <numberPatterns><numberPattern name="numeric">z.zz9,zzz</numberPattern><numberPattern name="currency">z.zz9,99 $</numberPattern><numberPattern name="percent">z.zz9%%</numberPattern></numberPatterns>
    <numberSymbols><numberSymbol name="decimal">,</numberSymbol><numberSymbol name="grouping">.</numberSymbol><numberSymbol name="percent">%%</numberSymbol><numberSymbol name="minus">-</numberSymbol><numberSymbol name="zero">0</numberSymbol></numberSymbols>
    <currencySymbols><currencySymbol name="symbol">&#8364;</currencySymbol><currencySymbol name="isoname">EUR</currencySymbol><currencySymbol name="decimal">,</currencySymbol></currencySymbols>
  </locale>
</localeSet>"""


def xfa_png():
    """A 2 x 2 RGB PNG, Base64."""
    import base64
    import struct

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"\x00\xff\x00\x00\x00\xff\x00\x00\x00\x00\xff\xff\xff\xff"
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    return base64.b64encode(png).decode()


def xfa_packets():
    return [("preamble", '<?xml version="1.0" encoding="UTF-8"?>\n<xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/">\n'),
            ("template", XFA_TEMPLATE % {"png": xfa_png()}),
            ("localeSet", XFA_LOCALES % {}),
            ("datasets", XFA_DATA),
            ("postamble", "\n</xdp:xdp>\n")]


def xfa_form(as_stream):
    """The AcroForm side of the XFA fields: every field a widget of its own below form1."""
    form = Form()
    top = form.reserve()
    kids = []
    y = [700]

    def widget(name, ft, extra=""):
        num = merged(form, 0, name, ft, [72, y[0], 272, y[0] + 20], extra + " /DA (/Helv 10 Tf 0 g)", parent=top)
        y[0] -= 30
        kids.append(num)
        return num

    for name in ("amount", "due", "code", "note"):
        widget(name, "Tx", "/V (old)")
    widget("secret", "Tx", "/Ff 8192")
    widget("pin", "Tx", "/Ff 16777216 /MaxLen 4")
    widget("agree", "Btn", "/V /1 /AS /1 " + on_off_ap(form, "1"))
    size, _ = field_with_widgets(form, "size", "/FT /Btn /Ff 49152 /V /M",
                                 [(0, [72 + 30 * i, 430, 92 + 30 * i, 450], on_off_ap(form, s) + " /AS " +
                                   ("/M" if s == "M" else "/Off")) for i, s in enumerate("SML")], parent=top)
    kids.append(size)
    widget("fruit", "Ch", "/Ff 131072 /Opt [[(a) (Apple)] [(p) (Pear)] [(u) (Plum)]] /V (p)")
    widget("colour", "Ch", "/Opt [(Red) (Green) (Blue)] /V (Green)")
    widget("photo", "Btn", "/Ff 65536")
    form.put(top, "<< /T (form1) /Kids [%s] >>" % " ".join("%d 0 R" % k for k in kids))
    form.top(top)
    packets = xfa_packets()
    if as_stream:
        num = form.stream("", "".join(text for _, text in packets).encode("utf-8"))
        form.acro_extra = "/XFA %d 0 R" % num
    else:
        refs = []
        for name, text in packets:
            refs.append("(%s) %d 0 R" % (name, form.stream("", text.encode("utf-8"))))
        form.acro_extra = "/XFA [%s]" % " ".join(refs)
    return form.build()


def xfa_forms(out, m):
    write(out, "xfa_packets.pdf", xfa_form(False), m, "xfa", packets="array")
    write(out, "xfa_stream.pdf", xfa_form(True), m, "xfa", packets="stream")


# ---------------------------------------------------------------------------------------------
# XFA rendering: one pageArea with draws, fields and a content area holding positioned and flowed
# subforms and a table; beside it a plain PDF page drawing the same marks at the same places.
# Coordinates are whole points, multiples of 12 wherever a fill ends, so that the fills (moved to
# pixel centres of the point grid) end within 0.05 px of pixel edges at 150 dpi, where an aliased
# fill and an antialiased one agree.

def _edge(t=1, colour="0,0,0", extra=""):
    return '<edge thickness="%gpt" %s><color value="%s"/></edge>' % (t, extra, colour)


def _fill(colour, inner=""):
    return '<fill><color value="%s"/>%s</fill>' % (colour, inner)


def _draw(x, y, w, h, value="", border="", extra=""):
    return ('<draw x="%gpt" y="%gpt" w="%gpt" h="%gpt" %s>%s<value>%s</value></draw>'
            % (x, y, w, h, extra, border, value))


XFA_RENDER_TEMPLATE = """<template xmlns="http://www.xfa.org/schema/xfa-template/3.3/">
  <subform name="form1" layout="position">
    <pageSet>
      <pageArea name="Page1">
        <contentArea x="300pt" y="36pt" w="276pt" h="700pt"/>
        <medium stock="letter" short="612pt" long="792pt"/>
        %(page_items)s
      </pageArea>
    </pageSet>
    %(form_items)s
  </subform>
</template>"""

XFA_RENDER_DATA = """<xfa:datasets xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/">
  <xfa:data><form1><name>Ada</name><agree>1</agree><fruit>Pear</fruit><colour>Blue</colour></form1></xfa:data>
</xfa:datasets>"""


def xfa_render_form():
    """The XFA packets, the marks the renderer must draw (for the reference page) and the text
    areas that the comparison masks."""
    marks, masks = [], []

    def snap(v):
        return int(v) + (0.5 if v > 0 else -0.5)

    def fill(x, y, w, h, colour, gradient=None, clip=False, origin=(0, 0)):
        # Snapped in the coordinates of the container that holds the fill.
        l, t, r, b = snap(x), snap(y), snap(x + w), snap(y + h)
        if clip:
            # Cells of rows from the left are clipped to their rectangles.
            l, t, r, b = max(l, x), max(t, y), min(r, x + w), min(b, y + h)
        dx, dy = origin
        marks.append(("fill", l + dx, t + dy, r + dx, b + dy, colour, gradient, (x + dx, y + dy, w, h)))

    def outline(x, y, w, h, t, colour=(0, 0, 0), clip=None):
        # A widget's border is clipped to its field's rectangle.
        marks.append(("outline", x, y, w, h, t, colour, clip))

    def line(x0, y0, x1, y1, t, colour=(0, 0, 0), cap="square"):
        marks.append(("line", x0, y0, x1, y1, t, colour, cap))

    page, form = [], []
    # Border kinds: one edge centred, edges outside (left hand), four separate edges inside.
    page.append(_draw(36, 36, 96, 48, "", '<border>%s%s</border>' % (_edge(1.92), _fill("255,200,0"))))
    fill(36, 36, 96, 48, (255, 200, 0))
    outline(36, 36, 96, 48, 1.92)
    page.append(_draw(156, 36, 96, 48, "", '<border hand="left">%s%s</border>'
                      % (_edge(3.84, "0,0,255"), _fill("255,0,0", '<linear type="toRight"><color value="0,0,255"/></linear>'))))
    fill(156, 36, 96, 48, (255, 0, 0), ("x", (0, 0, 255)))
    outline(156 - 1.92, 36 - 1.92, 96 + 3.84, 48 + 3.84, 3.84, (0, 0, 255))
    page.append(_draw(36, 108, 96, 48, "", '<border hand="right">%s%s%s%s</border>'
                      % (_edge(1.92, "255,0,0"), _edge(3.84, "0,128,0"), _edge(1.92, "0,0,255"), _edge(3.84, "128,0,128"))))
    # Inside: top and bottom move in by half their thickness, left and right by half theirs.
    x0, y0, x1, y1 = 36 + 1.92, 108 + 0.96, 132 - 1.92, 156 - 0.96
    for (a, b, c, d, t, col) in ((x0, y0, x1, y0, 1.92, (255, 0, 0)), (x1, y0, x1, y1, 3.84, (0, 128, 0)),
                                 (x1, y1, x0, y1, 1.92, (0, 0, 255)), (x0, y1, x0, y0, 3.84, (128, 0, 128))):
        line(a, b, c, d, t, col)
    # A rectangle content with a vertical gradient and a dashed-free edge.
    page.append(_draw(156, 108, 96, 48, '<rectangle>%s%s</rectangle>'
                      % (_edge(0.96), _fill("255,255,255", '<linear type="toBottom"><color value="0,160,0"/></linear>'))))
    fill(156, 108, 96, 48, (255, 255, 255), ("y", (0, 160, 0)))
    outline(156, 108, 96, 48, 0.96)
    # Arcs: a circle in an 80 x 40 box, a filled quarter pie, an ellipse.
    page.append(_draw(36, 180, 80, 40, '<arc circular="1">%s%s</arc>' % (_edge(1.44), _fill("0,200,255"))))
    marks.append(("ellipse", 76, 200, 20, 20, 1.44, (0, 200, 255)))
    page.append(_draw(136, 180, 80, 80, '<arc startAngle="0" sweepAngle="90">%s%s</arc>' % (_edge(0.96), _fill("255,100,100"))))
    marks.append(("pie", 176, 220, 40, 0, 90, 0.96, (255, 100, 100)))
    page.append(_draw(226, 180, 60, 40, '<arc>%s</arc>' % _edge(0.96)))
    marks.append(("ellipse", 256, 200, 30, 20, 0.96, None))
    # Lines: a horizontal one and a rising diagonal.
    page.append(_draw(36, 288, 200, 0, '<line>%s</line>' % _edge(1.44, "0,0,128", 'cap="butt"')))
    line(36, 288, 236, 288, 1.44, (0, 0, 128), "butt")
    page.append(_draw(36, 290, 60, 30, '<line slope="/">%s</line>' % _edge(0.96, "0,0,0", 'cap="butt"')))
    line(36, 320, 96, 290, 0.96, (0, 0, 0), "butt")
    # Fields: text with a left caption of reserve 50, a check button, a drop-down list.
    page.append('<field name="name" x="36pt" y="340pt" w="200pt" h="20pt"><ui><textEdit><border>%s</border></textEdit></ui>'
                '<caption placement="left" reserve="50pt"><value><text>Name</text></value></caption></field>' % _edge(0.96))
    outline(86, 340, 150, 20, 0.96, clip=(36, 340, 200, 20))
    masks += [(36, 340, 50, 20), (88, 342, 146, 16)]
    page.append('<field name="agree" x="36pt" y="380pt" w="20pt" h="20pt"><ui><checkButton size="12pt" mark="cross">'
                '<border>%s</border></checkButton></ui><items><integer>1</integer><integer>0</integer></items></field>' % _edge(0.96))
    outline(36, 384, 12, 12, 0.96, clip=(36, 380, 20, 20))
    line(39, 387, 45, 393, 1, cap="butt")
    line(45, 387, 39, 393, 1, cap="butt")
    page.append('<field name="fruit" x="36pt" y="420pt" w="120pt" h="20pt"><ui><choiceList><border>%s</border></choiceList></ui>'
                '<items><text>Apple</text><text>Pear</text></items></field>' % _edge(0.96))
    outline(36, 420, 120, 20, 0.96, clip=(36, 420, 120, 20))
    marks.append(("rect", 146, 420, 10, 20, (192, 192, 192)))
    marks.append(("poly", [(148.5, 430 - 10 / 6.0), (153.5, 430 - 10 / 6.0), (151, 430 + 10 / 6.0)], (0, 0, 0)))
    masks.append((38, 422, 106, 16))
    # A hidden draw and one left out when printing; the reference is the screen page.
    page.append(_draw(36, 460, 50, 20, '<rectangle><edge presence="hidden"/>%s</rectangle>' % _fill("255,0,0"), "", 'presence="hidden"'))
    page.append(_draw(96, 456, 48, 24, '<rectangle><edge presence="hidden"/>%s</rectangle>' % _fill("128,128,255"), "", 'relevant="-print"'))
    fill(96, 456, 48, 24, (128, 128, 255))
    # The other fill kinds: radial, and pattern and stipple painted in their colour.
    page.append(_draw(36, 504, 96, 48, "", '<border>%s%s</border>'
                      % (_edge(0.96, "0,0,0", 'presence="hidden"'),
                         _fill("255,0,0", '<radial type="toEdge"><color value="0,0,255"/></radial>'))))
    fill(36, 504, 96, 48, (255, 0, 0), ("r", (0, 0, 255)))
    for x, kind in ((156, "pattern"), (216, "stipple")):
        page.append(_draw(x, 504, 48, 48, "", '<border>%s%s</border>'
                          % (_edge(0.96, "0,0,0", 'presence="hidden"'),
                             _fill("0,128,0", '<%s><color value="255,255,255"/></%s>' % (kind, kind)))))
        fill(x, 504, 48, 48, (0, 128, 0))
    # Captions in the other placements, with reserves: the widget's border shows the space left.
    for name, x, y, w, h, placement, reserve, content, caption in (
            ("ctop", 36, 576, 96, 36, "top", 12, (36, 588, 96, 24), (36, 576, 96, 12)),
            ("cbottom", 156, 576, 96, 36, "bottom", 12, (156, 576, 96, 24), (156, 600, 96, 12)),
            ("cright", 36, 636, 120, 24, "right", 36, (36, 636, 84, 24), (120, 636, 36, 24)),
            ("cinline", 168, 636, 96, 24, "inline", 0, (168, 636, 96, 24), (168, 636, 96, 24))):
        page.append('<field name="%s" x="%dpt" y="%dpt" w="%dpt" h="%dpt"><ui><textEdit><border>%s</border></textEdit>'
                    '</ui><caption placement="%s" reserve="%dpt"><value><text>%s</text></value></caption></field>'
                    % (name, x, y, w, h, _edge(0.96), placement, reserve, name.capitalize()))
        outline(*content, 0.96, clip=(x, y, w, h))
        cx, cy, cw, ch = caption
        masks.append((cx + 1, cy + 1, cw - 2, ch - 2))
        masks.append((content[0] + 1, content[1] + 1, content[2] - 2, content[3] - 2))
    # The content area (300, 36): a stack, a flow of rows and a table.
    ox, oy = 300, 36
    stack = ('<subform name="stack" layout="tb" x="0pt" y="0pt" w="120pt" h="120pt"><border>%s</border>'
             % _edge(0.96) + _draw(0, 0, 120, 36, '<rectangle><edge presence="hidden"/>%s</rectangle>' % _fill("0,160,0")) +
             _draw(0, 0, 120, 40, '<rectangle><edge presence="hidden"/>%s</rectangle>' % _fill("255,0,0"), "", 'presence="hidden"') +
             _draw(0, 0, 120, 24, '<rectangle><edge presence="hidden"/>%s</rectangle>' % _fill("255,255,0")) + '</subform>')
    form.append(stack)
    outline(ox, oy, 120, 120, 0.96)
    fill(0, 0, 120, 36, (0, 160, 0), origin=(ox, oy))
    fill(0, 36, 120, 24, (255, 255, 0), origin=(ox, oy))
    flow = ('<subform name="flow" layout="lr-tb" x="0pt" y="144pt" w="108pt" h="72pt">' +
            _draw(0, 0, 60, 24, '<rectangle><edge presence="hidden"/>%s</rectangle>' % _fill("255,0,0")) +
            _draw(0, 0, 60, 24, '<rectangle><edge presence="hidden"/>%s</rectangle>' % _fill("0,0,255")) +
            _draw(0, 0, 36, 24, '<rectangle><edge presence="hidden"/>%s</rectangle>' % _fill("0,160,0")) + '</subform>')
    form.append(flow)
    fill(0, 0, 60, 24, (255, 0, 0), origin=(ox, oy + 144))
    fill(0, 24, 60, 24, (0, 0, 255), origin=(ox, oy + 144))
    fill(60, 24, 36, 24, (0, 160, 0), origin=(ox, oy + 144))
    cell = lambda w, colour, extra="": _draw(0, 0, w, 24, '<rectangle><edge presence="hidden"/>%s</rectangle>' % _fill(colour), "", extra)
    table = ('<subform name="grid" layout="table" columnWidths="48pt 84pt" x="0pt" y="240pt" w="132pt" h="48pt">'
             '<subform layout="row" h="24pt"><border>%s</border>%s%s</subform>'
             '<subform layout="row" h="24pt"><border>%s</border>%s</subform></subform>'
             % (_edge(0.96), cell(10, "200,200,200"), cell(10, "255,128,0"), _edge(0.96), cell(10, "0,128,255", 'colSpan="2"')))
    form.append(table)
    # Cells take the width of their columns, the rows' height; the row border is drawn first.
    outline(ox, oy + 240, 132, 24, 0.96)
    fill(0, 0, 48, 24, (200, 200, 200), clip=True, origin=(ox, oy + 240))
    fill(48, 0, 84, 24, (255, 128, 0), clip=True, origin=(ox, oy + 240))
    outline(ox, oy + 264, 132, 24, 0.96)
    fill(0, 24, 132, 24, (0, 128, 255), clip=True, origin=(ox, oy + 240))
    # A positioned subform with a draw rotated by 90 degrees about its top-left corner.
    form.append('<subform name="turned" x="150pt" y="0pt" w="120pt" h="120pt">%s</subform>'
                % _draw(20, 100, 80, 20, '<rectangle>%s</rectangle>' % _edge(1.92, "0,0,0"), "", 'rotate="90"'))
    marks.append(("outline_rot", ox + 150 + 20, oy + 100, 80, 20, 1.92))
    template = XFA_RENDER_TEMPLATE % {"page_items": "\n        ".join(page), "form_items": "\n    ".join(form)}
    return template, marks, masks


def xfa_render_reference(path, marks):
    """The reference page: the same marks drawn as plain PDF."""
    import math
    from reportlab.pdfgen import canvas
    from reportlab.lib.colors import Color

    H = 792
    c = canvas.Canvas(path, pagesize=(612, H))
    rgb = lambda t: Color(t[0] / 255.0, t[1] / 255.0, t[2] / 255.0)
    for mark in marks:
        kind = mark[0]
        c.saveState()
        if kind == "fill":
            _, l, t, r, b, colour, gradient, raw = mark
            if gradient:
                p = c.beginPath()
                p.rect(l, H - b, r - l, b - t)
                c.clipPath(p, stroke=0, fill=0)
                x, y, w, h = raw
                if gradient[0] == "r":
                    c.radialGradient(x + w / 2, H - (y + h / 2), math.hypot(w / 2, h / 2),
                                     (rgb(colour), rgb(gradient[1])), extend=True)
                elif gradient[0] == "x":
                    c.linearGradient(x, H - (y + h / 2), x + w, H - (y + h / 2), (rgb(colour), rgb(gradient[1])), extend=True)
                else:
                    c.linearGradient(x + w / 2, H - y, x + w / 2, H - (y + h), (rgb(colour), rgb(gradient[1])), extend=True)
            else:
                c.setFillColor(rgb(colour))
                c.rect(l, H - b, r - l, b - t, stroke=0, fill=1)
        elif kind == "outline":
            _, x, y, w, h, t, colour, clip = mark
            if clip:
                p = c.beginPath()
                p.rect(clip[0], H - clip[1] - clip[3], clip[2], clip[3])
                c.clipPath(p, stroke=0, fill=0)
            c.setStrokeColor(rgb(colour))
            c.setLineWidth(t)
            # The renderer's pens have a miter limit below 1: their corners are bevelled.
            c.setLineJoin(2)
            c.rect(x, H - y - h, w, h, stroke=1, fill=0)
        elif kind == "outline_rot":
            _, x, y, w, h, t = mark
            c.translate(x, H - y)
            c.rotate(90)
            c.setLineWidth(t)
            c.setLineJoin(2)
            c.rect(0, -h, w, h, stroke=1, fill=0)
        elif kind == "line":
            _, x0, y0, x1, y1, t, colour, cap = mark
            c.setStrokeColor(rgb(colour))
            c.setLineWidth(t)
            c.setLineCap(2 if cap == "square" else 0)
            c.line(x0, H - y0, x1, H - y1)
        elif kind == "ellipse":
            _, cx, cy, rx, ry, t, colour = mark
            c.setLineWidth(t)
            if colour:
                c.setFillColor(rgb(colour))
            c.ellipse(cx - rx, H - cy - ry, cx + rx, H - cy + ry, stroke=1, fill=1 if colour else 0)
        elif kind == "pie":
            _, cx, cy, r, start, extent, t, colour = mark
            c.setLineWidth(t)
            c.setFillColor(rgb(colour))
            c.wedge(cx - r, H - cy - r, cx + r, H - cy + r, start, extent, stroke=0, fill=1)
            p = c.beginPath()
            p.arc(cx - r, H - cy - r, cx + r, H - cy + r, start, extent)
            c.drawPath(p, stroke=1, fill=0)
        elif kind == "rect":
            _, x, y, w, h, colour = mark
            c.setFillColor(rgb(colour))
            c.rect(x, H - y - h, w, h, stroke=0, fill=1)
        elif kind == "poly":
            _, points, colour = mark
            c.setFillColor(rgb(colour))
            p = c.beginPath()
            p.moveTo(points[0][0], H - points[0][1])
            for x, y in points[1:]:
                p.lineTo(x, H - y)
            p.close()
            c.drawPath(p, stroke=0, fill=1)
        c.restoreState()
    c.showPage()
    c.save()


def xfa_render_forms(out, m):
    import json

    template, marks, masks = xfa_render_form()
    form = Form()
    packets = [xfa_packets()[0], ("template", template), ("datasets", XFA_RENDER_DATA), xfa_packets()[-1]]
    refs = ["(%s) %d 0 R" % (name, form.stream("", text.encode("utf-8"))) for name, text in packets]
    form.acro_extra = "/XFA [%s]" % " ".join(refs)
    write(out, "xfa_render.pdf", form.build(), m, "xfa_render")
    xfa_render_reference(os.path.join(out, "xfa_render.ref.pdf"), marks)
    with open(os.path.join(out, "xfa_render.mask.json"), "w") as f:
        json.dump({"page": [612, 792], "masks": masks}, f)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_form_fixtures.py OUTDIR\n")
        sys.exit(2)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    open(os.path.join(out, "manifest.txt"), "w").close()
    m = []
    reportlab_forms(out, m)
    raw_forms(out, m)
    many_fields(out, m, "many_5000.pdf", 5000, 100, "good")
    many_fields(out, m, "many_50000.pdf", 50000, 1000, "bench")
    hostile(out, m)
    save_forms(out, m)
    # FIXTURE BLOCKS: other fixture groups go below, each in its own function.
    appearance_forms(out, m)
    field_value_forms(out, m)
    xfa_forms(out, m)
    xfa_render_forms(out, m)
    appearance_copies(out, m)
    append_manifest(out, m)


if __name__ == "__main__":
    main()
