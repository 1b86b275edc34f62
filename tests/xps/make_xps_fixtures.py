#!/usr/bin/env python3
"""Writes the XPS and OpenXPS packages the package tests read, with Python's zipfile only.

make_xps_fixtures.py OUTDIR

letter_xps.xps     XPS names; a sequence of two documents (2 and 3 pages), core properties
                   written by another producer (cp: prefixes, a UTC date), LinkTargets.
letter_oxps.oxps   OpenXPS names; one document of 2 pages, one with a ContentBox.
both_types.xps     both fixed-representation types; no_rels.xps: no root relationships.
text.xps           two pages of Glyphs over an embedded DejaVu Sans: lines on their own
                   baselines, a "{}" escaped UnicodeString, Indices with clusters.
links.xps          two documents (3 and 2 pages) with NavigateUri links on Paths (both
                   geometry forms, one inside a transformed Canvas, overlapping ones) and on a
                   Glyphs run, named targets, and an outline; links_expected.json holds what it
                   was written with.
hostile_links.xps  a link with unreadable geometry and an outline part with an external entity.
deep_outline.xps   an outline of 50000 entries, each one level below the one before.
keyed_brushes.xps  two pages, each keying its own VisualBrush under the same name.
render_*.xps       one page each of paths, brushes and masks for the renderer's peer comparison.
hostile_*.xps      relationships to file:///etc/passwd and a loopback address, bad part names,
                   a DOCTYPE with an external entity, an entry inflating past 1000:1.
resources.xps      the resource parts: DejaVu Sans plain and Liberation Serif obfuscated
                   (.odttf named by its GUID) under Glyphs; PNG (with and without pHYs), JPEG
                   (JFIF units 0 and 1), TIFF and JPEG XR images under ImageBrushes; an ICC
                   profile; a resource dictionary inline and one as a part; a 65535 x 65535 PNG
                   header over 100 bytes; references with "..", "%2e%2e", "\\" and schemes.
text_styles.xps    Glyphs plain, with BoldSimulation, ItalicSimulation and BoldItalicSimulation,
                   right to left (BidiLevel 1, Hebrew and Latin letters) and IsSideways.
page_starts.xps    pages whose start tags producers write differently: declarations, a byte
                   order mark, a comment, single quotes, CR LF and tabs in the tag, a tag past
                   the first kilobyte, character references, an empty FixedPage.
hostile_pages.xps  pages whose start a scan could misread: a tag that never closes, Width NaN,
                   -1 and 1e30, duplicate and undeclared attributes, UTF-16, a document type,
                   a prefixed root, damage after the tag, and a missing last page.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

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


STRUCTURE_REL = "http://schemas.microsoft.com/xps/2005/06/documentstructure"


def link_path(x, y, w, h, uri, fill="#FF2040A0", name=None):
    extra = ' Name="%s"' % name if name else ""
    target = ' FixedPage.NavigateUri="%s"' % uri.replace("&", "&amp;") if uri else ""
    return ('<Path Data="M %g,%g L %g,%g L %g,%g L %g,%g Z" Fill="%s"%s%s/>'
            % (x, y, x + w, y, x + w, y + h, x, y + h, fill, extra, target))


def links_xps(out):
    import json
    n = XPS
    with open(FONT, "rb") as f:
        font = f.read()
    types = CONTENT_TYPES.replace(
        "<Default Extension=\"xml\"",
        "<Default Extension=\"ttf\" ContentType=\"application/vnd.ms-opentype\"/>"
        "<Default Extension=\"struct\" ContentType=\"application/vnd.ms-package.xps-documentstructure+xml\"/>"
        "<Default Extension=\"xml\"")
    # (page from 1, rectangle, target, target page from 1 or None, name, uri, offered)
    links = [
        (1, (96, 96, 200, 40), "https://example.org/a?b=1&c=2", None, None, "https://example.org/a?b=1&c=2", True),
        (1, (96, 160, 200, 40), "mailto:someone@example.org", None, None, "mailto:someone@example.org", True),
        (1, (96, 240, 250, 50), "../FixedDoc.fdoc#chapter2", 3, "chapter2", None, True),
        # A Canvas scaling by 2 and moving by (10, 20): (50, 150, 50, 20) lands at (110, 320, 100, 40).
        (1, (110, 320, 100, 40), "../../2/FixedDoc.fdoc#Kapitel_Ü", 5, "Kapitel_Ü", None, True),
        (1, (400, 96, 200, 100), "../FixedDoc.fdoc#3", 4, None, None, True),
        (1, (450, 146, 200, 100), "../FixedDoc.fdoc#99", None, None, None, True),
        (1, (96, 600, 100, 40), "file:///etc/passwd", None, None, "file:///etc/passwd", False),
        (1, (96, 660, 100, 40), "http://127.0.0.1:9/x", None, None, "http://127.0.0.1:9/x", True),
        (1, (96, 720, 100, 40), "javascript:alert(1)", None, None, "javascript:alert(1)", False),
    ]
    markup = []
    for (_, (x, y, w, h), target, _, _, _, _) in links:
        if target.startswith("../../2/"):
            markup.append('<Canvas RenderTransform="2,0,0,2,10,20">%s</Canvas>'
                          % link_path(50, 150, 50, 20, target, "#FFA0A0A0"))
        elif target.endswith("#chapter2"):
            # The PathGeometry form, and a Fill that is no colour at all.
            markup.append('<Path FixedPage.NavigateUri="%s"><Path.Fill><SolidColorBrush Color="#FF808080"/></Path.Fill>'
                          '<Path.Data><PathGeometry><PathFigure StartPoint="%g,%g" IsClosed="true">'
                          '<PolyLineSegment Points="%g,%g %g,%g %g,%g"/></PathFigure></PathGeometry></Path.Data></Path>'
                          % (target, x, y, x + w, y, x + w, y + h, x, y + h))
        else:
            markup.append(link_path(x, y, w, h, target, "#00000000" if target.startswith("mailto") else "#FF2040A0"))
    # A run that is both a link and a named target: a link only.
    markup.append('<Glyphs Fill="#FF000000" FontUri="/Resources/DejaVuSans.ttf" FontRenderingEmSize="16" '
                  'OriginX="96" OriginY="900" UnicodeString="Go to chapter 2" Name="run" '
                  'FixedPage.NavigateUri="../FixedDoc.fdoc#chapter2"/>')
    targets = {"intro": 2, "chapter2": 3, "Kapitel_Ü": 5}
    # (OutlineLevel or None, depth in the tree, title, target, target page from 1 or None)
    outline = [
        (1, 1, "Einführung", "../FixedDoc.fdoc#intro", 2),
        (2, 2, "Teil A", "../FixedDoc.fdoc#chapter2", 3),
        (2, 2, "Teil B", "../FixedDoc.fdoc#1", 2),
        (1, 1, "Anhang", "../../2/FixedDoc.fdoc#Kapitel_Ü", 5),
        # A first child may sit deeper than one level below its parent.
        (3, 2, "Tief", "https://example.org/deep", None),
        (2, 2, "Zweite Stufe", "../FixedDoc.fdoc#0", 1),
        (None, 1, "Ohne Stufe", "../FixedDoc.fdoc#chapter2", 3),
    ]
    entries = "".join(
        '<OutlineEntry%s Description="%s" OutlineTarget="%s"/>'
        % ("" if level is None else ' OutlineLevel="%d"' % level, title, target)
        for level, _, title, target, _ in outline)
    structure = ('<DocumentStructure xmlns="%s"><DocumentStructure.Outline><DocumentOutline xml:lang="de-DE">%s'
                 '</DocumentOutline></DocumentStructure.Outline></DocumentStructure>' % (STRUCTURE_REL, entries))
    write(os.path.join(out, "links.xps"), [
        ("[Content_Types].xml", types),
        ("_rels/.rels", rels([(n["fixedrep"], "/FixedDocSeq.fdseq", False)])),
        ("FixedDocSeq.fdseq", sequence(n, ["Documents/1/FixedDoc.fdoc", "Documents/2/FixedDoc.fdoc"])),
        ("Documents/1/FixedDoc.fdoc",
         document(n, ["Pages/1.fpage", "Pages/2.fpage", "Pages/3.fpage"], {1: ["intro"], 2: ["chapter2"]})),
        ("Documents/1/_rels/FixedDoc.fdoc.rels", rels([(STRUCTURE_REL, "Structure/DocStructure.struct", False)])),
        ("Documents/1/Structure/DocStructure.struct", structure),
        ("Documents/1/Pages/1.fpage", text_page(n, markup)),
        ("Documents/1/Pages/2.fpage", text_page(n, [link_path(120, 130, 10, 10, None, "#00000000", "intro")])),
        ("Documents/1/Pages/3.fpage", text_page(n, [link_path(100, 500, 300, 20, None, "#FF008000", "chapter2")])),
        ("Documents/2/FixedDoc.fdoc", document(n, ["Pages/1.fpage", "Pages/2.fpage"], {1: ["Kapitel_Ü"]})),
        ("Documents/2/Pages/1.fpage", page(n, 1)),
        ("Documents/2/Pages/2.fpage", text_page(n, [
            '<Canvas RenderTransform="1,0,0,1,50,60">%s</Canvas>'
            % link_path(200, 300, 40, 40, None, "#00000000", "Kapitel_Ü")])),
        ("Resources/DejaVuSans.ttf", font),
    ])
    expected = {
        "links": [dict(zip(["page", "rect", "target", "targetPage", "name", "uri", "offered"], l)) for l in links],
        "glyphs": {"page": 1, "target": "../FixedDoc.fdoc#chapter2", "targetPage": 3},
        "targets": targets,
        "positions": {"intro": [120, 130], "chapter2": [100, 500], "Kapitel_Ü": [250, 360]},
        "outline": [dict(zip(["level", "depth", "title", "target", "targetPage"], o)) for o in outline],
    }
    with open(os.path.join(out, "links_expected.json"), "w", encoding="utf-8") as f:
        json.dump(expected, f, ensure_ascii=False)


def deep_outline(out):
    # Every entry one level below the one before: a chain as deep as the outline is long.
    n = XPS
    entries = "".join('<OutlineEntry OutlineLevel="%d" Description="e%d" OutlineTarget="../FixedDoc.fdoc#nowhere"/>'
                      % (i + 1, i) for i in range(50000))
    structure = ('<DocumentStructure xmlns="%s"><DocumentStructure.Outline><DocumentOutline xml:lang="en-US">%s'
                 '</DocumentOutline></DocumentStructure.Outline></DocumentStructure>' % (STRUCTURE_REL, entries))
    types = CONTENT_TYPES.replace(
        "<Default Extension=\"xml\"",
        "<Default Extension=\"struct\" ContentType=\"application/vnd.ms-package.xps-documentstructure+xml\"/>"
        "<Default Extension=\"xml\"")
    write(os.path.join(out, "deep_outline.xps"), [
        ("[Content_Types].xml", types),
        ("_rels/.rels", rels([(n["fixedrep"], "/FixedDocSeq.fdseq", False)])),
        ("FixedDocSeq.fdseq", sequence(n, ["Documents/1/FixedDoc.fdoc"])),
        ("Documents/1/FixedDoc.fdoc", document(n, ["Pages/1.fpage"])),
        ("Documents/1/_rels/FixedDoc.fdoc.rels", rels([(STRUCTURE_REL, "Structure/Deep.struct", False)])),
        ("Documents/1/Structure/Deep.struct", structure),
        ("Documents/1/Pages/1.fpage", page(n, 1)),
    ])


def hostile_links(out):
    # A link whose geometry cannot be read before one that can; an outline part with a DOCTYPE
    # whose external entity names the canary.
    n = XPS
    canary = os.path.join(out, "canary.txt")
    types = CONTENT_TYPES.replace(
        "<Default Extension=\"xml\"",
        "<Default Extension=\"struct\" ContentType=\"application/vnd.ms-package.xps-documentstructure+xml\"/>"
        "<Default Extension=\"xml\"")
    write(os.path.join(out, "hostile_links.xps"), [
        ("[Content_Types].xml", types),
        ("_rels/.rels", rels([(n["fixedrep"], "/FixedDocSeq.fdseq", False)])),
        ("FixedDocSeq.fdseq", sequence(n, ["Documents/1/FixedDoc.fdoc"])),
        ("Documents/1/FixedDoc.fdoc", document(n, ["Pages/1.fpage"])),
        ("Documents/1/_rels/FixedDoc.fdoc.rels", rels([(STRUCTURE_REL, "Structure/Bad.struct", False)])),
        ("Documents/1/Structure/Bad.struct",
         '<?xml version="1.0"?><!DOCTYPE s [<!ENTITY c SYSTEM "file://%s">]><DocumentStructure xmlns="%s">'
         '<DocumentStructure.Outline><DocumentOutline xml:lang="en-US"><OutlineEntry OutlineLevel="1" '
         'Description="&c;" OutlineTarget="../FixedDoc.fdoc#0"/></DocumentOutline></DocumentStructure.Outline>'
         '</DocumentStructure>' % (canary, STRUCTURE_REL)),
        ("Documents/1/Pages/1.fpage", text_page(n, [
            '<Path Data="M 10,10 L 20 Q" Fill="#FF000000" FixedPage.NavigateUri="https://example.org/bad"/>',
            link_path(96, 96, 50, 50, "https://example.org/good"),
        ])),
    ])





SERIF = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"
FONT_GUID = "0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0"
ICC = "/usr/share/color/icc/ghostscript/default_rgb.icc"


def obfuscate(data, guid):
    key = bytes.fromhex(guid.replace("-", ""))
    head = bytes(b ^ key[15 - (i % 16)] for i, b in enumerate(data[:32]))
    return head + data[32:]


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(width, height, ppm=None, pixels=None):
    if pixels is None:
        samples = rgb_samples(width, height)
        pixels = b"".join(b"\0" + samples[y * width * 3:(y + 1) * width * 3] for y in range(height))
    rows = pixels
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    if ppm:
        out += png_chunk(b"pHYs", struct.pack(">IIB", ppm, ppm, 1))
    return out + png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b"")


def rgb_samples(width, height):
    return bytes(c for y in range(height) for x in range(width) for c in (x * 60 % 256, y * 80 % 256, 128))


def tiff(width, height, dpi):
    data = rgb_samples(width, height)
    entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, 3, 0), (259, 3, 1, 1), (262, 3, 1, 2),
               (273, 4, 1, 0), (277, 3, 1, 3), (278, 3, 1, height), (279, 4, 1, len(data)),
               (282, 5, 1, 0), (283, 5, 1, 0), (296, 3, 1, 2)]
    ifd_size = 2 + 12 * len(entries) + 4
    extra = 8 + ifd_size
    bits_at, xres_at, yres_at = extra, extra + 6, extra + 14
    data_at = extra + 22
    values = {258: bits_at, 273: data_at, 282: xres_at, 283: yres_at}
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        value = values.get(tag, value)
        ifd += struct.pack("<HHI", tag, kind, count) + (struct.pack("<HH", value, 0) if kind == 3 and count == 1
                                                         else struct.pack("<I", value))
    ifd += struct.pack("<I", 0)
    tail = struct.pack("<HHH", 8, 8, 8) + struct.pack("<II", dpi, 1) + struct.pack("<II", dpi, 1)
    return b"II*\0" + struct.pack("<I", 8) + ifd + tail + data


def bmp(width, height):
    row = (width * 3 + 3) & ~3
    body = b""
    for y in reversed(range(height)):
        line = bytes(c for x in range(width) for c in (128, y * 80 % 256, x * 60 % 256))
        body += line + b"\0" * (row - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return header + info + body


def jpeg(width, height, units, dpi):
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "in.ppm")
        with open(source, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (width, height) + rgb_samples(width, height))
        data = subprocess.run(["cjpeg", "-quality", "90", source], capture_output=True, check=True).stdout
    at = data.index(b"JFIF\0") + 7
    return data[:at] + struct.pack(">BHH", units, dpi, dpi) + data[at + 5:]


def jpeg_xr(width, height):
    with tempfile.TemporaryDirectory() as work:
        source, target = os.path.join(work, "in.bmp"), os.path.join(work, "out.jxr")
        with open(source, "wb") as f:
            f.write(bmp(width, height))
        subprocess.run(["JxrEncApp", "-i", source, "-o", target, "-q", "1"], capture_output=True, check=True)
        with open(target, "rb") as f:
            return f.read()


def image_path(x, y, source):
    return ('<Path Data="M %g,%g h 48 v 32 h -48 z"><Path.Fill><ImageBrush ImageSource="%s" '
            'Viewbox="0,0,4,3" ViewboxUnits="Absolute" Viewport="%g,%g,48,32" ViewportUnits="Absolute"/>'
            '</Path.Fill></Path>' % (x, y, source, x, y))


def resources_xps(out):
    n = XPS
    with open(FONT, "rb") as f:
        sans = f.read()
    with open(SERIF, "rb") as f:
        serif = f.read()
    with open(ICC, "rb") as f:
        profile = f.read()
    types = CONTENT_TYPES.replace("<Default Extension=\"xml\"", "".join(
        '<Default Extension="%s" ContentType="%s"/>' % pair for pair in [
            ("ttf", "application/vnd.ms-opentype"),
            ("odttf", "application/vnd.ms-package.obfuscated-opentype"),
            ("png", "image/png"), ("jpg", "image/jpeg"), ("tif", "image/tiff"), ("wdp", "image/vnd.ms-photo"),
            ("icc", "application/vnd.ms-color.iccprofile"),
            ("dict", "application/vnd.ms-package.xps-resourcedictionary+xml"),
        ]) + "<Default Extension=\"xml\"")
    odttf = "/Resources/Fonts/%s.odttf" % FONT_GUID
    dictionary = ('<ResourceDictionary xmlns="%s" xmlns:x="%s/resourcedictionary-key">'
                  '<SolidColorBrush x:Key="ink" Color="#FF2040A0"/></ResourceDictionary>' % (n["ns"], n["ns"]))

    def run(x, y, text, uri, size=12):
        return ('<Glyphs Fill="#FF000000" FontUri="%s" FontRenderingEmSize="%g" OriginX="%g" OriginY="%g" '
                'UnicodeString="%s"/>' % (uri, size, x, y, text))

    page1 = ('<FixedPage xmlns="%s" xmlns:x="%s/resourcedictionary-key" Width="816" Height="1056" '
             'xml:lang="en-US">'
             '<FixedPage.Resources><ResourceDictionary><SolidColorBrush x:Key="red" Color="#FFC00000"/>'
             '</ResourceDictionary></FixedPage.Resources>'
             '<Canvas><Canvas.Resources><ResourceDictionary Source="../../../Resources/shared.dict"/>'
             '</Canvas.Resources>'
             '<Path Data="M 96,60 h 200 v 10 h -200 z" Fill="{StaticResource ink}"/>'
             '<Path Data="M 96,80 h 200 v 10 h -200 z" Fill="{StaticResource red}"/>'
             '%s%s%s%s'
             '</Canvas></FixedPage>' % (
                 n["ns"], n["ns"],
                 run(96, 140, "Plain sans text", "../../../Resources/DejaVuSans.ttf"),
                 run(96, 180, "Obfuscated serif text", "../../.." + odttf, size=11),
                 run(300, 220, "Mixed 123 gjpqy", "/Resources/DejaVuSans.ttf", size=10),
                 "".join(image_path(96 + 60 * i, 260, "/Resources/Images/" + name) for i, name in enumerate(
                     ["plain.png", "dpi300.png", "jfif0.jpg", "jfif150.jpg", "photo.tif", "photo.wdp"]))))
    hostile = ('<FixedPage xmlns="%s" Width="816" Height="1056" xml:lang="en-US">%s%s%s%s%s</FixedPage>' % (
        n["ns"],
        run(96, 140, "Reached", "/Resources/DejaVuSans.ttf"),
        run(96, 180, "Passwd", "file:///etc/passwd"),
        run(96, 220, "Dots", "/Resources/../Resources/DejaVuSans.ttf"),
        run(96, 260, "Escaped", "/Resources/%2e%2e/Resources/DejaVuSans.ttf"),
        run(96, 300, "Backslash", "\\Resources\\DejaVuSans.ttf")))
    write(os.path.join(out, "resources.xps"), [
        ("[Content_Types].xml", types),
        ("_rels/.rels", rels([(n["fixedrep"], "/FixedDocSeq.fdseq", False)])),
        ("FixedDocSeq.fdseq", sequence(n, ["Documents/1/FixedDoc.fdoc"])),
        ("Documents/1/FixedDoc.fdoc", document(n, ["Pages/1.fpage", "Pages/2.fpage"])),
        ("Documents/1/Pages/1.fpage", page1),
        ("Documents/1/Pages/2.fpage", hostile),
        ("Resources/DejaVuSans.ttf", sans),
        (odttf[1:], obfuscate(serif, FONT_GUID)),
        ("Resources/Fonts/short.odttf", obfuscate(serif, FONT_GUID)),
        ("Resources/Fonts/%s.odttf" % FONT_GUID.lower().replace("a5b6", "ffff"), obfuscate(serif[:32], FONT_GUID)),
        ("Resources/Images/plain.png", png(4, 3)),
        ("Resources/Images/dpi300.png", png(4, 3, ppm=11811)),
        ("Resources/Images/huge.png", png(65535, 65535, pixels=b"")[:100]),
        ("Resources/Images/jfif0.jpg", jpeg(4, 3, 0, 1)),
        ("Resources/Images/jfif150.jpg", jpeg(4, 3, 1, 150)),
        ("Resources/Images/photo.tif", tiff(4, 3, 72)),
        ("Resources/Images/photo.wdp", jpeg_xr(4, 3)),
        ("Resources/profile.icc", profile),
        ("Resources/shared.dict", dictionary),
    ])


def render_package(path, names, body):
    """One Letter page of `body`, for the renderer's comparisons with the peers."""
    write(path, [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", rels([(names["fixedrep"], "/FixedDocSeq.fdseq", False)])),
        ("FixedDocSeq.fdseq", sequence(names, ["Documents/1/FixedDoc.fdoc"])),
        ("Documents/1/FixedDoc.fdoc", document(names, ["Pages/1.fpage"])),
        ("Documents/1/Pages/1.fpage",
         '<FixedPage xmlns="%s" xmlns:x="http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key" '
         'Width="816" Height="1056" xml:lang="en-US">%s</FixedPage>' % (names["ns"], body)),
    ])


