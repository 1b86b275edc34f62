#!/usr/bin/env python3
"""Filling forms: the same values set by `orvane fill` and by `pdftk FILE fill_form DATA.xfdf` give
the same V and AS in qpdf's JSON; every save passes `qpdf --check`; `--incremental` only
appends to the original bytes. Hostile forms end in time with a result or a clean error.

  orvane_fill_vs_pdftk.py ORVANE [FIXTURES]

FIXTURES is the directory tests/data/make_form_fixtures.py wrote; without it the fixtures are
made into a temporary directory.
"""
import json
import os
import subprocess
import sys
import tempfile
import time
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "..", "data")
sys.path.insert(0, FIXTURES)
from make_form_fixtures import Form, merged, on_off_ap  # noqa: E402

# file, then (field, value, how) with how: set, check or select (indexes for orvane, the
# export value for pdftk).
CASES = [
    ("rl_all_types.pdf", [("name", "Bob", "set"), ("notes", "two words", "set"), ("agree", "Off", "check"),
                          ("spam", "Yes", "check"), ("colour", "blue", "check"), ("fruit", "apple", "set"),
                          ("days", "2:Wed", "select")]),
    ("raw_radio_aba.pdf", [("radio", "B", "check")]),
    ("raw_merged_split.pdf", [("name", "Hopper", "set"), ("addr", "Elm St", "set")]),
    ("raw_deep.pdf", [("a.b.c.leaf", "deeper", "set")]),
    # Kids that inherit FT, Ff, DA, MaxLen and Opt from their groups.
    ("raw_inherit.pdf", [("txt.a", "inherited", "set"), ("txt.b", "own", "set"), ("ch.pick", "three", "set")]),
    ("raw_text_kinds.pdf", [("multi", "one\rtwo", "set"), ("secret", "pw", "set"), ("comb", "54321", "set")]),
    ("raw_unicode.pdf", None),
]

HOSTILE = [
    ("hostile_comb_maxlen.pdf", ["--set", "comb=1234"]),
    ("hostile_ti.pdf", ["--select", "list=1"]),
    ("hostile_million_options.pdf", ["--select", "many=999999"]),
    ("hostile_pmd.pdf", ["--set", "pmd=barcode"]),
    ("hostile_dataprep_bomb.pdf", ["--set", "bomb=small"]),
    ("hostile_dataprep_gigabyte.pdf", ["--set", "gig=small"]),
    ("hostile_rect.pdf", ["--set", "nan=x"]),
    ("hostile_mk_r45.pdf", ["--set", "r45=y"]),
    ("hostile_da_size.pdf", ["--set", "huge=z"]),
    ("hostile_bs_width.pdf", ["--set", "bsw=w"]),
    ("hostile_parent_cycle.pdf", ["--regenerate"]),
    ("hostile_kids_cycle.pdf", ["--set", "ok=still"]),
    ("hostile_two_parents.pdf", ["--reset"]),
    ("hostile_deep_parent.pdf", ["--regenerate"]),
]


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def fields(path):
    out = run(["qpdf", "--json=2", "--json-key=acroform", path], text=True)
    data = json.loads(out.stdout)
    result = {}
    for f in data["acroform"]["fields"]:
        result.setdefault(f["fullname"], []).append((f.get("value"), f["annotation"].get("appearancestate")))
    return result


def qpdf_ok(path):
    r = run(["qpdf", "--check", path])
    return r.returncode in (0, 3) and b"No syntax or stream encoding errors" in r.stdout


def qpdf_warnings(path):
    """What qpdf --check warns about, without the file's name and the objects' places."""
    r = run(["qpdf", "--check", path])
    return {line.split("): ")[-1] for line in r.stderr.decode(errors="replace").splitlines()
            if line.startswith("WARNING")}


def save_ok(source, out):
    """A save passes qpdf --check, or warns only as qpdf warns about the source (a token the
    file holds that qpdf does not read is written back as it stood)."""
    if qpdf_ok(out):
        return True
    r = run(["qpdf", "--check", out])
    return r.returncode == 3 and qpdf_warnings(out) <= qpdf_warnings(source)


def unicode_case(out_dir):
    """A value outside ASCII for every text field of raw_unicode.pdf."""
    path = os.path.join(out_dir, "raw_unicode.pdf")
    data = json.loads(run(["qpdf", "--json=2", "--json-key=acroform", path], text=True).stdout)
    return [(f["fullname"], "\u00e9t\u00e9 \u0416", "set") for f in data["acroform"]["fields"]
            if f["fieldtype"] == "/Tx"]


