#!/usr/bin/python3
"""Office packages with document properties for the property tests, written into OUT.

The DOCX files come from LibreOffice, converting the flat ODF sources of tests/ooxml/data
headless with a private profile per run (a shared one hands the request to a running instance).
LibreOffice writes every date in UTC and no vectors in the extended set, so copies of its files
get docProps parts rewritten here: dates with offsets, fractions and without a time, heading
vectors, booleans written as digits, and hostile parts (a huge set, deep nesting, malformed XML,
a doctype with an external entity naming a canary file, a vector that claims two billion
entries). Every file must pass `unzip -t` before a test uses it.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

out = os.path.abspath(sys.argv[1])
data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)


def path(name):
    return os.path.join(out, name)


profile = tempfile.mkdtemp(prefix="profile-%d-" % os.getpid())
try:
    sources = [os.path.join(data, name) for name in ("properties.fodt", "plain.fodt")]
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + profile,
                    "--convert-to", "docx", "--outdir", out] + sources,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
finally:
    shutil.rmtree(profile, ignore_errors=True)
for name in ("properties.docx", "plain.docx"):
    if not os.path.exists(path(name)):
        sys.exit("LibreOffice wrote no " + name)


def rewrite(source, target, parts):
    """A copy of `source` whose parts in `parts` (name -> bytes, or a function of the old bytes)
    are replaced or added."""
    with zipfile.ZipFile(path(source)) as src, \
            zipfile.ZipFile(path(target), "w", zipfile.ZIP_DEFLATED) as dst:
        seen = set()
        for info in src.infolist():
            bytes_ = src.read(info.filename)
            if info.filename in parts:
                change = parts[info.filename]
                bytes_ = change(bytes_) if callable(change) else change
                seen.add(info.filename)
            dst.writestr(info.filename, bytes_)
        for name, change in parts.items():
            if name not in seen:
                dst.writestr(name, change(b"") if callable(change) else change)


def replace(*pairs):
    def change(old):
        for a, b in pairs:
            if a.encode() not in old:
                sys.exit("no %r to replace" % a)
            old = old.replace(a.encode(), b.encode())
        return old
    return change


CUSTOM_HEAD = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Properties xmlns='
               '"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties" xmlns:vt='
               '"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">')
CUSTOM_ID = 'fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}"'

# Dates with offsets, a decimal fraction and without a time, in the core and custom sets.
rewrite("properties.docx", "zones.docx", {
    "docProps/core.xml": replace(("2024-03-05T10:07:09Z", "2024-03-05T10:07:09.5+02:00"),
                                 ("2024-06-01T23:30:00Z", "2024-06-01")),
    "docProps/custom.xml": replace(("2025-01-15T12:00:00Z", "2025-01-15T12:00:00-05:30"),
                                   ("2023-12-31T00:00:00Z", "2023-12-31")),
})

# The extended set as word processors of other makers write it: heading pairs and part titles
# as vectors (of variants, of strings), booleans and a company.
rewrite("properties.docx", "vectors.docx", {
    "docProps/app.xml": replace(("<Template></Template>", "<Template>Normal.dotm</Template>"
                                 "<ScaleCrop>1</ScaleCrop><LinksUpToDate>false</LinksUpToDate>"
                                 "<SharedDoc>true</SharedDoc><Company>Beispiel GmbH</Company>"
                                 "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\">"
                                 "<vt:variant><vt:lpstr>Title</vt:lpstr></vt:variant>"
                                 "<vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs>"
                                 "<TitlesOfParts><vt:vector size=\"1\" baseType=\"lpstr\">"
                                 "<vt:lpstr>Quarterly report</vt:lpstr></vt:vector></TitlesOfParts>")),
})

# Hostile parts. Fifty thousand custom properties (6 MB, where real parts hold kilobytes), every
# tenth name taken twice.
many = [CUSTOM_HEAD]
for i in range(50000):
    many.append('<property %s pid="%d" name="p%d"><vt:i4>%d</vt:i4></property>' % (CUSTOM_ID, i + 2, i - 1 if i % 10 == 1 else i, i))
many.append("</Properties>")
rewrite("properties.docx", "huge.docx", {"docProps/custom.xml": "".join(many).encode()})

# Vectors nested far past what the markup reader allows.
depth = 100000
deep = (CUSTOM_HEAD + '<property %s pid="2" name="deep">' % CUSTOM_ID
        + '<vt:vector size="1" baseType="vector">' * depth + '<vt:i4>1</vt:i4>'
        + '</vt:vector>' * depth + '</property></Properties>')
rewrite("properties.docx", "deep.docx", {"docProps/custom.xml": deep.encode()})

# A vector that claims two billion entries and an array with bounds far apart, over three children.
claims = (CUSTOM_HEAD + '<property %s pid="2" name="claims"><vt:vector size="2147483647" baseType="lpstr">'
          '<vt:lpstr>a</vt:lpstr><vt:lpstr>b</vt:lpstr><vt:lpstr>c</vt:lpstr></vt:vector></property>'
          '<property %s pid="3" name="bounds"><vt:array lBounds="-2147483648" uBounds="2147483647,9"'
          ' baseType="i4"><vt:i4>1</vt:i4><vt:i4>2</vt:i4></vt:array></property></Properties>'
          % (CUSTOM_ID, CUSTOM_ID))
rewrite("properties.docx", "claims.docx", {"docProps/custom.xml": claims.encode()})

# Markup cut off in the middle of the core set.
rewrite("properties.docx", "malformed.docx", {"docProps/core.xml": lambda old: old[:len(old) // 2]})

# A doctype whose external entity names a canary file: its bytes must show up nowhere.
canary = path("canary.txt")
with open(canary, "w") as f:
    f.write("CANARY-7f3a")
doctype = ('<?xml version="1.0"?>\n<!DOCTYPE cp:coreProperties [<!ENTITY leak SYSTEM "file://%s">]>\n'
           '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/'
           'core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>&leak;</dc:title>'
           '</cp:coreProperties>' % canary)
rewrite("properties.docx", "doctype.docx", {"docProps/core.xml": doctype.encode()})

# A title of 48 MB of one letter, which deflates to a few dozen kilobytes: past what a property
# part may hold.
big = (b'<?xml version="1.0"?><cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/'
       b'2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>'
       + b"A" * (48 << 20) + b"</dc:title></cp:coreProperties>")
rewrite("properties.docx", "bomb.docx", {"docProps/core.xml": big})

for name in sorted(os.listdir(out)):
    if name.endswith(".docx"):
        subprocess.run(["unzip", "-tq", path(name)], check=True, stdout=subprocess.DEVNULL)
print("property fixtures written")