def stops(kind, colours):
    return "<%s.GradientStops>%s</%s.GradientStops>" % (
        kind, "".join('<GradientStop Offset="%g" Color="%s"/>' % (o, c) for o, c in colours), kind)


RENDER_PATHS = "".join([
    # The abbreviated syntax: lines, curves, arcs large and small, both fill rules.
    '<Path Data="M 96,96 L 336,96 336,216 96,216 Z" Fill="#FF2060C0"/>',
    '<Path Data="F1 M 400,96 L 520,300 280,300 Z M 400,150 L 460,260 340,260 Z" Fill="#FFC03020"/>',
    '<Path Data="F0 M 560,96 L 680,300 440,300 Z M 560,150 L 620,260 500,260 Z" Fill="#FF208040"/>',
    '<Path Data="M 96,360 C 160,260 260,460 336,360 Q 400,300 460,360 S 560,420 620,360" '
    'Stroke="#FF000000" StrokeThickness="4"/>',
    '<Path Data="M 96,480 A 80,50 0 1 1 256,480 Z" Fill="#FF8040C0"/>',
    '<Path Data="M 320,480 a 80,50 30 0 0 160,0" Stroke="#FF004080" StrokeThickness="6"/>',
    '<Path Data="M 520,440 h 120 v 80 h -120 z" Stroke="#FF800000" StrokeThickness="10" '
    'StrokeLineJoin="Round"/>',
    # The element form: PathGeometry with figures, one of them not stroked.
    '<Path Fill="#FFE0C000" Stroke="#FF000000" StrokeThickness="3"><Path.Data>'
    '<PathGeometry FillRule="NonZero"><PathFigure StartPoint="96,600" IsClosed="true">'
    '<PolyLineSegment Points="336,600 336,720"/><ArcSegment Point="96,720" Size="120,40" '
    'SweepDirection="Clockwise" IsLargeArc="false" RotationAngle="0"/></PathFigure>'
    '<PathFigure StartPoint="400,600" IsClosed="false"><PolyBezierSegment Points="460,540 540,780 600,640"/>'
    '<PolyLineSegment Points="640,720" IsStroked="false"/><PolyQuadraticBezierSegment Points="680,600 720,700"/>'
    '</PathFigure></PathGeometry></Path.Data></Path>',
    # Caps, joins, dashes and the miter limit.
    '<Path Data="M 120,800 L 300,800" Stroke="#FF000000" StrokeThickness="16" StrokeStartLineCap="Round" '
    'StrokeEndLineCap="Square"/>',
    '<Path Data="M 120,860 L 300,860" Stroke="#FF000000" StrokeThickness="8" StrokeDashArray="2 1" '
    'StrokeDashOffset="1"/>',
    '<Path Data="M 360,920 L 420,800 480,920" Stroke="#FF000080" StrokeThickness="12" StrokeMiterLimit="4"/>',
    '<Path Data="M 540,920 L 600,800 660,920" Stroke="#FF000080" StrokeThickness="12" StrokeLineJoin="Bevel"/>',
])

