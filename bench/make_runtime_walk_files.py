#!/usr/bin/env python3
"""Files of the runtime walk benchmarks (runtime_walk_compare.sh).

  make_runtime_walk_files.py OUTDIR

form-2000.pdf             2,000 terminal fields over 40 pages, in a repeating mix: merged text
                          fields with values (every seventh outside ASCII), check boxes with on
                          and off appearances, radio families of three widgets, combo boxes and
                          list boxes with export values, and groups of two text fields with two
                          widgets each, under a group two deep every other time
tagged-outline-1000.pdf   a tagged file of 1,000 pages with attribute objects, classes and an
                          outline of 2,020 items (tagged_fixture.py)
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "data"))
sys.path.insert(0, os.path.join(here, "..", "tests", "pdf", "document"))
from make_form_fixtures import Form, field_with_widgets, merged, pdf_name, pdf_text  # noqa: E402
from tagged_fixture import tagged  # noqa: E402

FIELDS = 2000
PAGES = 40


def appearance(form, state):
    """On and off appearances for a check box or radio widget whose on state is `state`."""
    on = form.stream("/Type /XObject /Subtype /Form /BBox [0 0 12 12] /Resources << /Font << /ZaDb 4 0 R >> >>",
                     b"0 g BT /ZaDb 10 Tf 1 2 Td (4) Tj ET")
    off = form.stream("/Type /XObject /Subtype /Form /BBox [0 0 12 12]", b"")
    return "/AP << /N << %s %d 0 R /Off %d 0 R >> >>" % (pdf_name(state), on, off)


def form_file():
    f = Form(pages=PAGES)
    check = {"Yes": appearance(f, "Yes")}
    radio = {s: appearance(f, s) for s in ("a", "b", "c")}
    per_page = FIELDS // PAGES
    made = 0
    slot = 0
    while made < FIELDS:
        page = min(made // per_page, PAGES - 1)
        row, col = divmod(slot % 60, 3)
        slot += 1
        x, y = 30 + col * 190, 770 - row * 12
        rect = [x, y - 10, x + 180, y]
        kind = slot % 8
        value = "value %d" % made + (" \u00e9\u4e2d" if made % 7 == 3 else "")
        if kind in (0, 1, 2) or FIELDS - made < 2:
            merged(f, page, "text%04d" % made, "Tx", rect, "/V %s /DA (/Helv 9 Tf 0 g)" % pdf_text(value))
            made += 1
        elif kind == 3:
            on = made % 2 == 0
            merged(f, page, "check%04d" % made, "Btn", [x, y - 10, x + 10, y],
                   "%s /V /%s /AS /%s" % (check["Yes"], "Yes" if on else "Off", "Yes" if on else "Off"))
            made += 1
        elif kind == 4:
            chosen = "abc"[made % 3]
            widgets = [(page, [x + 14 * k, y - 10, x + 14 * k + 10, y],
                        "%s /AS /%s" % (radio[s], s if s == chosen else "Off")) for k, s in enumerate("abc")]
            field_with_widgets(f, "radio%04d" % made, "/FT /Btn /Ff 49152 /V /%s" % chosen, widgets)
            made += 1
        elif kind == 5:
            merged(f, page, "combo%04d" % made, "Ch", rect,
                   "/Ff 131072 /Opt [(one) (two) (three)] /V (%s) /DA (/Helv 9 Tf 0 g)" % ("one", "two", "three")[made % 3])
            made += 1
        elif kind == 6:
            merged(f, page, "list%04d" % made, "Ch", rect,
                   "/Opt [[(e1) (First)] [(e2) (Second)] [(e3) (Third)]] /V (e%d) /DA (/Helv 9 Tf 0 g)" % (1 + made % 3))
            made += 1
        else:
            outer = f.reserve() if made % 4 == 1 else None
            grp = f.reserve()
            kids = []
            for k in range(2):
                widgets = [(page, [x, y - 10, x + 85, y], ""), (page, [x + 95, y - 10, x + 180, y], "")]
                num, _ = field_with_widgets(f, "t%d" % k, "/FT /Tx /V (kid %d of %d) /DA (/Helv 9 Tf 0 g)" % (k, made),
                                            widgets, parent=grp, top=False)
                kids.append(num)
            par = " /Parent %d 0 R" % outer if outer else ""
            f.put(grp, "<< /T (group%04d) /Kids [%s]%s >>" % (made, " ".join("%d 0 R" % k for k in kids), par))
            if outer:
                f.put(outer, "<< /T (outer%04d) /Kids [%d 0 R] >>" % (made, grp))
                f.top(outer)
            else:
                f.top(grp)
            made += 2
    return f.build()


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_runtime_walk_files.py OUTDIR\n")
        sys.exit(2)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in (("form-2000.pdf", form_file),
                       ("tagged-outline-1000.pdf", lambda: tagged(1000, attributes=True, with_outline=True))):
        path = os.path.join(out, name)
        if not os.path.exists(path):
            with open(path, "wb") as f:
                f.write(make())


if __name__ == "__main__":
    main()
