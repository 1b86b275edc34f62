#!/usr/bin/env python3
"""Writes the XPS and OpenXPS packages the package tests read, with Python's zipfile only.

make_xps_fixtures.py OUTDIR

letter_xps.xps     XPS names; a sequence of two documents (2 and 3 pages), core properties
                   written by another producer (cp: prefixes, a UTC date), LinkTargets.
letter_oxps.oxps   OpenXPS names; one document of 2 pages, one with a ContentBox.
both_types.xps     both fixed-representation types; no_rels.xps: no root relationships.
text.xps           two pages of Glyphs over an embedded DejaVu Sans: lines on their own
                   baselines, a "{}" escaped UnicodeString, Indices with clusters.
hostile_*.xps      relationships to file:///etc/passwd and a loopback address, bad part names,
                   a DOCTYPE with an external entity, an entry inflating past 1000:1.
"""
import os
import sys
import zipfile

XPS = {
    "ns": "http://schemas.microsoft.com/xps/2005/06",
    "fixedrep": "http://schemas.microsoft.com/xps/2005/06/fixedrepresentation",
}
OXPS = {
    "ns": "http://schemas.openxps.org/oxps/v1.0",
    "fixedrep": "http://schemas.openxps.org/oxps/v1.0/fixedrepresentation",
}
CORE_REL = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="fdseq" ContentType="application/vnd.ms-package.xps-fixeddocumentsequence+xml"/>
<Default Extension="fdoc" ContentType="application/vnd.ms-package.xps-fixeddocument+xml"/>
<Default Extension="fpage" ContentType="application/vnd.ms-package.xps-fixedpage+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>
</Types>"""

CORE = """<?xml version="1.0" encoding="UTF-8"?>
<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties"
 xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/"
 xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<dc:title>Übersicht – Ωmega</dc:title><dc:creator>Fixture Writer</dc:creator>