RENDER_BRUSHES = "".join([
    '<Path Data="M 96,96 L 336,96 336,216 96,216 Z" Fill="#80FF0000"/>',
    '<Path Data="M 200,150 L 440,150 440,270 200,270 Z" Fill="sc#0.6,0.1,0.3,0.9"/>',
] + [
    '<Path Data="M %d,%d l 200,0 0,120 -200,0 z"><Path.Fill><LinearGradientBrush MappingMode="Absolute" '
    'StartPoint="%d,0" EndPoint="%d,0" SpreadMethod="%s">%s</LinearGradientBrush></Path.Fill></Path>'
    % (96 + 230 * i, 320, 156 + 230 * i, 196 + 230 * i, spread,
       stops("LinearGradientBrush", [(0, "#FFFF0000"), (0.5, "#FFFFFF00"), (1, "#FF0000FF")]))
    for i, spread in enumerate(["Pad", "Reflect", "Repeat"])
] + [
    '<Path Data="M %d,%d l 200,0 0,200 -200,0 z"><Path.Fill><RadialGradientBrush MappingMode="Absolute" '
    'Center="%d,%d" GradientOrigin="%d,%d" RadiusX="50" RadiusY="40" SpreadMethod="%s">%s</RadialGradientBrush>'
    '</Path.Fill></Path>'
    % (96 + 230 * i, 480, 196 + 230 * i, 580, 196 + 230 * i, 580, spread,
       stops("RadialGradientBrush", [(0, "#FF00FF00"), (1, "#FF000080")]))
    for i, spread in enumerate(["Pad", "Reflect", "Repeat"])
] + [
    '<Path Data="M 96,720 L 496,720 496,960 96,960 Z"><Path.Fill><VisualBrush Viewbox="0,0,40,40" '
    'ViewboxUnits="Absolute" Viewport="96,720,60,60" ViewportUnits="Absolute" TileMode="Tile">'
    '<VisualBrush.Visual><Canvas><Path Data="M 0,0 L 20,0 20,20 0,20 Z" Fill="#FFC00000"/>'
    '<Path Data="M 20,20 L 40,20 40,40 20,40 Z" Fill="#FF0000C0"/></Canvas></VisualBrush.Visual>'
    '</VisualBrush></Path.Fill></Path>',
    '<Path Data="M 540,720 L 720,720 720,960 540,960 Z" Fill="{StaticResource tile}"/>',
])