def check_unicode_state(orvane, out_dir, tmp, failures):
    """States outside ASCII: the peer reads name bytes as Latin-1 and cannot set them, so the
    state is checked against the bytes: the name is written as UTF-8 and matches the kid whose
    state has those bytes."""
    out = os.path.join(tmp, "u.pdf")
    r = run([orvane, "fill", os.path.join(out_dir, "raw_unicode.pdf"), out, "--check", "\u00e9tat=\u00df"])
    latin = "/\u00df"
    got = fields(out).get("\u00e9tat") if r.returncode == 0 else None
    if got != [(latin, "/Off"), (latin, latin)]:
        failures.append("raw_unicode.pdf: UTF-8 state: %r (exit %d)" % (got, r.returncode))


def check_need_appearances(orvane, tmp, failures):
    """A form that asks readers to draw its widgets (NeedAppearances true), two of its three
    widgets without an appearance: a fill of one field draws every widget, and the flag goes, so
    that readers show the appearances written. qpdf's JSON is the judge."""
    f = Form(acro_extra="/NeedAppearances true")
    merged(f, 0, "filled", "Tx", [72, 700, 272, 720], "/DA (/Helv 12 Tf 0 g)")
    merged(f, 0, "other", "Tx", [72, 650, 272, 670], "/DA (/Helv 12 Tf 0 g) /V (kept)")
    merged(f, 0, "box", "Btn", [72, 600, 92, 620], "/V /Yes /AS /Yes " + on_off_ap(f, "Yes"))
    src, out = os.path.join(tmp, "na.pdf"), os.path.join(tmp, "na_filled.pdf")
    with open(src, "wb") as handle:
        data = f.build()
        handle.write(data if isinstance(data, bytes) else data.encode("latin-1"))
    r = run([orvane, "fill", src, out, "--set", "filled=new"])
    if r.returncode != 0:
        failures.append("NeedAppearances: fill failed: %s" % r.stderr.decode(errors="replace"))
        return
    objects = json.loads(run(["qpdf", "--json=2", "--json-key=qpdf", out], text=True).stdout)["qpdf"][1]
    acro = next(o["value"] for o in objects.values() if isinstance(o.get("value"), dict) and "/Fields" in o["value"])
    widgets = [o["value"] for o in objects.values()
               if isinstance(o.get("value"), dict) and o["value"].get("/Subtype") == "/Widget"]
    resolve = lambda v: objects["obj:" + v]["value"] if isinstance(v, str) and v.endswith(" R") else v  # noqa: E731
    drawn = [w for w in widgets if "/N" in (resolve(w.get("/AP")) or {})]
    if acro.get("/NeedAppearances") not in (None, False) or len(drawn) != 3:
        failures.append("NeedAppearances: %r after the fill, %d of %d widgets drawn"
                        % (acro.get("/NeedAppearances"), len(drawn), len(widgets)))


def check_fill_shows_values(orvane, tmp, failures):
    """A form that asks readers to draw nothing: the values a fill sets, a text and a choice,
    are what pdftotext reads from the widgets of the saved file, and nothing of the old ones."""
    f = Form()
    merged(f, 0, "words", "Tx", [72, 700, 272, 720], "/DA (/Helv 12 Tf 0 g) /V (Before)")
    merged(f, 0, "menu", "Ch", [72, 650, 272, 670],
           "/Ff 131072 /DA (/Helv 12 Tf 0 g) /Opt [(Plain) (Fancy)] /V (Plain)")
    src, out = os.path.join(tmp, "shows.pdf"), os.path.join(tmp, "shows_filled.pdf")
    with open(src, "wb") as handle:
        data = f.build()
        handle.write(data if isinstance(data, bytes) else data.encode("latin-1"))
    r = run([orvane, "fill", src, out, "--set", "words=Afterwards", "--set", "menu=Fancy"])
    if r.returncode != 0:
        failures.append("fill shows values: fill failed: %s" % r.stderr.decode(errors="replace"))
        return
    text = run(["pdftotext", out, "-"], text=True).stdout.split()
    if "Afterwards" not in text or "Fancy" not in text or "Before" in text or "Plain" in text:
        failures.append("fill shows values: pdftotext reads %r" % text)


def pdftk_states(path, name):
    out = run(["pdftk", path, "dump_data_fields_utf8"], text=True).stdout
    states, current = [], None
    for line in out.splitlines():
        if line.startswith("FieldName: "):
            current = line[len("FieldName: "):]
        elif line.startswith("FieldStateOption: ") and current == name:
            states.append(line[len("FieldStateOption: "):])
    return states


def xfdf(changes):
    body = "".join('<field name="%s"><value>%s</value></field>' % (escape(n, {'"': "&quot;"}),
                                                                   escape(v.split(":", 1)[-1]))
                   for n, v, _ in changes)
    return ('<?xml version="1.0" encoding="UTF-8"?><xfdf xmlns="http://ns.adobe.com/xfdf/" xml:space="preserve">'
            "<fields>%s</fields></xfdf>" % body)


