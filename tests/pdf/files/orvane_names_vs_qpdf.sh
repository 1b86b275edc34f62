#!/usr/bin/env bash
# `orvane names` against qpdf --json: every name tree of /Root /Names lists the same keys with the
# same values, in the same order. The files are made here: named destinations written by
# ghostscript, embedded files (one with a non-ASCII key) added by qpdf.
#   orvane_names_vs_qpdf.sh ORVANE
set -euo pipefail
orvane=${1:?usage: orvane_names_vs_qpdf.sh ORVANE}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/dests.ps" <<'PY'
import sys
lines = ["%!PS", "/Helvetica findfont 12 scalefont setfont"]
for page in range(3):
    lines.append("72 700 moveto (Page %d) show" % page)
    for i in range(400):
        lines.append("[ /Dest /d%d_%03d /View [/XYZ 0 %d null] /DEST pdfmark" % (page, i, 700 - i))
    lines.append("showpage")
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY
gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -o "$work/dests.pdf" "$work/dests.ps"
for name in alpha beta gamma; do echo "attached $name" >"$work/$name.txt"; done
qpdf "$work/dests.pdf" --add-attachment "$work/alpha.txt" --key=alpha -- \
  --add-attachment "$work/beta.txt" --key="bêta" -- \
  --add-attachment "$work/gamma.txt" --key=gamma -- "$work/attached.pdf"
qpdf --object-streams=generate "$work/attached.pdf" "$work/packed.pdf"

failures=0
for file in dests.pdf attached.pdf packed.pdf; do
  "$orvane" names "$work/$file" >"$work/ours.json"
  qpdf --json "$work/$file" >"$work/theirs.json"
  if ! python3 - "$work/ours.json" "$work/theirs.json" <<'PY'; then
import json, sys
ours = json.load(open(sys.argv[1]))
objects = json.load(open(sys.argv[2]))["qpdf"][1]

def value(ref):
    return objects["obj:" + ref]["value"] if isinstance(ref, str) and ref.endswith(" R") else ref

def text(key):
    # "u:" is text; "b:" hex bytes, here PDFDocEncoding, which matches Latin-1 above 0xA0.
    if key.startswith("b:"):
        raw = bytes.fromhex(key[2:])
        return raw[2:].decode("utf-16-be") if raw.startswith(b"\xfe\xff") else raw.decode("latin-1")
    return key[2:]

def pairs(node, out):
    node = value(node)
    for kid in node.get("/Kids", []):
        pairs(kid, out)
    names = node.get("/Names", [])
    for i in range(0, len(names) - 1, 2):
        out.append([text(names[i]), names[i + 1]])
    return out

trailer = objects["trailer"]["value"]
trees = value(value(trailer["/Root"]).get("/Names", {}))
theirs = {key[1:]: pairs(tree, []) for key, tree in trees.items()}
mine = {key: tree["entries"] for key, tree in ours.items()}
if not theirs:
    sys.exit("qpdf lists no name trees")
if mine != theirs:
    for key in sorted(set(mine) | set(theirs)):
        if mine.get(key) != theirs.get(key):
            print(key, "orvane", (mine.get(key) or [])[:3], "qpdf", (theirs.get(key) or [])[:3])
    sys.exit(1)
for key, tree in ours.items():
    if tree["count"] != len(tree["entries"]):
        sys.exit(key + ": count differs from the entries")
PY
    echo "$file: orvane names differs from qpdf --json"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "orvane names agrees with qpdf --json"
exit "$failures"
