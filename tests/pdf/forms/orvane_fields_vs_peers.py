#!/usr/bin/env python3
"""Checks `orvane fields` against qpdf's acroform JSON and pdftk's field dump on the form
fixtures (tests/data/make_form_fixtures.py): the same terminal fields by full name, with the
same type, flags, value, default value, choices, and widgets on the same pages in the same
states. The expected differences of a file are listed in its manifest line (diff=):
"repair:NAME" (a widget on a page that Fields does not reach: the engine and qpdf list it, pdftk
does not). pdftk reads names (state names) as Latin-1 where the engine reads them as
UTF-8 when they are valid UTF-8: the comparison undoes that.

  orvane_fields_vs_peers.py ORVANE FIXTURE_DIR
"""
import collections
import json
import os
import subprocess
import sys


def run(args):
    r = subprocess.run(args, capture_output=True, timeout=120)
    return r.returncode, r.stdout.decode("utf-8", "replace")


def ours(orvane, path):
    code, out = run([orvane, "fields", path])
    if code != 0:
        raise AssertionError("orvane fields %s exited with %d" % (path, code))
    return [json.loads(line) for line in out.splitlines() if line.strip()]


def qpdf_fields(path):
    code, out = run(["qpdf", "--json=2", "--json-key=acroform", path])
    if code not in (0, 3):
        raise AssertionError("qpdf failed on %s" % path)
    return json.loads(out)["acroform"]["fields"]


def pdftk_fields(path):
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
    return records


def qpdf_value(v):
    if v is None:
        return None
    if isinstance(v, str) and v.startswith("u:"):
        return v[2:]
    if isinstance(v, str) and v.startswith("/"):
        return v[1:]
    if isinstance(v, list):
        return [qpdf_value(x) for x in v]
    return v


def latin1(text):
    """A UTF-8 name as pdftk shows it: its bytes read as Latin-1."""
    try:
        return text.encode("utf-8").decode("latin-1")
    except UnicodeError:
        return text


def compare(orvane, path, diffs):
    problems = []
    mine = ours(orvane, path)
    by_name = collections.defaultdict(list)
    for f in mine:
        by_name[f["name"]].append(f)

    # qpdf: one entry per widget.
    peer = collections.defaultdict(list)
    for e in qpdf_fields(path):
        peer[e["fullname"]].append(e)
    if set(by_name) != set(peer):
        problems.append("names differ from qpdf: ours %s, qpdf %s" % (sorted(by_name), sorted(peer)))
    for name in sorted(set(by_name) & set(peer)):
        fields, entries = by_name[name], peer[name]
        widgets = sorted((w["page"], w["as"] or "") for f in fields for w in f["widgets"])
        theirs = sorted((e["pageposfrom1"], (e["annotation"].get("appearancestate") or "").lstrip("/"))
                        for e in entries)
        if widgets != theirs:
            problems.append("%s: widgets %s, qpdf %s" % (name, widgets, theirs))
        # Sibling fields of one name and different types are matched by type.
        for f in fields:
            match = [e for e in entries if e["fieldtype"] == "/" + (f["type"] or "")]
            if not match:
                problems.append("%s: no qpdf field of type %s" % (name, f["type"]))
                continue
            e = match[0]
            for key, mine_v, theirs_v in (("ff", f["ff"], e["fieldflags"]),
                                          ("value", f["value"], qpdf_value(e["value"])),
                                          ("default", f["default"], qpdf_value(e["defaultvalue"]))):
                if mine_v != theirs_v:
                    problems.append("%s: %s %r, qpdf %r" % (name, key, mine_v, theirs_v))
            exports = [o[0] for o in f["options"]]
            it = iter(exports)
            if not all(c in it for c in e["choices"]):
                problems.append("%s: choices %s are not in our options %s" % (name, e["choices"], exports))

    # pdftk: one record per field (or per field of one name).
    tk = collections.defaultdict(list)
    for r in pdftk_fields(path):
        tk[r["FieldName"][0] if r["FieldName"] else ""].append(r)
    repaired = {d[len("repair:"):] for d in diffs if d.startswith("repair:")}
    for name in sorted(set(by_name) - repaired):
        fields = by_name[name]
        records = tk.get(name) or tk.get(latin1(name))
        if not records:
            problems.append("%s: not in pdftk's dump" % name)
            continue
        for f in fields:
            kind = {"Tx": "Text", "Btn": "Button", "Ch": "Choice", "Sig": "Signature"}.get(f["type"])
            r = next((r for r in records if r.get("FieldType", [None])[0] == kind), records[0])
            value = r.get("FieldValue", [None])[0]
            mine_v = f["value"]
            if isinstance(mine_v, list):
                mine_v = mine_v[0] if mine_v else None
            if f["type"] == "Btn" and mine_v is not None:
                mine_v = latin1(mine_v)
            if isinstance(mine_v, str):
                # pdftk prints a multiline value's first line on the value line.
                mine_v = mine_v.replace("\r\n", "\r").replace("\n", "\r").split("\r")[0]
            if f["type"] != "Ch" and (mine_v or None) != (value or None):
                problems.append("%s: value %r, pdftk %r" % (name, mine_v, value))
            if f["type"] == "Btn":
                states = {latin1(w["on"]) for w in f["widgets"] if w["on"]} | {"Off"}
                theirs = set(r.get("FieldStateOption", []))
                # pdftk cuts a state name at its first byte past Latin-1's printable range.
                if not all(s in states or any(o.startswith(s) for o in states) for s in theirs):
                    problems.append("%s: states %s, pdftk %s" % (name, sorted(states), sorted(theirs)))
            elif f["type"] == "Ch":
                exports = [o[0] for o in f["options"]]
                # pdftk gathers the options of the fields below a group into one set.
                if not set(exports) <= set(r.get("FieldStateOption", [])):
                    problems.append("%s: options %s, pdftk %s" % (name, exports, r.get("FieldStateOption")))
    return problems


def main():
    orvane, fixtures = sys.argv[1], sys.argv[2]
    failures = 0
    checked = 0
    with open(os.path.join(fixtures, "manifest.txt")) as manifest:
        for line in manifest:
            parts = line.split()
            if len(parts) < 2 or parts[1] not in ("good", "qa"):
                continue
            traits = dict(p.split("=", 1) for p in parts[2:] if "=" in p)
            diffs = [d for d in traits.get("diff", "").split(",") if d]
            path = os.path.join(fixtures, parts[0])
            try:
                problems = compare(orvane, path, diffs)
            except (AssertionError, subprocess.TimeoutExpired, ValueError) as e:
                problems = [str(e)]
            checked += 1
            for p in problems:
                failures += 1
                print("%s: %s" % (parts[0], p))
    if failures or checked == 0:
        print("%d differences in %d files" % (failures, checked))
        sys.exit(1)
    print("orvane fields agrees with qpdf and pdftk on %d files" % checked)


if __name__ == "__main__":
    main()
