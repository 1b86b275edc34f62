#!/usr/bin/env python3
"""`orvane fonts` against pdffonts (poppler) over fixture folders.

usage: orvane_fonts_vs_pdffonts.py ORVANE DIR[:GROUP,...] ...

Each DIR has a manifest.txt whose lines start with a file name (with or without ".pdf") and a
group; files of the listed groups (all when none are given) are compared. For every font both
must list the same objects, and per object the same name, type, emb, sub and uni; the encoding
must agree where pdffonts names a base encoding or CMap and the font's own Encoding is a name.
Every run of orvane must end within the time limit. Files that pdffonts cannot read are only run.
Files of the group "encrypted" are opened with the user password "user".
"""

import json
import os
import subprocess
import sys

TIME_LIMIT = 60

# Where pdffonts deliberately reports something else: (file, object) -> {field: why}.
KNOWN = {
    # pdffonts drops the CMap of a Type 0 font whose descendant is unusable and says Standard.
    ("hostile_descendant_self.pdf", 20): {"encoding": "pdffonts reports Standard without a descendant"},
}


PASSWORD = "user"


def pdffonts(path, password):
    args = ["pdffonts"] + (["-upw", password] if password else []) + [path]
    result = subprocess.run(args, capture_output=True, text=True, errors="replace")
    if result.returncode != 0:
        return None
    lines = result.stdout.splitlines()
    if len(lines) < 2:
        return None
    # Column widths from the dashes under the header.
    widths = [len(part) for part in lines[1].split(" ")]
    fonts = {}
    for line in lines[2:]:
        fields = []
        pos = 0
        for width in widths[:-1]:
            fields.append(line[pos:pos + width].strip())
            pos += width + 1
        object_id = line[pos:].split()
        fonts[int(object_id[0])] = {
            "name": fields[0], "type": fields[1], "encoding": fields[2],
            "emb": fields[3] == "yes", "sub": fields[4] == "yes", "uni": fields[5] == "yes",
        }
    return fonts


def orvane(tool, path, password):
    args = [tool, "fonts", path] + (["--password", password] if password else [])
    result = subprocess.run(args, capture_output=True, text=True, timeout=TIME_LIMIT)
    # A page that cannot be walked is reported (exit 1) and the later pages are listed all the same.
    pages_failed = result.returncode == 1 and result.stderr.startswith("orvane: page ")
    if result.returncode != 0 and not pages_failed:
        raise RuntimeError("orvane fonts %s failed (%d): %s" % (path, result.returncode, result.stderr))
    return {font["object"]: font for font in map(json.loads, result.stdout.splitlines())}


def expected_name(ours):
    return ours["name"] if ours["name"] is not None else "[none]"


def compare(name, ours, theirs):
    problems = []
    if set(ours) != set(theirs):
        problems.append("objects: ours %s, pdffonts %s" % (sorted(ours), sorted(theirs)))
    for number in sorted(set(ours) & set(theirs)):
        a, b = ours[number], theirs[number]
        known = KNOWN.get((name, number), {})
        name_ours = a["name"]
        if name_ours == "NonameFont" and b["name"] == "[none]":
            name_ours = "[none]"
        checks = [
            ("name", name_ours if name_ours is not None else "[none]", b["name"]),
            ("type", a["type"], b["type"]),
            ("emb", a["embedded"], b["emb"]),
            ("sub", a["subset"], b["sub"]),
            ("uni", a["tounicode"], b["uni"]),
        ]
        encoding = a["encoding"]
        if encoding not in (None, "Differences", "embedded CMap"):
            base = encoding[:-len("Encoding")] if encoding.endswith("Encoding") else encoding
            checks.append(("encoding", base, b["encoding"]))
        for field, mine, peer in checks:
            if field in known:
                continue
            if mine != peer:
                problems.append("object %d %s: ours %r, pdffonts %r" % (number, field, mine, peer))
    return problems


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    tool = sys.argv[1]
    failures = []
    compared = 0
    for spec in sys.argv[2:]:
        folder, _, groups = spec.partition(":")
        wanted = set(groups.split(",")) if groups else None
        with open(os.path.join(folder, "manifest.txt")) as f:
            entries = [line.split()[:2] for line in f if line.strip()]
        for entry in entries:
            name = entry[0] if entry[0].endswith(".pdf") else entry[0] + ".pdf"
            if wanted is not None and (len(entry) < 2 or entry[1] not in wanted):
                continue
            path = os.path.join(folder, name)
            password = PASSWORD if len(entry) > 1 and entry[1] == "encrypted" else None
            try:
                ours = orvane(tool, path, password)
            except (RuntimeError, subprocess.TimeoutExpired) as error:
                failures.append("%s: %s" % (name, error))
                continue
            theirs = pdffonts(path, password)
            if theirs is None:
                print("%s: pdffonts cannot read it; orvane listed %d fonts" % (name, len(ours)))
                continue
            compared += 1
            for problem in compare(name, ours, theirs):
                failures.append("%s: %s" % (name, problem))
    for failure in failures:
        print("MISMATCH " + failure)
    print("%d files compared, %d mismatches" % (compared, len(failures)))
    return 1 if failures or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
