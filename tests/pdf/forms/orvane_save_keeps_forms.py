#!/usr/bin/env python3
"""Checks that a plain `orvane save` keeps every form it is given: on each form fixture
(tests/data/make_form_fixtures.py, groups "good", "qa" and "save"), qpdf's acroform JSON and
pdftk's field dump of the source and of the saved file list the same fields (full name, type,
flags, value) with the same widgets (page and state), and `qpdf --check` of the saved file
reports no loop. The expected differences of a file are listed in its manifest line (diff=):
"merge:NAME" (sibling fields NAME become one field that keeps the earlier value: their widgets
are compared without values), "blind:NAME" (a field on no page is dropped), "repair:NAME" (a
widget that Fields does not reach is listed, which pdftk then shows).

  orvane_save_keeps_forms.py ORVANE FIXTURE_DIR
"""
import collections
import json
import os
import subprocess
import sys
import tempfile


def run(args):
    r = subprocess.run(args, capture_output=True, timeout=300)
    return r.returncode, r.stdout.decode("utf-8", "replace") + r.stderr.decode("utf-8", "replace")


def qpdf_widgets(path, skip, merged):
    code, out = run(["qpdf", "--json=2", "--json-key=acroform", path])
    if code not in (0, 3):
        raise AssertionError("qpdf failed on %s: %s" % (path, out[:200]))
    fields = json.loads(out[:out.rfind("}") + 1])["acroform"]["fields"]
    return collections.Counter(
        (f["fullname"], f["fieldtype"], f["fieldflags"],
         None if f["fullname"] in merged else json.dumps(f["value"]), f["pageposfrom1"],
         f["annotation"].get("appearancestate"))
        for f in fields if f["fullname"] not in skip)


def pdftk_fields(path, skip):
    code, out = run(["pdftk", path, "dump_data_fields_utf8"])
    if code != 0:
        raise AssertionError("pdftk failed on %s" % path)
    records, current = [], None
    for line in out.splitlines():
        if line == "---":
            current = collections.defaultdict(list)
            records.append(current)
        elif current is not None and ": " in line:
            key, value = line.split(": ", 1)
            current[key].append(value)
    return collections.Counter(
        (tuple(r.get("FieldName", [])), tuple(r.get("FieldType", [])), tuple(r.get("FieldFlags", [])),
         tuple(r.get("FieldValue", [])), tuple(sorted(r.get("FieldStateOption", []))))
        for r in records if not set(r.get("FieldName", [])) & skip)


def compare(orvane, path, diffs, scratch):
    skip = {d.split(":", 1)[1] for d in diffs if d.split(":", 1)[0] in ("blind", "repair")}
    merged = {d.split(":", 1)[1] for d in diffs if d.startswith("merge:")}
    saved = os.path.join(scratch, "saved.pdf")
    code, out = run([orvane, "save", path, saved])
    if code != 0:
        return ["orvane save exited with %d: %s" % (code, out[:200])]
    problems = []
    before, after = qpdf_widgets(path, skip, merged), qpdf_widgets(saved, skip, merged)
    if before != after:
        problems.append("qpdf: lost %s, gained %s" % (sorted(before - after), sorted(after - before)))
    # pdftk also lists the group above a merged field once the merge gave it a field node.
    groups = {name.rsplit(".", 1)[0] for name in merged if "." in name}
    before, after = pdftk_fields(path, skip | merged | groups), pdftk_fields(saved, skip | merged | groups)
    if before != after:
        problems.append("pdftk: lost %s, gained %s" % (sorted(before - after), sorted(after - before)))
    code, out = run(["qpdf", "--check", saved])
    if "loop" in out:
        problems.append("qpdf --check: %s" % out.strip().splitlines()[-1])
    return problems


def main():
    orvane, fixtures = sys.argv[1], sys.argv[2]
    failures = checked = 0
    with tempfile.TemporaryDirectory() as scratch, open(os.path.join(fixtures, "manifest.txt")) as manifest:
        for line in manifest:
            parts = line.split()
            if len(parts) < 2 or parts[1] not in ("good", "qa", "save"):
                continue
            traits = dict(p.split("=", 1) for p in parts[2:] if "=" in p)
            diffs = [d for d in traits.get("diff", "").split(",") if d]
            try:
                problems = compare(orvane, os.path.join(fixtures, parts[0]), diffs, scratch)
            except (AssertionError, subprocess.TimeoutExpired, ValueError) as e:
                problems = [str(e)]
            checked += 1
            for p in problems:
                failures += 1
                print("%s: %s" % (parts[0], p))
    if failures or checked == 0:
        print("%d differences in %d files" % (failures, checked))
        sys.exit(1)
    print("orvane save keeps the forms of %d files" % checked)


if __name__ == "__main__":
    main()
