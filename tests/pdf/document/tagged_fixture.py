#!/usr/bin/env python3
"""Tagged PDF files for the structure tests and the structure benchmark.

  tagged_fixture.py OUT [PAGES]

Every page has a section with a role-mapped heading (MCID 0), a paragraph holding MCID 1, a
marked-content reference to MCID 2 and a span element with MCID 3, and a link element with MCID
4 and an object reference to the page's link annotation. The parent tree maps each page's
"StructParents" key to the five elements of its marked content, and each annotation's
"StructParent" key to its link element.

With `attributes`, headings, paragraphs and spans carry attribute objects and classes (numbers,
names and texts) that a class map resolves. With `outline`, the catalog has an outline of one
chapter item per 50 pages, an item per page under it (an explicit destination, or a go-to action
on every fifth) and a sub-item per page item aimed at the heading's rectangle; every seventh
title is outside ASCII.
"""
import sys
import zlib


def make_pdf(objects):
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def stream(entries, data):
    data = zlib.compress(data)
    return b"<< " + entries + b" /Filter /FlateDecode /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def content(index):
    lines = [(b"Heading", 0, 24, 700, b"Title %d" % index), (b"P", 1, 12, 650, b"First part %d" % index),
             (b"P", 2, 12, 630, b"Second part %d" % index), (b"Span", 3, 12, 610, b"Span %d" % index),
             (b"Link", 4, 12, 590, b"Link %d" % index)]
    out = b""
    for tag, mcid, size, y, text in lines:
        out += b"/%s << /MCID %d >> BDC BT /F1 %d Tf 72 %d Td (%s) Tj ET EMC\n" % (tag, mcid, size, y, text)
    return out


def text_string(text):
    if all(32 <= ord(c) < 127 and c not in "()\\" for c in text):
        return b"(" + text.encode("ascii") + b")"
    return b"<FEFF" + text.encode("utf-16-be").hex().upper().encode("ascii") + b">"


def outline(objects, page_numbers, per_chapter=50):
    """Appends an outline over the pages to `objects`; returns the number of its root."""
    def reserve():
        objects.append(None)
        return len(objects)

    def link(items, parent):
        for k, (number, body) in enumerate(items):
            prev = b" /Prev %d 0 R" % items[k - 1][0] if k else b""
            nxt = b" /Next %d 0 R" % items[k + 1][0] if k + 1 < len(items) else b""
            objects[number - 1] = b"<< /Parent %d 0 R%s%s %s >>" % (parent, prev, nxt, body)

    def children(items):
        return b"/First %d 0 R /Last %d 0 R /Count %d" % (items[0][0], items[-1][0], len(items))

    def title(text, index):
        return text_string(text + (" \u00e9t\u00e9 \u4e2d" if index % 7 == 3 else ""))

    root = reserve()
    chapters = []
    for start in range(0, len(page_numbers), per_chapter):
        chapter = reserve()
        items = []
        for index in range(start, min(start + per_chapter, len(page_numbers))):
            page = page_numbers[index]
            item, sub = reserve(), reserve()
            if index % 5 == 0:
                target = b"/A << /S /GoTo /D [%d 0 R /FitH 700] >>" % page
            else:
                target = b"/Dest [%d 0 R /XYZ 72 720 %s]" % (page, b"1.5" if index % 2 else b"0")
            link([(sub, b"/Title %s /Dest [%d 0 R /FitR 72 690 300 726]" % (title("Heading %d" % (index + 1), index), page))], item)
            items.append((item, b"/Title %s %s /First %d 0 R /Last %d 0 R /Count -1" % (
                title("Page %d" % (index + 1), index), target, sub, sub)))
        link(items, chapter)
        chapters.append((chapter, b"/Title %s /Dest [%d 0 R /Fit] %s" % (
            title("Chapter %d" % (len(chapters) + 1), len(chapters)), page_numbers[start], children(items))))
    link(chapters, root)
    objects[root - 1] = b"<< /Type /Outlines %s >>" % children(chapters)
    return root


