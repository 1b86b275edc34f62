#!/usr/bin/python3
"""Writes the e-book fixtures into OUTDIR: EPUB 2 and EPUB 3 books and a FictionBook book made by
pandoc from one Markdown source (chapters, nested headings, a figure, internal and external
links, a cover; the EPUB 3 book once more without its spine's table of contents), and small hostile
books made here (entity bombs in the package document, the container and a FictionBook file; an
external entity and DTD; a package document naming files outside the book; a table of contents
that points back at itself and nests very deep)."""

import os
import struct
import subprocess
import sys
import zipfile
import zlib


def png(width, height, rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


SOURCE = """---
title: The Lantern Keeper
author:
- Ada Quill
- Bram Østrov
lang: en-GB
cover-image: cover.png
---

# First Chapter {#first}

Opening words of the first chapter. See [the second chapter](#second) and
[a page on the web](https://example.org/page).

## A Nested Section

Text of the nested section holds the phrase marmalade horizon once.

### Deeper Still

Third level text with *emphasis* and **strong** words.

![A small figure](figure.png)

# Second Chapter {#second}

The second chapter mentions quiet harbour lights.

## Another Section

Closing lines of the book.
"""

CONTAINER = ("<?xml version='1.0'?><container version='1.0' "
             "xmlns='urn:oasis:names:tc:opendocument:xmlns:container'><rootfiles>"
             "<rootfile full-path='OEBPS/content.opf' media-type='application/oebps-package+xml'/>"
             "</rootfiles></container>")


def laughs(root):
    entities = "<!ENTITY a 'lol'>"
    previous = "a"
    for name in "bcdefghijk":
        entities += "<!ENTITY %s '%s'>" % (name, ("&%s;" % previous) * 10)
        previous = name
    return "<?xml version='1.0'?><!DOCTYPE %s [%s]>" % (root, entities)


def opf(manifest, spine, metadata="<dc:title>T</dc:title>", toc="", prolog="<?xml version='1.0'?>"):
    return (prolog + "<package xmlns='http://www.idpf.org/2007/opf' version='2.0' "
            "xmlns:dc='http://purl.org/dc/elements/1.1/'><metadata>" + metadata + "</metadata><manifest>" +
            manifest + "</manifest><spine" + (" toc='%s'" % toc if toc else "") + ">" + spine +
            "</spine></package>")


def xhtml(body, head=""):
    return ("<?xml version='1.0' encoding='utf-8'?><html xmlns='http://www.w3.org/1999/xhtml'><head>"
            "<title>x</title>" + head + "</head><body>" + body + "</body></html>")


def write_epub(path, entries, mimetype="application/epub+zip"):
    with zipfile.ZipFile(path, "w") as book:
        if mimetype is not None:
            book.writestr(zipfile.ZipInfo("mimetype"), mimetype)
        for name, data in entries.items():
            book.writestr(name, data, compress_type=zipfile.ZIP_DEFLATED)


def hostile(out):
    item = "<item id='c1' href='c1.xhtml' media-type='application/xhtml+xml'/>"
    write_epub(os.path.join(out, "laughs_opf.epub"), {
        "META-INF/container.xml": CONTAINER,
        "OEBPS/content.opf": opf(item, "<itemref idref='c1'/>", "<dc:title>&k;</dc:title>",
                                 prolog=laughs("package")),
        "OEBPS/c1.xhtml": xhtml("<p>one</p>"),
    })
    write_epub(os.path.join(out, "laughs_container.epub"), {
        "META-INF/container.xml": laughs("container") + CONTAINER.split("?>", 1)[1].replace(
            "<rootfiles>", "<rootfiles>&k;"),
        "OEBPS/content.opf": opf(item, "<itemref idref='c1'/>"),
        "OEBPS/c1.xhtml": xhtml("<p>one</p>"),
    })
    # A package document that names a DTD on the web and takes its title from a local file.
    write_epub(os.path.join(out, "external_entity.epub"), {
        "META-INF/container.xml": CONTAINER,
        "OEBPS/content.opf": opf(item, "<itemref idref='c1'/>", "<dc:title>&x;</dc:title>", prolog=(
            "<?xml version='1.0'?><!DOCTYPE package SYSTEM 'http://127.0.0.1:9/opf.dtd' "
            "[<!ENTITY x SYSTEM 'file:///etc/passwd'>]>")),
        "OEBPS/c1.xhtml": xhtml("<p>one</p>"),
    })
    with open(os.path.join(out, "laughs.fb2"), "w") as book:
        book.write(laughs("FictionBook") + "<FictionBook><description><title-info><book-title>&k;</book-title>"
                   "</title-info></description><body><section><p>&k;</p></section></body></FictionBook>")

    # Every reference that leaves the book: items, the cover, the navigation document, and a content
    # document's stylesheet, image and links.
    outside = ["../../etc/passwd", "/etc/passwd", "../../../../../../etc/passwd", "file:///etc/passwd",
               "C:\\Windows\\win.ini", "\\\\server\\share\\x.xhtml", "%2e%2e/%2e%2e/etc/passwd"]
    manifest = "".join("<item id='o%d' href='%s' media-type='application/xhtml+xml'/>" % (i, ref)
                       for i, ref in enumerate(outside))
    manifest += ("<item id='nav' properties='nav' href='/etc/passwd' media-type='application/xhtml+xml'/>"
                 "<item id='cover' href='../../etc/passwd' media-type='image/png'/>" + item)
    spine = "".join("<itemref idref='o%d'/>" % i for i in range(len(outside))) + "<itemref idref='c1'/>"
    links = "".join("<p><a href='%s'>out</a><img src='%s'/></p>" % (ref, ref) for ref in outside)
    sheets = "".join("<link rel='stylesheet' href='%s'/>" % ref for ref in outside)
    write_epub(os.path.join(out, "escape.epub"), {
        "META-INF/container.xml": CONTAINER,
        "OEBPS/content.opf": opf(manifest, spine, "<dc:title>Escape</dc:title><meta name='cover' content='cover'/>"),
        "OEBPS/c1.xhtml": xhtml("<p>inside text</p>" + links, sheets),
    })

    # A table of contents that lists itself, two chapters that link to each other, and navPoints
    # nested 400 deep.
    ncx_items = ("<item id='ncx' href='toc.ncx' media-type='application/x-dtbncx+xml'/>"
                 "<item id='a' href='a.xhtml' media-type='application/xhtml+xml'/>"
                 "<item id='b' href='b.xhtml' media-type='application/xhtml+xml'/>")
    deep = ""
    for i in range(400):
        deep += "<navPoint id='d%d'><navLabel><text>Deep %d</text></navLabel><content src='a.xhtml'/>" % (i, i)
    deep += "</navPoint>" * 400
    ncx = ("<?xml version='1.0'?><ncx xmlns='http://www.daisy.org/z3986/2005/ncx/' version='2005-1'><navMap>"
           "<navPoint id='self'><navLabel><text>Itself</text></navLabel><content src='toc.ncx'/>"
           "<navPoint id='pa'><navLabel><text>Chapter A</text></navLabel><content src='a.xhtml'/></navPoint>"
           "</navPoint><navPoint id='pb'><navLabel><text>Chapter B</text></navLabel><content src='b.xhtml#x'/>"
           "</navPoint>" + deep + "</navMap></ncx>")
    write_epub(os.path.join(out, "ncx_cycle.epub"), {
        "META-INF/container.xml": CONTAINER,
        "OEBPS/content.opf": opf(ncx_items, "<itemref idref='ncx'/><itemref idref='a'/><itemref idref='b' "
                                 "linear='no'/><itemref idref='a'/>", toc="ncx"),
        "OEBPS/toc.ncx": ncx,
        "OEBPS/a.xhtml": xhtml("<p>Chapter A <a href='b.xhtml'>to b</a> <a href='toc.ncx'>to toc</a></p>"),
        "OEBPS/b.xhtml": xhtml("<p id='x'>Chapter B <a href='a.xhtml'>to a</a></p>"),
    })


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "cover.png"), "wb") as f:
        f.write(png(40, 60, (200, 30, 40)))
    with open(os.path.join(out, "figure.png"), "wb") as f:
        f.write(png(16, 8, (20, 40, 220)))
    with open(os.path.join(out, "book.md"), "w", encoding="utf-8") as f:
        f.write(SOURCE)
    for target, name in (("epub2", "book2.epub"), ("epub3", "book3.epub"), ("fb2", "book.fb2")):
        subprocess.run(["pandoc", "--resource-path", out, "-s", "book.md", "-t", target, "-o", name],
                       cwd=out, check=True)
    # The EPUB 3 book without the spine's "toc", so that its outline comes from the nav document.
    with zipfile.ZipFile(os.path.join(out, "book3.epub")) as source, \
            zipfile.ZipFile(os.path.join(out, "book3_nav.epub"), "w") as copy:
        for info in source.infolist():
            data = source.read(info.filename)
            if info.filename.endswith(".opf"):
                data = data.replace(b'<spine toc="ncx">', b"<spine>")
            copy.writestr(info, data)
    hostile(out)


if __name__ == "__main__":
    main()
