#!/usr/bin/env python3
"""Builds the PDF files of the saving tests into OUTDIR (a build folder; nothing is committed).

  make_save_fixtures.py OUTDIR

objects600.pdf   version 1.7, classic table, one page, 600 small objects and 5 orphans
objects600_14.pdf  the same as version 1.4
objects600_xs.pdf  objects600.pdf with a cross-reference stream and object streams (qpdf)
one_page.pdf     a single page
pages20.pdf      20 pages; pages 2 to 20 share one font, page 1 has its own; outlines
pages20_14.pdf   the same as version 1.4
pages20_plain_14.pdf  pages20_14.pdf without outlines (a shared object ends the file); the shared
                 font has a descriptor
long_id.pdf      one page with a file identifier of two 400-byte strings
gen1.pdf         the information dictionary is object 4 generation 1
gen1_xs.pdf      gen1.pdf with a cross-reference stream
page_roles.pdf   3 pages whose objects play every role a linearized file tells apart: a two-level
                 page tree whose nodes hold the MediaBox, Resources and Rotate the pages inherit;
                 page thumbnails; a form field whose widget lies on page 1 and whose default
                 font pages 2 and 3 also use; an open action; a font only pages 2 and 3 share;
                 an optional content group of the catalog's that pages 2 and 3 use; an
                 annotation of page 3 that the structure tree refers to
dangling.pdf     one page whose references lead nowhere: the catalog's /Outlines and the
                 page's /Annots to free numbers, its /Extra past Size and to a wrong generation,
                 its /Deep to an object nested too deeply to be read
hybrid_empty_update.pdf  a classic file and an update whose table is "xref 0 0": its objects
                 (the information dictionary, in an object stream) are listed by /XRefStm only
override_compressed.pdf  a file with a classic table and an update with a cross-reference stream
                 that replaces the information dictionary and the font by objects inside an
                 object stream
override_compressed_xs.pdf  the same over a file with a cross-reference stream
numbers.pdf      numbers a 64-bit integer cannot hold, integers beyond 2^53, reals with more than six
                 decimals (1/2048 of a FontMatrix), and names holding control bytes (/A#0BB beside /A)
names_mixed.pdf  named destinations whose keys are PDFDocEncoding and UTF-16 text: a leaf sorted by the
                 bytes, a node with both Names and Kids, a key that is no string
unterminated.pdf a page whose resources and an annotation, and the information dictionary, are
                 dictionaries that never close
no_pages.pdf     a page tree without pages
no_page_tree.pdf a catalog without /Pages
tree_counts.pdf  a two-level page tree whose /Count entries contradict the kids (0 for a node of one
                 page, 9999999999 at the root of three)
number_tokens.pdf  number tokens a double does not give back: integers beyond 2^53 within 64 bits, and
                 tokens a reader takes only in part (1e-7, 3.4028235e38)
small_valid.pdf  a valid file of fewer than 256 bytes
shared_images.pdf  6 pages that share an image and a font, pages 2 to 5 a second image and a font of
                 their own, with a colour space and a font descriptor under them (as 1.7)
shared_images_14.pdf  the same as version 1.4
prev_loop.pdf    30 pages and an update of the catalog whose section's /Prev points at itself, so that
                 the chain of sections never reaches the page tree
outlines_direct.pdf  a direct /Outlines dictionary with direct items, shown when the file opens
direct_pages.pdf  page dictionaries written directly in the Kids of a two-level page tree
objstm_potato.pdf  objects600.pdf in object streams whose /Type is /Potato (qpdf, then edited)
"""
import os
import re
import subprocess
import sys
import zlib