RENDER_BRUSH_RESOURCES = (
    '<FixedPage.Resources><ResourceDictionary>'
    '<VisualBrush x:Key="tile" Viewbox="0,0,10,10" ViewboxUnits="Absolute" Viewport="540,720,45,45" '
    'ViewportUnits="Absolute" TileMode="FlipXY"><VisualBrush.Visual>'
    '<Path Data="M 0,0 L 10,0 0,10 Z" Fill="#FF008080"/></VisualBrush.Visual></VisualBrush>'
    '</ResourceDictionary></FixedPage.Resources>')

RENDER_MASKS = "".join([
    '<Canvas Opacity="0.5"><Path Data="M 96,96 L 336,96 336,336 96,336 Z" Fill="#FF0000FF"/>'
    '<Canvas Opacity="0.5" RenderTransform="1,0,0,1,120,120"><Path Data="M 96,96 L 336,96 336,336 96,336 Z" '
    'Fill="#FFFF0000"/></Canvas></Canvas>',
    '<Canvas Clip="M 420,96 L 720,96 720,240 420,240 Z" RenderTransform="0.8660254,0.5,-0.5,0.8660254,300,-200">'
    '<Path Data="M 400,80 L 760,80 760,360 400,360 Z" Fill="#FF208020"/></Canvas>',
    '<Path Data="M 96,420 L 396,420 396,620 96,620 Z" Fill="#FF800080"><Path.OpacityMask>'
    '<LinearGradientBrush MappingMode="Absolute" StartPoint="96,0" EndPoint="396,0">%s</LinearGradientBrush>'
    '</Path.OpacityMask></Path>' % stops("LinearGradientBrush", [(0, "#FF000000"), (1, "#00000000")]),
    '<Canvas><Canvas.Clip><PathGeometry><PathFigure StartPoint="460,560" IsClosed="true">'
    '<ArcSegment Point="720,560" Size="130,130" SweepDirection="Clockwise" IsLargeArc="true" RotationAngle="0"/></PathFigure>'
    '</PathGeometry></Canvas.Clip><Path Data="M 440,380 L 740,380 740,700 440,700 Z" Fill="#FFE08000"/>'
    '<Path Data="M 440,540 L 740,540" Stroke="#FF000000" StrokeThickness="20"/></Canvas>',
    '<Path Data="M 96,700 L 396,700 396,960 96,960 Z" Fill="#FF00A0A0" Opacity="0.4" '
    'RenderTransform="1,0,0.3,1,-100,0"/>',
])