<cp:category>Reports</cp:category><cp:keywords>alpha beta</cp:keywords>
<dcterms:created xsi:type="dcterms:W3CDTF">2024-03-05T10:07:09Z</dcterms:created>
<dcterms:modified xsi:type="dcterms:W3CDTF">2024-03-06T23:30:00.25-05:30</dcterms:modified>
</cp:coreProperties>"""


def rels(entries):
    body = "".join(
        '<Relationship Id="R%d" Type="%s" Target="%s"%s/>' % (i, t, target, ' TargetMode="External"' if ext else "")
        for i, (t, target, ext) in enumerate(entries))
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>' % body)


def page(names, number, width=816, height=1056, content_box=None):
    box = ' ContentBox="%s"' % content_box if content_box else ""
    # A filled bar whose length tells the pages apart when rendered.
    bar = 40 + 60 * number
    return ('<FixedPage xmlns="%s" Width="%g" Height="%g"%s xml:lang="en-US">'
            '<Path Data="M 96,96 L %d,96 L %d,192 L 96,192 Z" Fill="#FF203080"/></FixedPage>'
            % (names["ns"], width, height, box, 96 + bar, 96 + bar))


def document(names, pages, targets=None):
    targets = targets or {}
    items = []
    for i, source in enumerate(pages):
        link = ""
        if i in targets:
            link = ("<PageContent.LinkTargets>%s</PageContent.LinkTargets>"
                    % "".join('<LinkTarget Name="%s"/>' % n for n in targets[i]))
        items.append('<PageContent Source="%s">%s</PageContent>' % (source, link))
    return '<FixedDocument xmlns="%s">%s</FixedDocument>' % (names["ns"], "".join(items))


def sequence(names, sources):
    return ('<FixedDocumentSequence xmlns="%s">%s</FixedDocumentSequence>'
            % (names["ns"], "".join('<DocumentReference Source="%s"/>' % s for s in sources)))


def write(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)


def letter_xps(out):
    n = XPS
    entries = [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", rels([(n["fixedrep"], "/FixedDocSeq.fdseq", False), (CORE_REL, "/docProps/core.xml", False)])),
        ("docProps/core.xml", CORE),
        ("FixedDocSeq.fdseq", sequence(n, ["/Documents/1/FixedDoc.fdoc", "Documents/2/FixedDoc.fdoc"])),
        ("Documents/1/FixedDoc.fdoc", document(n, ["Pages/1.fpage", "/Documents/1/Pages/2.fpage"])),
        ("Documents/1/Pages/1.fpage", page(n, 1)),
        ("Documents/1/Pages/2.fpage", page(n, 2)),
        ("Documents/2/FixedDoc.fdoc",
         document(n, ["Pages/1.fpage", "Pages/2.fpage", "./Pages/3.fpage"], {1: ["chapter2", "Kapitel_Ü"]})),
        ("Documents/2/Pages/1.fpage", page(n, 3)),
        ("Documents/2/Pages/2.fpage", page(n, 4, 793.76, 1122.56)),
        ("Documents/2/Pages/3.fpage", page(n, 5)),
    ]
    write(os.path.join(out, "letter_xps.xps"), entries)


def letter_oxps(out):
    n = OXPS
    entries = [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", rels([(n["fixedrep"], "FixedDocumentSequence.fdseq", False)])),
        ("FixedDocumentSequence.fdseq", sequence(n, ["Documents/1/FixedDocument.fdoc"])),
        ("Documents/1/FixedDocument.fdoc", document(n, ["Pages/1.fpage", "Pages/2.fpage"])),
        ("Documents/1/Pages/1.fpage", page(n, 1, content_box="48,48,720,960")),
        ("Documents/1/Pages/2.fpage", page(n, 2)),
    ]
    write(os.path.join(out, "letter_oxps.oxps"), entries)


def hostile(out):
    n = XPS
    base = [("[Content_Types].xml", CONTENT_TYPES)]
    # Core properties and the sequence named outside the package; the pages' names are hostile.
    write(os.path.join(out, "hostile_targets.xps"), base + [
        ("_rels/.rels", rels([(CORE_REL, "file:///etc/passwd", True), (n["fixedrep"], "FixedDocSeq.fdseq", False)])),
        ("FixedDocSeq.fdseq", sequence(n, ["Documents/1/FixedDoc.fdoc"])),
        ("Documents/1/FixedDoc.fdoc", document(n, [
            "Pages/1.fpage", "../../%2e%2e/etc/passwd", "..\\..\\Pages\\1.fpage", "Pages//1.fpage",
            "http://127.0.0.1:9/page.fpage", "file:///etc/passwd"])),
        ("Documents/1/Pages/1.fpage", page(n, 1)),
    ])
    write(os.path.join(out, "hostile_sequence.xps"), base + [
        ("_rels/.rels", rels([(n["fixedrep"], "FixedDocSeq.fdseq", False)])),
        ("FixedDocSeq.fdseq", sequence(n, ["%2e%2e/%2e%2e/etc/passwd"])),
    ])
    write(os.path.join(out, "hostile_remote.xps"), base + [
        ("_rels/.rels", rels([(n["fixedrep"], "http://127.0.0.1:9/FixedDocSeq.fdseq", True)])),
    ])
    canary = os.path.join(out, "canary.txt")
    with open(canary, "w") as f:
        f.write("CANARY-7f3a91")
    write(os.path.join(out, "hostile_doctype.xps"), base + [
        ("_rels/.rels", rels([(n["fixedrep"], "FixedDocSeq.fdseq", False)])),
        ("FixedDocSeq.fdseq", '<?xml version="1.0"?><!DOCTYPE s [<!ENTITY c SYSTEM "file://%s">]>'
                              '<FixedDocumentSequence xmlns="%s"><DocumentReference Source="&c;"/>'
                              '</FixedDocumentSequence>' % (canary, n["ns"])),
    ])
    padding = " " * (8 << 20)
    write(os.path.join(out, "hostile_ratio.xps"), base + [
        ("_rels/.rels", rels([(n["fixedrep"], "FixedDocSeq.fdseq", False)])),
        ("FixedDocSeq.fdseq", '<FixedDocumentSequence xmlns="%s">%s</FixedDocumentSequence>' % (n["ns"], padding)),
    ])


def edge(out):
    # Both fixed-representation types: read as XPS. No root relationships: a new package.
    n = XPS
    write(os.path.join(out, "both_types.xps"), [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", rels([(OXPS["fixedrep"], "Other.fdseq", False), (n["fixedrep"], "FixedDocSeq.fdseq", False)])),
        ("FixedDocSeq.fdseq", sequence(n, ["Documents/1/FixedDoc.fdoc"])),
        ("Other.fdseq", sequence(OXPS, [])),
        ("Documents/1/FixedDoc.fdoc", document(n, ["Pages/1.fpage"])),
        ("Documents/1/Pages/1.fpage", page(n, 1)),
    ])
    write(os.path.join(out, "no_rels.xps"), [("[Content_Types].xml", CONTENT_TYPES)])


FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def glyphs(x, y, text, indices=None, size=16):
    extra = ' Indices="%s"' % indices if indices else ""
    return ('<Glyphs Fill="#FF000000" FontUri="/Resources/DejaVuSans.ttf" FontRenderingEmSize="%g" '
            'OriginX="%g" OriginY="%g" UnicodeString="%s"%s/>' % (size, x, y, text, extra))


def text_page(names, runs):
    return ('<FixedPage xmlns="%s" Width="816" Height="1056" xml:lang="en-US">%s</FixedPage>'
            % (names["ns"], "".join(runs)))


def text_xps(out):
    n = XPS
    with open(FONT, "rb") as f:
        font = f.read()
    types = CONTENT_TYPES.replace(
        "<Default Extension=\"xml\"",
        "<Default Extension=\"ttf\" ContentType=\"application/vnd.ms-opentype\"/><Default Extension=\"xml\"")
    write(os.path.join(out, "text.xps"), [
        ("[Content_Types].xml", types),
        ("_rels/.rels", rels([(n["fixedrep"], "/FixedDocSeq.fdseq", False)])),
        ("FixedDocSeq.fdseq", sequence(n, ["Documents/1/FixedDoc.fdoc"])),
        ("Documents/1/FixedDoc.fdoc", document(n, ["Pages/1.fpage", "Pages/2.fpage"])),
        ("Documents/1/Pages/1.fpage", text_page(n, [
            glyphs(96, 120, "First line"),
            glyphs(96, 160, "Second line"),
            glyphs(96, 200, "{}{braces}"),
        ])),
        ("Documents/1/Pages/2.fpage", text_page(n, [
            # "fi" as one cluster of two characters over one glyph, then "ne".
            glyphs(96, 120, "fine", indices="(2:1)73;81;72"),
            glyphs(96, 300, "Letzte Zeile"),
        ])),
        ("Resources/DejaVuSans.ttf", font),
    ])


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    letter_xps(out)
    letter_oxps(out)
    hostile(out)
    edge(out)
    text_xps(out)


if __name__ == "__main__":
    main()