class Pdf:
    def __init__(self, version=b"1.7"):
        self.version = version
        self.objects = []

    def add(self, num, body, gen=0):
        self.objects.append((num, gen, body if isinstance(body, bytes) else body.encode()))

    def stream(self, num, entries, data):
        data = zlib.compress(data)
        self.add(num, b"<< " + entries + b" /Filter /FlateDecode /Length %d >>\nstream\n" % len(data) + data +
                 b"\nendstream")

    def build(self, trailer):
        out = bytearray(b"%PDF-" + self.version + b"\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        for num, gen, body in self.objects:
            offsets[num] = (len(out), gen)
            out += b"%d %d obj\n" % (num, gen) + body + b"\nendobj\n"
        size = max(offsets) + 1
        at = len(out)
        out += b"xref\n0 %d\n" % size
        for n in range(size):
            if n in offsets:
                out += b"%010d %05d n\r\n" % offsets[n]
            else:
                out += b"0000000000 65535 f\r\n"
        out += b"trailer\n<< /Size %d " % size + trailer + b" >>\nstartxref\n%d\n%%%%EOF\n" % at
        return bytes(out)

    def build_xref_stream(self, trailer):
        """The same objects with a cross-reference stream (generations kept in field 3)."""
        out = bytearray(b"%PDF-" + self.version + b"\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        for num, gen, body in self.objects:
            offsets[num] = (len(out), gen)
            out += b"%d %d obj\n" % (num, gen) + body + b"\nendobj\n"
        xref_num = max(offsets) + 1
        offsets[xref_num] = (len(out), 0)
        size = xref_num + 1
        rows = bytearray()
        for n in range(size):
            if n in offsets:
                rows += b"\x01" + offsets[n][0].to_bytes(4, "big") + offsets[n][1].to_bytes(2, "big")
            else:
                rows += b"\x00" + (0).to_bytes(4, "big") + (65535 if n == 0 else 0).to_bytes(2, "big")
        at = offsets[xref_num][0]
        out += (b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] /Length %d " % (xref_num, size, len(rows)) + trailer +
                b" >>\nstream\n" + rows + b"\nendstream\nendobj\n")
        out += b"startxref\n%d\n%%%%EOF\n" % at
        return bytes(out)


def page_content(n, font):
    return (b"BT /%s 28 Tf 72 700 Td (Page %d) Tj ET\n" % (font, n) +
            b"0.2 0.4 0.8 rg 72 200 %d 150 re f\n" % (100 + 20 * n) +
            b"2 w 0 0 0 RG 72 100 m 500 %d l S\n" % (120 + 10 * n))


def pages_file(count, version=b"1.7", outlines=False, long_id=False, descriptor=False):
    pdf = Pdf(version)
    # 1 catalog, 2 pages, 3 Helvetica (page 1), 4 Times (pages 2..), 5 info; pages from 10.
    kids = []
    num = 10
    for i in range(1, count + 1):
        font = b"F1" if i == 1 else b"F2"
        font_ref = b"3 0 R" if i == 1 else b"4 0 R"
        pdf.add(num, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                     b"/Resources << /Font << /%s %s >> >> >>" % (num + 1, font, font_ref))
        pdf.stream(num + 1, b"", page_content(i, font))
        kids.append(num)
        num += 2
    pdf.add(2, b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), count))
    pdf.add(3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    if descriptor:
        # The shared font refers on to objects of its own, which are shared as well.
        pdf.add(4, b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /FontDescriptor 6 0 R >>")
        pdf.add(6, b"<< /Type /FontDescriptor /FontName /Times-Roman /Flags 34 /FontBBox 7 0 R /ItalicAngle 0 "
                   b"/Ascent 683 /Descent -217 /CapHeight 662 /StemV 84 >>")
        pdf.add(7, b"[-168 -218 1000 898]")
    else:
        pdf.add(4, b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>")
    pdf.add(5, b"<< /Title (Pages) /Producer (fixtures) >>")
    catalog = b"<< /Type /Catalog /Pages 2 0 R"
    if outlines:
        # Outline root and one item per page for the first three pages.
        items = [num + i for i in range(3)]
        root = num + 3
        for i, item in enumerate(items):
            links = b""
            if i > 0:
                links += b" /Prev %d 0 R" % items[i - 1]
            if i < len(items) - 1:
                links += b" /Next %d 0 R" % items[i + 1]
            pdf.add(item, b"<< /Title (Chapter %d) /Parent %d 0 R /Dest [%d 0 R /Fit]%s >>" %
                    (i + 1, root, kids[i], links))
        pdf.add(root, b"<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count 3 >>" % (items[0], items[-1]))
        catalog += b" /Outlines %d 0 R /PageMode /UseOutlines" % root
    pdf.add(1, catalog + b" >>")
    trailer = b"/Root 1 0 R /Info 5 0 R"
    if long_id:
        ident = b"<" + b"ab" * 400 + b">"
        trailer += b" /ID [" + ident + b" " + ident + b"]"
    return pdf.build(trailer)


def objects_file(version):
    pdf = Pdf(version)
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /Extra 4 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
               b"/Resources << /Font << /F1 6 0 R >> >> >>")
    pdf.add(4, b"[" + b" ".join(b"%d 0 R" % n for n in range(100, 700)) + b"]")
    pdf.stream(5, b"", page_content(1, b"F1"))
    pdf.add(6, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.add(7, b"<< /Producer (fixtures) >>")
    for n in range(100, 700):
        pdf.add(n, b"<< /Index %d /Name (item %d) >>" % (n, n))
    for n in range(700, 705):
        pdf.add(n, b"<< /Orphan %d >>" % n)
    return pdf.build(b"/Root 1 0 R /Info 7 0 R")


def gen1_file(xref_stream=False, info_gen=1):
    pdf = Pdf(b"1.7")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
               b"/Resources << /Font << /F1 6 0 R >> >> >>")
    pdf.add(4, b"<< /Title (Generation one) >>", gen=info_gen)
    pdf.stream(5, b"", page_content(1, b"F1"))
    pdf.add(6, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    trailer = b"/Root 1 0 R /Info 4 %d R" % info_gen
    return pdf.build_xref_stream(trailer) if xref_stream else pdf.build(trailer)


def page_roles_file():
    pdf = Pdf(b"1.7")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R /OpenAction [10 0 R /Fit] "
               b"/StructTreeRoot 30 0 R /OCProperties << /OCGs [7 0 R] /D << /Order [7 0 R] >> >> >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R 14 0 R] /Count 3 /MediaBox [0 0 595 842] "
               b"/Resources << /Font << /F1 4 0 R >> >> >>")
    pdf.add(3, b"<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 12 0 R] /Count 2 /Rotate 90 >>")
    pdf.add(4, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.add(5, b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>")
    pdf.add(6, b"<< /Title (Page roles) >>")
    pdf.add(7, b"<< /Type /OCG /Name (Layer) >>")
    own = b"/Resources << /Font << /F1 4 0 R /F2 5 0 R >> /Properties << /L 7 0 R >> >>"
    pdf.add(10, b"<< /Type /Page /Parent 3 0 R /Contents 11 0 R /Thumb 40 0 R /Annots [21 0 R] >>")
    pdf.stream(11, b"", page_content(1, b"F1"))
    pdf.add(12, b"<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] /Contents 13 0 R /Thumb 41 0 R " + own + b" >>")
    pdf.stream(13, b"", page_content(2, b"F2"))
    pdf.add(14, b"<< /Type /Page /Parent 2 0 R /Contents 15 0 R /Annots [22 0 R] /StructParents 0 " + own + b" >>")
    pdf.stream(15, b"", page_content(3, b"F2"))
    pdf.add(20, b"<< /Fields [21 0 R] /DR << /Font << /Helv 4 0 R >> >> /DA (/Helv 0 Tf 0 g) >>")
    pdf.add(21, b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [72 600 300 630] /P 10 0 R >>")
    pdf.add(22, b"<< /Type /Annot /Subtype /Link /Rect [72 500 300 530] /Border [0 0 0] /StructParent 1 "
                b"/A << /S /URI /URI (https://example.org/) >> >>")
    pdf.add(30, b"<< /Type /StructTreeRoot /K [31 0 R] >>")
    pdf.add(31, b"<< /Type /StructElem /S /Link /P 30 0 R /Pg 14 0 R /K [<< /Type /OBJR /Obj 22 0 R >>] >>")
    for num in (40, 41):
        pdf.stream(num, b"/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                        b"/BitsPerComponent 8", b"\x00\x80\x80\xff")
    return pdf.build(b"/Root 1 0 R /Info 6 0 R")


def dangling_file():
    pdf = Pdf(b"1.7")
    # 3, 5 and 9 are free; 20 lies past Size; 6 has generation 0 only.
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R /PageMode /UseOutlines >>")
    pdf.add(2, b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>")
    pdf.add(4, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R /Annots [5 0 R 9 0 R] "
               b"/Resources << /Font << /F1 7 0 R >> >> /Extra [20 0 R 6 1 R] /Deep 11 0 R >>")
    pdf.stream(6, b"", page_content(1, b"F1"))
    pdf.add(7, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.add(8, b"<< /Title (Dangling) >>")
    pdf.add(10, b"<< /Unused true >>")
    pdf.add(11, b"[" * 1000 + b"]" * 1000)
    return pdf.build(b"/Root 1 0 R /Info 8 0 R")


def object_stream(num, objects):
    """An object stream holding `objects`, a list of (number, body), in order."""
    header, body = [], bytearray()
    for n, value in objects:
        header.append(b"%d %d" % (n, len(body)))
        body += value + b"\n"
    head = b" ".join(header) + b"\n"
    data = zlib.compress(head + bytes(body))
    return (b"%d 0 obj\n<< /Type /ObjStm /N %d /First %d /Filter /FlateDecode /Length %d >>\nstream\n" %
            (num, len(objects), len(head), len(data)) + data + b"\nendstream\nendobj\n")


def xref_rows(rows, width=4):
    """Rows of a cross-reference stream with W [1 width 2] and its /Index."""
    index, data = [], bytearray()
    for n in sorted(rows):
        if index and index[-1][0] + index[-1][1] == n:
            index[-1][1] += 1
        else:
            index.append([n, 1])
        kind, field2, field3 = rows[n]
        data += bytes([kind]) + field2.to_bytes(width, "big") + field3.to_bytes(2, "big")
    return b" ".join(b"%d %d" % (a, b) for a, b in index), zlib.compress(bytes(data))


def xref_stream_object(num, rows, extra):
    index, data = xref_rows(rows)
    return (b"%d 0 obj\n<< /Type /XRef /W [1 4 2] /Index [%s] /Filter /FlateDecode /Length %d " %
            (num, index, len(data)) + extra + b" >>\nstream\n" + data + b"\nendstream\nendobj\n")


def last_startxref(data):
    return int(data[data.rfind(b"startxref") + 9:].split()[0])


def override_compressed_file(xref_stream):
    """The second revision keeps objects 4 (Info) and 6 (the font) in object stream 8."""
    base = gen1_file(xref_stream=xref_stream, info_gen=0)
    out = bytearray(base)
    stream_at = len(out)
    out += object_stream(8, [(4, b"<< /Title (Overridden) /Producer (fixtures) >>"),
                             (6, b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")])
    xref_at = len(out)
    rows = {4: (2, 8, 0), 6: (2, 8, 1), 8: (1, stream_at, 0), 9: (1, xref_at, 0)}
    out += xref_stream_object(9, rows, b"/Size 10 /Root 1 0 R /Info 4 0 R /Prev %d" % last_startxref(base))
    out += b"startxref\n%d\n%%%%EOF\n" % xref_at
    return bytes(out)


def hybrid_empty_update_file():
    """An update that lists nothing in its table and everything through /XRefStm."""
    base = pages_file(3)
    out = bytearray(base)
    size = int(re.search(rb"/Size (\d+)", base).group(1))
    stream_num, xref_num = size, size + 1
    stream_at = len(out)
    out += object_stream(stream_num, [(5, b"<< /Title (Updated) /Producer (fixtures) >>")])
    xref_at = len(out)
    rows = {5: (2, stream_num, 0), stream_num: (1, stream_at, 0), xref_num: (1, xref_at, 0)}
    out += xref_stream_object(xref_num, rows, b"/Size %d" % (xref_num + 1))
    table_at = len(out)
    out += (b"xref\n0 0\ntrailer\n<< /Size %d /Root 1 0 R /Info 5 0 R /Prev %d /XRefStm %d >>\n" %
            (xref_num + 1, last_startxref(base), xref_at))
    out += b"startxref\n%d\n%%%%EOF\n" % table_at
    return bytes(out)


def numbers_file():
    pdf = Pdf()
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /Big [9223372036854775808 18446744073709551616 "
               b"123456789012345678901234567890 -9223372036854775809] /Exact [9007199254740993 1234567890123] "
               b"/Reals [0.00048828125 -0.0000001 4294967296.5 3.14159265358979 0.1] "
               b"/Names << /A 1 /A#0BB 2 /A#1F 3 /#7F 4 >> >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               b"/Resources << /Font << /F1 5 0 R >> >> >>")
    pdf.stream(4, b"", page_content(1, b"F1"))
    pdf.add(5, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontMatrix [0.00048828125 0 0 0.00048828125 0 0] "
               b"/Widths [333.3333333333333] /FirstChar 32 /LastChar 32 >>")
    return pdf.build(b"/Root 1 0 R")


def pdfdoc(text):
    table = {"\u2013": b"\x85", "\u201c": b"\x8d", "\u20ac": b"\xa0"}
    try:
        return b"".join(table.get(c) or c.encode("latin-1") for c in text)
    except UnicodeEncodeError:
        return b"\xfe\xff" + text.encode("utf-16-be")


def literal(data):
    return b"<" + data.hex().encode() + b">"


def names_mixed_file():
    pdf = Pdf()
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
    dest = b"[3 0 R /Fit]"
    keys = ["a", "b", "\u201cx", "\u2013x", "\u20acx", "\u00dcx", "\u03a9", "\u4e2d"]
    by_bytes = sorted(keys, key=pdfdoc)
    leaf = b" ".join(literal(pdfdoc(k)) + b" " + dest for k in by_bytes)
    pdf.add(10, b"<< /Names [" + leaf + b"] /Limits [" + literal(pdfdoc(by_bytes[0])) + b" " +
            literal(pdfdoc(by_bytes[-1])) + b"] >>")
    pdf.add(11, b"<< /Names [(zz) " + dest + b" 5 " + dest + b"] /Kids [10 0 R] >>")
    pdf.add(12, b"<< /Kids [10 0 R 11 0 R] >>")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /Names << /Dests 12 0 R >> >>")
    return pdf.build(b"/Root 1 0 R")


def unterminated_file():
    pdf = Pdf()
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources 5 0 R "
               b"/Annots [6 0 R] >>")
    pdf.stream(4, b"", page_content(1, b"F1"))
    pdf.add(5, b"<< /Font << /F1 7 0 R >> /ProcSet [/PDF /Text]")
    pdf.add(6, b"<< /Type /Annot /Subtype /Link /Rect [10 10 30 30] /Border [0 0 0] /Contents (note)")
    pdf.add(7, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.add(8, b"<< /Title (Kept) /Producer (fixtures)")
    return pdf.build(b"/Root 1 0 R /Info 8 0 R")


def no_pages_file():
    pdf = Pdf()
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [] /Count 0 >>")
    pdf.add(3, b"<< /Title (Nothing) >>")
    return pdf.build(b"/Root 1 0 R /Info 3 0 R")


def no_page_tree_file():
    pdf = Pdf()
    pdf.add(1, b"<< /Type /Catalog >>")
    pdf.add(2, b"<< /Title (No tree) >>")
    return pdf.build(b"/Root 1 0 R /Info 2 0 R")


def tree_counts_file():
    pdf = Pdf()
    for i, (num, parent) in enumerate(((10, 4), (12, 2), (14, 2))):
        pdf.add(num, b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                     b"/Resources << /Font << /F1 3 0 R >> >> >>" % (parent, num + 1))
        pdf.stream(num + 1, b"", page_content(i + 1, b"F1"))
    pdf.add(4, b"<< /Type /Pages /Parent 2 0 R /Kids [10 0 R] /Count 0 >>")
    pdf.add(2, b"<< /Type /Pages /Kids [4 0 R 12 0 R 14 0 R] /Count 9999999999 >>")
    pdf.add(3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    return pdf.build(b"/Root 1 0 R")


def number_tokens_file():
    pdf = Pdf()
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /Exact [9007199254740993 -9007199254740995 "
               b"9223372036854775807 -9223372036854775808] /Partial [1 2] /R1 1e-7 /R2 3.4028235e38 "
               b"/Reals [.5 -0.0 123456.789012345 0.00048828125] >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               b"/Resources << /Font << /F1 5 0 R >> >> >>")
    pdf.stream(4, b"", page_content(1, b"F1"))
    pdf.add(5, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    return pdf.build(b"/Root 1 0 R")


def small_valid_file():
    pdf = Pdf()
    pdf.add(1, b"<</Type/Catalog/Pages 2 0 R>>")
    pdf.add(2, b"<</Type/Pages/Kids[]/Count 0>>")
    data = pdf.build(b"/Root 1 0 R")
    assert len(data) < 256, len(data)
    return data


def shared_images_file(version):
    pdf = Pdf(version)
    # 1 catalog, 2 pages, 3 font of all, 4 its descriptor, 5 image of all, 6 its colour space,
    # 7 image of pages 2 to 5, 8 font of pages 2 to 5; pages from 10.
    kids = []
    for i in range(6):
        num = 10 + 2 * i
        middle = 1 <= i <= 4
        xobjects = b"/X1 5 0 R" + (b" /X2 7 0 R" if middle else b"")
        fonts = b"/F1 3 0 R" + (b" /F2 8 0 R" if middle else b"")
        pdf.add(num, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                     b"/Resources << /Font << %s >> /XObject << %s >> >> >>" % (num + 1, fonts, xobjects))
        draw = b"q 100 0 0 100 300 500 cm /X1 Do Q " + (b"q 50 0 0 50 300 300 cm /X2 Do Q " if middle else b"")
        text = page_content(i + 1, b"F1") + (b"BT /F2 12 Tf 72 60 Td (Shared) Tj ET\n" if middle else b"")
        pdf.stream(num + 1, b"", draw + text)
        kids.append(num)
    pdf.add(2, b"<< /Type /Pages /Kids [%s] /Count 6 >>" % b" ".join(b"%d 0 R" % k for k in kids))
    pdf.add(3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor 4 0 R >>")
    pdf.add(4, b"<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /FontBBox [-166 -225 1000 931] "
               b"/ItalicAngle 0 /Ascent 718 /Descent -207 /CapHeight 718 /StemV 88 >>")
    pdf.stream(5, b"/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace 6 0 R",
               bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0]))
    pdf.add(6, b"/DeviceRGB")
    pdf.stream(7, b"/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
               bytes([0, 200]))
    pdf.add(8, b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    return pdf.build(b"/Root 1 0 R")


def prev_loop_file():
    base = pages_file(30)
    out = bytearray(base)
    offsets = {1: len(out)}
    out += b"1 0 obj\n<< /Type /Catalog /Pages 2 0 R /PageLayout /OneColumn >>\nendobj\n"
    offsets[5] = len(out)
    out += b"5 0 obj\n<< /Title (Looped) /Producer (fixtures) >>\nendobj\n"
    at = len(out)
    out += b"xref\n0 2\n0000000000 65535 f\r\n%010d 00000 n\r\n5 1\n%010d 00000 n\r\n" % (offsets[1], offsets[5])
    size = int(re.search(rb"/Size (\d+)", base).group(1))
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 5 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (size, at, at)
    return bytes(out)


def outlines_direct_file():
    pdf = Pdf()
    kids = []
    for i in range(3):
        num = 10 + 2 * i
        pdf.add(num, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                     b"/Resources << /Font << /F1 3 0 R >> >> >>" % (num + 1))
        pdf.stream(num + 1, b"", page_content(i + 1, b"F1"))
        kids.append(num)
    pdf.add(2, b"<< /Type /Pages /Kids [%s] /Count 3 >>" % b" ".join(b"%d 0 R" % k for k in kids))
    pdf.add(3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines /Outlines << /Type /Outlines "
               b"/First << /Title (A) /Dest [10 0 R /Fit] >> /Last << /Title (B) /Dest [12 0 R /Fit] >> "
               b"/Count 2 >> >>")
    return pdf.build(b"/Root 1 0 R")


def direct_pages_file():
    pdf = Pdf()
    pages = []
    for i in range(4):
        pdf.stream(10 + i, b"", page_content(i + 1, b"F1"))
        pages.append(b"<< /Type /Page /Parent %d 0 R /Contents %d 0 R /MediaBox [0 0 612 792] "
                     b"/Resources << /Font << /F1 3 0 R >> >> >>" % (4 + i // 2, 10 + i))
    pdf.add(4, b"<< /Type /Pages /Parent 2 0 R /Kids [" + pages[0] + b" " + pages[1] + b"] /Count 2 >>")
    pdf.add(5, b"<< /Type /Pages /Parent 2 0 R /Kids [" + pages[2] + b" " + pages[3] + b"] /Count 2 >>")
    pdf.add(2, b"<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 4 >>")
    pdf.add(3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    return pdf.build(b"/Root 1 0 R")


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_save_fixtures.py OUTDIR\n")
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {
        "objects600.pdf": objects_file(b"1.7"),
        "objects600_14.pdf": objects_file(b"1.4"),
        "one_page.pdf": pages_file(1),
        "pages20.pdf": pages_file(20, outlines=True),
        "pages20_14.pdf": pages_file(20, version=b"1.4", outlines=True),
        "pages20_plain_14.pdf": pages_file(20, version=b"1.4", descriptor=True),
        "long_id.pdf": pages_file(1, long_id=True),
        "gen1.pdf": gen1_file(),
        "gen1_xs.pdf": gen1_file(xref_stream=True),
        "page_roles.pdf": page_roles_file(),
        "dangling.pdf": dangling_file(),
        "hybrid_empty_update.pdf": hybrid_empty_update_file(),
        "override_compressed.pdf": override_compressed_file(False),
        "override_compressed_xs.pdf": override_compressed_file(True),
        "numbers.pdf": numbers_file(),
        "names_mixed.pdf": names_mixed_file(),
        "unterminated.pdf": unterminated_file(),
        "no_pages.pdf": no_pages_file(),
        "no_page_tree.pdf": no_page_tree_file(),
        "tree_counts.pdf": tree_counts_file(),
        "number_tokens.pdf": number_tokens_file(),
        "small_valid.pdf": small_valid_file(),
        "prev_loop.pdf": prev_loop_file(),
        "shared_images.pdf": shared_images_file(b"1.7"),
        "shared_images_14.pdf": shared_images_file(b"1.4"),
        "outlines_direct.pdf": outlines_direct_file(),
        "direct_pages.pdf": direct_pages_file(),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    for source, target in (("objects600.pdf", "objects600_xs.pdf"),):
        subprocess.run(["qpdf", "--object-streams=generate", os.path.join(out, source), os.path.join(out, target)],
                       check=True)
    # The same objects in object streams whose Type another writer got wrong (same length, so
    # every offset stays right).
    with open(os.path.join(out, "objects600_xs.pdf"), "rb") as f:
        packed = f.read()
    assert b"/Type /ObjStm" in packed
    with open(os.path.join(out, "objstm_potato.pdf"), "wb") as f:
        f.write(packed.replace(b"/Type /ObjStm", b"/Type /Potato"))
    with open(os.path.join(out, "done.txt"), "w") as f:
        f.write("\n".join(sorted(list(files) + ["objects600_xs.pdf", "objstm_potato.pdf"])) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
