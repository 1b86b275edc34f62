#!/usr/bin/python3
"""Office packages for the OPC, OOXML and ZIP-package tests, written into OUT.

Word-processing and presentation files come from pandoc, a workbook from openpyxl (both peers
that write real packages); the rest is built with zipfile from those: a copy with content types
and relationships the engine does not know, a part split into interleaved pieces, a zip without
content types, a password-protected copy, and hostile relationships (a hundred thousand of them,
nested entities, an external entity naming /etc/passwd, a target far above the root).
"""
import os
import shutil
import subprocess
import sys
import zipfile

out = os.path.abspath(sys.argv[1])
shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)


def path(name):
    return os.path.join(out, name)


markdown = path("source.md")
with open(markdown, "w", encoding="utf-8") as f:
    f.write("# Grüße\n\nA paragraph with *emphasis* and a [link](https://example.org/ä).\n\n"
            "| a | b |\n|---|---|\n| 1 | 2 |\n\nA note.[^1]\n\n[^1]: The footnote.\n")
for kind in ("docx", "pptx"):
    subprocess.run(["pandoc", markdown, "-o", path("pandoc." + kind)], check=True)

import openpyxl  # noqa: E402  (Debian's python3-openpyxl)

book = openpyxl.Workbook()
book.active["A1"] = "Zahl"
book.active["B1"] = 42
book.create_sheet("Zweites")["C3"] = "x"
book.save(path("openpyxl.xlsx"))

with zipfile.ZipFile(path("pandoc.docx")) as source:
    parts = {name: source.read(name) for name in source.namelist()}


def write_zip(name, entries, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path(name), "w", method) as z:
        for entry, data in entries:
            z.writestr(entry, data)


# Unknown content types and relationship ids the writer must keep as they are.
types = parts["[Content_Types].xml"].decode()
types = types.replace("</Types>", '<Default Extension="qqq" ContentType="application/x-orvane-unknown"/>'
                      '<Override PartName="/custom/ünknown.bin" ContentType="application/x-orvane-override"/></Types>')
rels = parts["word/_rels/document.xml.rels"].decode()
rels = rels.replace("</Relationships>", '<Relationship Id="rIdÜber7" Type="urn:orvane:unknown" '
                    'Target="../custom/ünknown.bin"/></Relationships>')
unknown = dict(parts)
unknown["[Content_Types].xml"] = types.encode()
unknown["word/_rels/document.xml.rels"] = rels.encode()
unknown["custom/ünknown.bin"] = b"\x00\x01opaque\xff"
unknown["custom/extra.qqq"] = b"extension only"
write_zip("unknown.docx", unknown.items())

# The document part as three interleaved pieces.
document = parts["word/document.xml"]
third = len(document) // 3
pieces = dict(parts)
del pieces["word/document.xml"]
pieces["word/document.xml/[0].piece"] = document[:third]
pieces["word/document.xml/[1].piece"] = document[third:2 * third]
pieces["word/document.xml/[2].last.piece"] = document[2 * third:]
write_zip("pieces.docx", pieces.items())
# Pieces without their last piece.
nolast = {k: v for k, v in pieces.items() if not k.endswith("last.piece")}
write_zip("pieces_nolast.docx", nolast.items())

write_zip("no_content_types.zip", [(k, v) for k, v in parts.items() if k != "[Content_Types].xml"])

# A macro-enabled main part: a package of no known kind.
macro = dict(parts)
macro["[Content_Types].xml"] = parts["[Content_Types].xml"].replace(
    b"wordprocessingml.document.main+xml", b"wordprocessingml.document.macroEnabled.main+xml")
write_zip("macro.docm", macro.items())

# pandoc's document protected with the password "secret" (standard encryption), by the Office
# fixture writer of tests/ooxml.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ooxml"))
import make_office_fixtures as office  # noqa: E402

with open(path("pandoc.docx"), "rb") as f:
    pandoc_docx = f.read()
with open(path("protected.docx"), "wb") as f:
    f.write(office.protected_file(*office.standard_encrypt(pandoc_docx, "secret", 128)))

types_only = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
              'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
              'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/></Types>')
rels_head = '<?xml version="1.0" encoding="UTF-8"?>'
rels_open = '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'


def rels_package(name, body, doctype=""):
    write_zip(name, [("[Content_Types].xml", types_only), ("_rels/.rels", rels_head + doctype + rels_open + body +
                                                            "</Relationships>"), ("x", "root part")])


rels_package("many_rels.zip", "".join('<Relationship Id="r%d" Type="urn:t" Target="t/%d.xml"/>' % (i, i)
                                      for i in range(100000)))
laughs = "".join('<!ENTITY l%d "&l%d;&l%d;&l%d;&l%d;&l%d;&l%d;&l%d;&l%d;&l%d;&l%d;">' % ((i,) + (i - 1,) * 10)
                 for i in range(1, 10))
rels_package("laughs_rels.zip", '<Relationship Id="r1" Type="urn:t" Target="&l9;"/>',
             '<!DOCTYPE Relationships [<!ENTITY l0 "lol">' + laughs + "]>")
rels_package("xxe_rels.zip", '<Relationship Id="r1" Type="urn:t" Target="a&xxe;b"/>',
             '<!DOCTYPE Relationships [<!ENTITY xxe SYSTEM "file:///etc/passwd">]>')
rels_package("escape_rels.zip", '<Relationship Id="r1" Type="urn:t" Target="../../../../x"/>'
             '<Relationship Id="r2" Type="urn:t" Target="/../a/./b/../x"/>')

# Names that look like paths, for the ZIP package object; and an empty entry.
write_zip("names.zip", [("../x", "up"), ("/x", "rooted"), ("a\\b", "backslash"), ("a//b", "double"),
                        ("A/c.txt", "case"), ("a/d.txt", "merged"), ("empty.txt", "")], zipfile.ZIP_STORED)

# A part in pieces beside a part whose name starts with its own; a content type under an
# element name that is not "Default".
write_zip("prefix_pieces.zip", [
    ("[Content_Types].xml", types_only.replace("</Types>", '<Foo PartName="/a/bc.xml" ContentType="text/x-foo"/></Types>')),
    ("a/b/[0].piece", "<r>one "), ("a/b/[1].last.piece", "two</r>"), ("a/bc.xml", "<bc/>")])