def tagged(pages, attributes=False, with_outline=False):
    # 1 catalog, 2 page tree, 3 root, 4 document element, 5 font, then 8 objects per page.
    per = 8
    first = 6
    objects = [None] * (5 + per * pages)
    kids, sections, nums = [], [], []
    for i in range(pages):
        base = first + per * i
        page, contents, sect, head, para, span, link, annot = range(base, base + per)
        kids.append(b"%d 0 R" % page)
        sections.append(b"%d 0 R" % sect)
        objects[page - 1] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R"
                             b" /Resources << /Font << /F1 5 0 R >> >> /StructParents %d /Annots [%d 0 R] >>"
                             % (contents, i, annot))
        objects[contents - 1] = stream(b"", content(i + 1))
        objects[sect - 1] = b"<< /Type /StructElem /S /Sect /P 4 0 R /Pg %d 0 R /K [%d 0 R %d 0 R %d 0 R] >>" % (
            page, head, para, link)
        head_extra = para_extra = span_extra = b""
        if attributes:
            head_extra = b" /A << /O /Layout /Placement /Block /SpaceAfter %d >>" % (6 + i % 3)
            para_extra = (b" /A [<< /O /Layout /TextAlign /Justify /SpaceBefore 2.5 >>"
                          b" << /O /List /ListNumbering /Decimal >>] /C /Body")
            span_extra = b" /A << /O /Layout /TextDecorationType /Underline >> /C [/Body /Emph]"
        objects[head - 1] = b"<< /Type /StructElem /S /Heading /P %d 0 R /Pg %d 0 R /K 0 /T (Heading %d)%s >>" % (
            sect, page, i + 1, head_extra)
        objects[para - 1] = (b"<< /Type /StructElem /S /P /P %d 0 R /Pg %d 0 R"
                             b" /K [1 << /Type /MCR /MCID 2 /Pg %d 0 R >> %d 0 R]%s >>" % (sect, page, page, span,
                                                                                        para_extra))
        objects[span - 1] = b"<< /Type /StructElem /S /Span /P %d 0 R /Pg %d 0 R /K 3%s >>" % (para, page, span_extra)
        objects[link - 1] = (b"<< /Type /StructElem /S /Link /P %d 0 R /Pg %d 0 R"
                             b" /K [4 << /Type /OBJR /Obj %d 0 R /Pg %d 0 R >>] >>" % (sect, page, annot, page))
        objects[annot - 1] = (b"<< /Type /Annot /Subtype /Link /Rect [72 585 200 600] /Border [0 0 0]"
                              b" /P %d 0 R /StructParent %d /A << /S /URI /URI (http://example.com/%d) >> >>"
                              % (page, pages + i, i))
        nums.append(b"%d [%d 0 R %d 0 R %d 0 R %d 0 R %d 0 R]" % (i, head, para, para, span, link))
    for i in range(pages):
        nums.append(b"%d %d 0 R" % (pages + i, first + per * i + 6))
    catalog_extra = class_map = b""
    if with_outline:
        catalog_extra = b" /Outlines %d 0 R /PageMode /UseOutlines" % outline(
            objects, [first + per * i for i in range(pages)])
    if attributes:
        class_map = (b" /ClassMap << /Body << /O /Layout /LineHeight 14 /TextAlign /Start >>"
                     b" /Emph [<< /O /Layout /TextDecorationType /LineThrough >> << /O /PrintField /Role /tv >>] >>")
    objects[0] = b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 3 0 R /MarkInfo << /Marked true >>%s >>" % (
        catalog_extra)
    objects[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(kids), pages)
    objects[2] = (b"<< /Type /StructTreeRoot /K 4 0 R /ParentTree << /Nums [%s] >> /ParentTreeNextKey %d"
                  b" /RoleMap << /Heading /H1 >>%s >>" % (b" ".join(nums), 2 * pages, class_map))
    objects[3] = b"<< /Type /StructElem /S /Document /P 3 0 R /K [%s] >>" % b" ".join(sections)
    objects[4] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    return make_pdf(objects)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(tagged(int(sys.argv[2]) if len(sys.argv) > 2 else 3))
