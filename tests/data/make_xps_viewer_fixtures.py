#!/usr/bin/env python3
"""Writes the XPS packages the viewer's controller tests show, with Python's zipfile only.

make_xps_viewer_fixtures.py OUTDIR

two_documents.xps  a sequence of two fixed documents of 3 and 4 Letter pages. Every page is
                   one filled square (96, 96)-(496, 496) in a colour of its own (COLOURS, in
                   sequence order). The first page carries links side by side along y 600-650:
                   an https address (x 100-300), the element "elem" of the second document
                   (x 300-500, a Path at (200, 300) on its page with index 1), and the page "#4"
                   of the whole sequence (x 500-700, the second document's page with index 1);
                   below them (y 700-750, x 100-300) the element "here" of its own document (a
                   Path at (150, 400) on the page with index 2).
one_document.xps   one fixed document of 2 pages, coloured as the first two above; its first page
                   links (y 600-650, x 100-300) to "there", a Path at (120, 240) on the second.
"""
import os
import sys
import zipfile

NS = "http://schemas.microsoft.com/xps/2005/06"
FIXEDREP = "http://schemas.microsoft.com/xps/2005/06/fixedrepresentation"
COLOURS = ["#FFC02020", "#FF20A040", "#FF2040C0", "#FFC0A020", "#FF8020C0", "#FF20A0A0", "#FF606060"]

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="fdseq" ContentType="application/vnd.ms-package.xps-fixeddocumentsequence+xml"/>
<Default Extension="fdoc" ContentType="application/vnd.ms-package.xps-fixeddocument+xml"/>
<Default Extension="fpage" ContentType="application/vnd.ms-package.xps-fixedpage+xml"/>
</Types>"""

ROOT_RELS = ('<?xml version="1.0" encoding="UTF-8"?>'
             '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             '<Relationship Id="R0" Type="%s" Target="/FixedDocSeq.fdseq"/></Relationships>' % FIXEDREP)


def rect(x, y, w, h, fill, extra=""):
    return ('<Path Data="M %g,%g L %g,%g L %g,%g L %g,%g Z" Fill="%s"%s/>'
            % (x, y, x + w, y, x + w, y + h, x, y + h, fill, extra))


def link(x, y, w, h, uri):
    # A transparent area: the links do not change the page's pixels.
    return rect(x, y, w, h, "#00000000", ' FixedPage.NavigateUri="%s"' % uri)


def target(x, y, name):
    return rect(x, y, 10, 10, "#00000000", ' Name="%s"' % name)


def page(colour, body=()):
    return ('<FixedPage xmlns="%s" Width="816" Height="1056" xml:lang="en-US">%s%s</FixedPage>'
            % (NS, rect(96, 96, 400, 400, colour), "".join(body)))


def document(count, targets):
    items = []
    for i in range(count):
        names = "".join('<LinkTarget Name="%s"/>' % n for n in targets.get(i, []))
        inner = "<PageContent.LinkTargets>%s</PageContent.LinkTargets>" % names if names else ""
        items.append('<PageContent Source="Pages/%d.fpage">%s</PageContent>' % (i + 1, inner))
    return '<FixedDocument xmlns="%s">%s</FixedDocument>' % (NS, "".join(items))


def sequence(count):
    refs = "".join('<DocumentReference Source="Documents/%d/FixedDoc.fdoc"/>' % (i + 1) for i in range(count))
    return '<FixedDocumentSequence xmlns="%s">%s</FixedDocumentSequence>' % (NS, refs)


def write(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)


def two_documents(out):
    first = [page(COLOURS[0], [link(100, 600, 200, 50, "https://example.org/x?a=1&amp;b=2"),
                               link(300, 600, 200, 50, "../../2/FixedDoc.fdoc#elem"),
                               link(500, 600, 200, 50, "../FixedDoc.fdoc#4"),
                               link(100, 700, 200, 50, "../FixedDoc.fdoc#here")]),
             page(COLOURS[1]),
             page(COLOURS[2], [target(150, 400, "here")])]
    second = [page(COLOURS[3]), page(COLOURS[4], [target(200, 300, "elem")]), page(COLOURS[5]),
              page(COLOURS[6])]
    entries = [("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", ROOT_RELS),
               ("FixedDocSeq.fdseq", sequence(2)),
               ("Documents/1/FixedDoc.fdoc", document(3, {2: ["here"]})),
               ("Documents/2/FixedDoc.fdoc", document(4, {1: ["elem"]}))]
    entries += [("Documents/1/Pages/%d.fpage" % (i + 1), p) for i, p in enumerate(first)]
    entries += [("Documents/2/Pages/%d.fpage" % (i + 1), p) for i, p in enumerate(second)]
    write(os.path.join(out, "two_documents.xps"), entries)


def one_document(out):
    pages = [page(COLOURS[0], [link(100, 600, 200, 50, "../FixedDoc.fdoc#there")]),
             page(COLOURS[1], [target(120, 240, "there")])]
    entries = [("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", ROOT_RELS),
               ("FixedDocSeq.fdseq", sequence(1)),
               ("Documents/1/FixedDoc.fdoc", document(2, {1: ["there"]}))]
    entries += [("Documents/1/Pages/%d.fpage" % (i + 1), p) for i, p in enumerate(pages)]
    write(os.path.join(out, "one_document.xps"), entries)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    two_documents(out)
    one_document(out)


if __name__ == "__main__":
    main()