def render_xps(out):
    render_package(os.path.join(out, "render_paths.xps"), XPS, RENDER_PATHS)
    render_package(os.path.join(out, "render_brushes.xps"), XPS, RENDER_BRUSH_RESOURCES + RENDER_BRUSHES)
    render_package(os.path.join(out, "render_masks.oxps"), OXPS, RENDER_MASKS)


def styled_glyphs(x, y, text, attributes, size=24):
    return ('<Glyphs Fill="#FF000000" FontUri="/Resources/DejaVuSans.ttf" FontRenderingEmSize="%g" '
            'OriginX="%g" OriginY="%g" UnicodeString="%s" %s/>' % (size, x, y, text, attributes))


def styles_xps(out):
    """One page of Glyphs written right to left, sideways and with each style simulation."""
    n = XPS
    with open(FONT, "rb") as f:
        font = f.read()
    types = CONTENT_TYPES.replace(
        "<Default Extension=\"xml\"",
        "<Default Extension=\"ttf\" ContentType=\"application/vnd.ms-opentype\"/><Default Extension=\"xml\"")
    write(os.path.join(out, "text_styles.xps"), [
        ("[Content_Types].xml", types),
        ("_rels/.rels", rels([(n["fixedrep"], "/FixedDocSeq.fdseq", False)])),
        ("FixedDocSeq.fdseq", sequence(n, ["Documents/1/FixedDoc.fdoc"])),
        ("Documents/1/FixedDoc.fdoc", document(n, ["Pages/1.fpage"])),
        ("Documents/1/Pages/1.fpage", text_page(n, [
            styled_glyphs(96, 120, "Plain run", ""),
            styled_glyphs(96, 200, "Bold run", 'StyleSimulations="BoldSimulation"'),
            styled_glyphs(96, 280, "Italic run", 'StyleSimulations="ItalicSimulation"'),
            styled_glyphs(96, 360, "Bold italic", 'StyleSimulations="BoldItalicSimulation"'),
            # Right to left: the run's first character sits at the origin and the rest go left.
            styled_glyphs(600, 460, "\u05e9\u05dc\u05d5\u05dd", 'BidiLevel="1"'),
            styled_glyphs(600, 540, "Backwards", 'BidiLevel="1"'),
            # Sideways glyphs stand turned a quarter, each centred on the advance line.
            styled_glyphs(300, 640, "Sideways", 'IsSideways="true"'),
        ])),
        ("Resources/DejaVuSans.ttf", font),
    ])