def main():
    orvane = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        if len(sys.argv) > 2:
            out_dir = sys.argv[2]
        else:
            out_dir = os.path.join(tmp, "fixtures")
            r = run([sys.executable, os.path.join(FIXTURES, "make_form_fixtures.py"), out_dir])
            if r.returncode != 0:
                print(r.stderr.decode(errors="replace"))
                return 1
        for name, changes in CASES:
            src = os.path.join(out_dir, name)
            if changes is None:
                changes = unicode_case(out_dir)
            args = [orvane, "fill", src, os.path.join(tmp, "o.pdf")]
            for field, value, how in changes:
                if how == "select":
                    args += ["--select", "%s=%s" % (field, value.split(":")[0])]
                else:
                    args += ["--" + how, "%s=%s" % (field, value.replace("\r", "\n") if how == "set" else value)]
            r = run(args)
            if r.returncode != 0:
                failures.append("%s: orvane fill failed: %s" % (name, r.stderr.decode(errors="replace")))
                continue
            data = os.path.join(tmp, "d.xfdf")
            with open(data, "w", encoding="utf-8") as f:
                f.write(xfdf([(n, v.replace("\r", "\n"), h) for n, v, h in changes]))
            p = run(["pdftk", src, "fill_form", data, "output", os.path.join(tmp, "p.pdf")])
            if p.returncode != 0:
                failures.append("%s: pdftk failed: %s" % (name, p.stderr.decode(errors="replace")))
                continue
            ours, theirs = fields(os.path.join(tmp, "o.pdf")), fields(os.path.join(tmp, "p.pdf"))
            for field, _, _ in changes:
                if ours.get(field) != theirs.get(field):
                    failures.append("%s: %s: orvane %r, pdftk %r" % (name, field, ours.get(field), theirs.get(field)))
            if not qpdf_ok(os.path.join(tmp, "o.pdf")):
                failures.append("%s: the save fails qpdf --check" % name)
            # Each changed field's line follows, with the value set.
            lines = [json.loads(l) for l in r.stdout.decode().splitlines() if l.strip()]
            if len(lines) != len({c[0] for c in changes}):
                failures.append("%s: %d field lines for %d fields" % (name, len(lines), len(changes)))

        check_unicode_state(orvane, out_dir, tmp, failures)

        # An incremental save keeps the original bytes in front.
        src = os.path.join(out_dir, "raw_merged_split.pdf")
        inc = os.path.join(tmp, "inc.pdf")
        r = run([orvane, "fill", src, inc, "--set", "name=Appended", "--incremental"])
        original = open(src, "rb").read()
        saved = open(inc, "rb").read() if os.path.exists(inc) else b""
        if r.returncode != 0 or not saved.startswith(original) or len(saved) <= len(original):
            failures.append("incremental save does not only append (rc %d)" % r.returncode)
        elif [v for v, _ in fields(inc).get("name", [])] != ["u:Appended"] or not qpdf_ok(inc):
            failures.append("incremental save: %r" % fields(inc).get("name"))

        # An unknown field name exits with 1.
        r = run([orvane, "fill", src, os.path.join(tmp, "x.pdf"), "--set", "nosuch=1"])
        if r.returncode != 1:
            failures.append("unknown field: exit %d" % r.returncode)

        # A state that no widget of a check box or radio has is refused, and nothing is written.
        for name, field in (("raw_radio_aba.pdf", "radio"), ("rl_all_types.pdf", "spam")):
            out = os.path.join(tmp, "state.pdf")
            r = run([orvane, "fill", os.path.join(out_dir, name), out, "--check", field + "=Nowhere"])
            if r.returncode != 1 or os.path.exists(out) or b"Nowhere" not in r.stderr:
                failures.append("%s: state Nowhere: exit %d, written %s" % (name, r.returncode, os.path.exists(out)))

        check_need_appearances(orvane, tmp, failures)
        check_fill_shows_values(orvane, tmp, failures)

        for name, args in HOSTILE:
            out = os.path.join(tmp, "h.pdf")
            start = time.monotonic()
            try:
                r = run([orvane, "fill", os.path.join(out_dir, name), out] + args, timeout=60)
            except subprocess.TimeoutExpired:
                failures.append("%s: no end" % name)
                continue
            took = time.monotonic() - start
            text = r.stderr.decode(errors="replace")
            if r.returncode not in (0, 1) or "Sanitizer" in text or "runtime error" in text:
                failures.append("%s: exit %d %s" % (name, r.returncode, text[:400]))
            elif r.returncode == 0 and not save_ok(os.path.join(out_dir, name), out):
                failures.append("%s: the save fails qpdf --check" % name)
            print("%s: exit %d in %.2f s" % (name, r.returncode, took))

    for f in failures:
        print("FAIL", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
