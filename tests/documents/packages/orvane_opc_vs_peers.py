#!/usr/bin/python3
"""`orvane opc` against unzip, xmllint and pandoc on the packages of make_opc_fixtures.py.

The part list must be what unzip lists, every relationship what xmllint reads from the rels
files (and its internal target a part of the package), the kind that of the main part. A part
replaced and a part added and saved must give a file unzip tests clean, whose XML parts xmllint
accepts, which pandoc converts to the same text, and whose content types keep every entry.
"""
import json
import os
import subprocess
import sys
import tempfile

orvane = sys.argv[1]
here = os.path.dirname(os.path.abspath(__file__))
work = tempfile.mkdtemp(prefix="orvane-opc-")
fixtures = os.path.join(work, "fx")
subprocess.run(["/usr/bin/python3", os.path.join(here, "make_opc_fixtures.py"), fixtures], check=True)
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(*args):
    return subprocess.run(list(args), capture_output=True)


def host(*args):
    result = run(orvane, "opc", *args)
    lines = [json.loads(line) for line in result.stdout.decode().splitlines() if line.strip()]
    return result.returncode, lines, result.stderr.decode()


def literal(name):
    return "".join("\\" + c if c in "[]*?\\" else c for c in name)


def unzip_names(path):
    return sorted(run("unzip", "-Z1", path).stdout.decode().splitlines())


def xpath(path, entry, expression):
    data = run("unzip", "-p", path, literal(entry)).stdout
    result = subprocess.run(["xmllint", "--xpath", expression, "-"], input=data, capture_output=True)
    return result.stdout.decode().strip()


def relationships_by_xmllint(path, rels):
    ids = [a.split('"')[1] for a in xpath(path, rels, "/*/*[local-name()='Relationship']/@Id").splitlines()]
    found = {}
    for rid in ids:
        base = "/*/*[local-name()='Relationship'][@Id='%s']" % rid
        found[rid] = (xpath(path, rels, "string(%s/@Type)" % base), xpath(path, rels, "string(%s/@Target)" % base),
                      xpath(path, rels, "string(%s/@TargetMode)" % base) == "External")
    return found


def source_of(rels):
    folder, _, file = rels.rpartition("/")
    return folder[:-len("_rels")] + file[:-len(".rels")]


for name, kind in (("pandoc.docx", 3), ("pandoc.pptx", 5), ("openpyxl.xlsx", 4), ("unknown.docx", 3)):
    path = os.path.join(fixtures, name)
    status, lines, errors = host(path)
    check(status == 0, "%s: exit %d %s" % (name, status, errors))
    check(lines and lines[0] == {"kind": kind}, "%s: kind line %s" % (name, lines[:1]))
    parts = sorted(line["part"] for line in lines if "part" in line and "source" not in line)
    names = unzip_names(path)
    check(parts == names, "%s: parts %s differ from unzip %s" % (name, parts, names))
    relations = [line for line in lines if "source" in line]
    for rels in (n for n in names if n.endswith(".rels")):
        source = source_of(rels)
        ours = {r["id"]: (r["type"], r["target"], r["external"]) for r in relations if r["source"] == source}
        peer = relationships_by_xmllint(path, rels)
        check(ours == peer, "%s %s: relationships %s, xmllint %s" % (name, rels, ours, peer))
    for r in relations:
        if not r["external"]:
            check(r["part"] in names or r["part"] + "/[0].piece" in names,
                  "%s: %s -> %s is no part" % (name, r["target"], r["part"]))

# Interleaved pieces are one part of the whole size.
status, lines, _ = host(os.path.join(fixtures, "pieces.docx"))
whole = len(run("unzip", "-p", os.path.join(fixtures, "pandoc.docx"), "word/document.xml").stdout)
sizes = [line["size"] for line in lines if line.get("part") == "word/document.xml" and "source" not in line]
check(sizes == [whole], "pieces: document part sizes %s, whole %d" % (sizes, whole))
check(not any("piece" in line.get("part", "") for line in lines if "source" not in line), "pieces listed as parts")

# Edits saved: a part replaced (its relationships stay), a part added.
original = os.path.join(fixtures, "unknown.docx")
app = run("unzip", "-p", original, "docProps/app.xml").stdout.replace(b"</Properties>",
                                                                        b"<Company>Gr\xc3\xbc\xc3\x9fe</Company></Properties>")
app_path = os.path.join(work, "app.xml")
with open(app_path, "wb") as f:
    f.write(app)
saved = os.path.join(work, "saved.docx")
status, _, errors = host(original, "--set-part", "docProps/app.xml=" + app_path, "--set-part",
                         "custom/added.bin=" + app_path, "-o", saved)
check(status == 0, "set-part: exit %d %s" % (status, errors))
tested = run("unzip", "-t", saved)
check(tested.returncode == 0, "unzip -t: " + tested.stdout.decode()[-300:])
for entry in unzip_names(saved):
    if entry.endswith((".xml", ".rels")):
        data = run("unzip", "-p", saved, literal(entry)).stdout
        lint = subprocess.run(["xmllint", "--noout", "-"], input=data, capture_output=True)
        check(lint.returncode == 0, "xmllint %s: %s" % (entry, lint.stderr.decode()[:200]))
check(run("unzip", "-p", saved, "docProps/app.xml").stdout == app, "the replaced part differs")
check(run("unzip", "-p", saved, "custom/added.bin").stdout == app, "the added part differs")
text_before = run("pandoc", original, "-t", "plain")
text_after = run("pandoc", saved, "-t", "plain")
check(text_after.returncode == 0 and text_after.stdout == text_before.stdout,
      "pandoc reads %r, was %r" % (text_after.stdout[:200], text_before.stdout[:200]))
types_expression = "/*/*[local-name()='Default' or local-name()='Override']/@*"
kept = set(xpath(saved, "[Content_Types].xml", types_expression).split())
for entry in xpath(original, "[Content_Types].xml", types_expression).split():
    check(entry in kept, "content type entry %s lost" % entry)
check(relationships_by_xmllint(saved, "word/_rels/document.xml.rels") ==
      relationships_by_xmllint(original, "word/_rels/document.xml.rels"), "document relationships changed")

# Errors: no content types, a protected file, arguments.
status, lines, errors = host(os.path.join(fixtures, "no_content_types.zip"))
check(status == 1 and "ErrorInvalidFormat" in errors and not lines, "no content types: %d %s" % (status, errors))
status, lines, _ = host(os.path.join(fixtures, "protected.docx"))
check(status == 0 and lines == [{"kind": 2}], "protected: %d %s" % (status, lines))
status, _, _ = host(original, "--set-part", "a=b")
check(status == 2, "--set-part without -o: exit %d" % status)
status, _, errors = host(original, "--set-part", "/[content_types].xml=" + app_path, "-o", os.path.join(work, "ct.docx"))
check(status == 1 and "ErrorInvalidParam" in errors, "content types replaced: %d %s" % (status, errors))

if failures:
    sys.exit("%d checks failed" % len(failures))
print("orvane opc agrees with unzip, xmllint and pandoc")