def start_tag_page(names, start, width=816, height=1056, head=""):
    """A page whose start tag is written as `start` (with {ns}, {w} and {h} filled in) after `head`."""
    body = '<Path Data="M 96,96 L 400,96 L 400,192 L 96,192 Z" Fill="#FF203080"/></FixedPage>'
    return head + start.format(ns=names["ns"], w=width, h=height) + ("" if start.endswith("/>") else body)


def page_starts(out):
    # The shapes producers give the start of a page, each read by both peers.
    n = XPS
    many = "".join(' xmlns:p%d="urn:fixture:%d"' % (i, i) for i in range(40))
    pages = [
        ('<?xml version="1.0" encoding="utf-8"?><FixedPage xmlns="{ns}" Width="{w}" Height="{h}">', 816, 1056, ""),
        ("<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\r\n<FixedPage Height='{h}' xmlns='{ns}' "
         "Width='{w}' xml:lang='de-DE'>", 793.76, 1122.56, ""),
        ('<FixedPage\r\n  xmlns="{ns}"\r\n  Width="{w}"\r\n  Height="{h}"\r\n  ContentBox="48 48\t720,960">',
         816, 1056, "\ufeff"),
        ('<!-- written by a fixture -->\n<FixedPage xmlns="{ns}" Width="{w} " Height=" {h}">', 1056, 816, ""),
        # Past the first kilobyte the scan reads the start again, further.
        ('<FixedPage xmlns="{ns}"' + many + ' xmlns:x="http://schemas.openxmlformats.org/markup-compatibility/2006" '
         'x:Ignorable="p0" Width="{w}" Height="{h}">', 600, 800, ""),
        # References are the full parse's: "&#56;16" is 816.
        ('<FixedPage xmlns="{ns}" Width="&#56;16" Height="{h}" Name="a&amp;b">', 816, 1000, ""),
        ('<FixedPage xmlns="{ns}" Width="{w}" Height="{h}"/>', 500, 700, "<?xml version=\"1.0\"?>"),
    ]
    sources = ["Pages/%d.fpage" % (i + 1) for i in range(len(pages))]
    entries = [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", rels([(n["fixedrep"], "FixedDocSeq.fdseq", False)])),
        ("FixedDocSeq.fdseq", sequence(n, ["Documents/1/FixedDoc.fdoc"])),
        ("Documents/1/FixedDoc.fdoc", document(n, sources)),
    ]
    for i, (start, w, h, head) in enumerate(pages):
        entries.append(("Documents/1/" + sources[i], start_tag_page(n, start, "%g" % w, "%g" % h, head)))
    write(os.path.join(out, "page_starts.xps"), entries)


def hostile_pages(out):
    # Starts of pages that a scan must not misread, hang on or inflate without bound.
    n = XPS
    ns = n["ns"]
    pages = [
        # A start tag that never closes.
        '<FixedPage xmlns="%s" Width="816"' % ns + ' a="b"' * 40000,
        '<FixedPage xmlns="%s" Width="NaN" Height="1056"></FixedPage>' % ns,
        '<FixedPage xmlns="%s" Width="-1" Height="1056"></FixedPage>' % ns,
        '<FixedPage xmlns="%s" Width="1e30" Height="1e30"></FixedPage>' % ns,
        '<FixedPage xmlns="%s" Width="816" Width="600" Height="1056"></FixedPage>' % ns,
        '<FixedPage xmlns="%s" x:Width="600" Height="1056"></FixedPage>' % ns,
        '<FixedPage xmlns="%s" Width="816"Height="1056"></FixedPage>' % ns,
        '<?xml version="1.0" encoding="UTF-16"?><FixedPage xmlns="%s" Width="600" Height="800"></FixedPage>' % ns,
        '<!DOCTYPE FixedPage [<!ENTITY w "600">]><FixedPage xmlns="%s" Width="&w;" Height="800"></FixedPage>' % ns,
        '<x:FixedPage xmlns:x="%s" Width="600" Height="800"></x:FixedPage>' % ns,
        '<FixedPage xmlns="%s" Width="600" Height="800"><Path></FixedPage>' % ns,
    ]
    sources = ["Pages/%d.fpage" % (i + 1) for i in range(len(pages) + 2)]
    entries = [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", rels([(n["fixedrep"], "FixedDocSeq.fdseq", False)])),
        ("FixedDocSeq.fdseq", sequence(n, ["Documents/1/FixedDoc.fdoc"])),
        ("Documents/1/FixedDoc.fdoc", document(n, sources)),
    ]
    entries += [("Documents/1/" + sources[i], text) for i, text in enumerate(pages)]
    # A page in UTF-16 with its byte order mark.
    utf16 = '<FixedPage xmlns="%s" Width="640" Height="480"></FixedPage>' % ns
    entries.append(("Documents/1/" + sources[len(pages)], "\ufeff".encode("utf-16-le") + utf16.encode("utf-16-le")))
    # The last page is missing: the package test writes it there (100 MB of white space before
    # the root), as deflating it here would slow every test that runs this script.
    write(os.path.join(out, "hostile_pages.xps"), entries)


def keyed_brushes_xps(out):
    """Two pages that each key their own VisualBrush "tile", red on the first, blue on the second."""
    n = XPS

    def keyed_page(colour):
        return ('<FixedPage xmlns="%s" xmlns:x="http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key" '
                'Width="816" Height="1056"><FixedPage.Resources><ResourceDictionary>'
                '<VisualBrush x:Key="tile" Viewbox="0,0,10,10" ViewboxUnits="Absolute" Viewport="96,96,40,40" '
                'ViewportUnits="Absolute" TileMode="Tile"><VisualBrush.Visual>'
                '<Path Data="M 0,0 L 6,0 6,6 0,6 Z" Fill="%s"/></VisualBrush.Visual></VisualBrush>'
                '</ResourceDictionary></FixedPage.Resources>'
                '<Path Data="M 96,96 L 496,96 496,336 96,336 Z" Fill="{StaticResource tile}"/></FixedPage>'
                % (n["ns"], colour))

    write(os.path.join(out, "keyed_brushes.xps"), [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", rels([(n["fixedrep"], "/FixedDocSeq.fdseq", False)])),
        ("FixedDocSeq.fdseq", sequence(n, ["Documents/1/FixedDoc.fdoc"])),
        ("Documents/1/FixedDoc.fdoc", document(n, ["Pages/1.fpage", "Pages/2.fpage"])),
        ("Documents/1/Pages/1.fpage", keyed_page("#FFD00000")),
        ("Documents/1/Pages/2.fpage", keyed_page("#FF0000D0")),
    ])


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    letter_xps(out)
    letter_oxps(out)
    hostile(out)
    edge(out)
    text_xps(out)
    links_xps(out)
    deep_outline(out)
    hostile_links(out)
    resources_xps(out)
    render_xps(out)
    styles_xps(out)
    page_starts(out)
    hostile_pages(out)
    keyed_brushes_xps(out)


if __name__ == "__main__":
    main()
