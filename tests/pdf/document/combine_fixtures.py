#!/usr/bin/env python3
"""Writes the two tagged three-page documents that the page-edit and combine checks use.

Each has an outline with explicit and named destinations, a GoTo link to a named destination
and a URI link, a text field with /Helv default resources, one layer, a document script and a
structure tree. The second one uses the same names as the first ("page.1", "name", "init"),
and its pages read "Page 4" to "Page 6".

usage: combine_fixtures.py OUT_DIR
"""
import os
import sys


def build(first_page, layer_name, uri, labels=""):
    objs = {}

    def obj(num, body):
        objs[num] = body

    pages = [10, 11, 12]
    contents = [20, 21, 22]
    # 1 catalog, 2 pages, 3 font, 4 outlines, 5-7 outline items, 8 acroform, 9 field/widget
    obj(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /AcroForm 8 0 R"
           " /Names << /Dests 30 0 R /JavaScript 31 0 R >> /OCProperties 40 0 R"
           " /StructTreeRoot 50 0 R /MarkInfo << /Marked true >> /PageMode /UseOutlines%s >>" % labels)
    obj(2, "<< /Type /Pages /Kids [%s] /Count 3 /MediaBox [0 0 300 200] >>"
        % " ".join("%d 0 R" % p for p in pages))
    obj(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    obj(4, "<< /Type /Outlines /First 5 0 R /Last 7 0 R /Count 3 >>")
    obj(5, "<< /Title (Chapter %d) /Parent 4 0 R /Next 6 0 R /Dest [10 0 R /Fit] >>" % first_page)
    obj(6, "<< /Title (Named %d) /Parent 4 0 R /Prev 5 0 R /Next 7 0 R /Dest (page.1) >>" % (first_page + 1))
    obj(7, "<< /Title (Last %d) /Parent 4 0 R /Prev 6 0 R /A << /S /GoTo /D [12 0 R /XYZ 0 200 0] >> >>"
        % (first_page + 2))
    obj(8, "<< /Fields [9 0 R] /DR << /Font << /Helv 3 0 R >> >> /DA (/Helv 0 Tf 0 g) >>")
    obj(9, "<< /FT /Tx /T (name) /V (value %d) /Type /Annot /Subtype /Widget /Rect [10 10 150 30]"
           " /P 10 0 R /DA (/Helv 10 Tf 0 g) /F 4 /StructParent 3 >>" % first_page)
    obj(30, "<< /Names [(page.1) [11 0 R /Fit] (page.end) [12 0 R /Fit]] >>")
    obj(31, "<< /Names [(init) 32 0 R] >>")
    obj(32, "<< /S /JavaScript /JS (app.alert\\('init %d'\\);) >>" % first_page)
    obj(40, "<< /OCGs [41 0 R] /D << /Order [41 0 R] /ON [41 0 R] >> >>")
    obj(41, "<< /Type /OCG /Name (%s) >>" % layer_name)
    # Structure: one P element per page (MCID 0), the widget through an OBJR.
    obj(50, "<< /Type /StructTreeRoot /K 51 0 R /ParentTree 55 0 R /ParentTreeNextKey 5"
            " /RoleMap << /Para /P >> >>")
    obj(51, "<< /Type /StructElem /S /Document /P 50 0 R /K [52 0 R 53 0 R 54 0 R] >>")
    for i in range(3):
        kids = "0" if i else "[0 << /Type /OBJR /Obj 9 0 R /Pg 10 0 R >> << /Type /OBJR /Obj 60 0 R >>]"
        obj(52 + i, "<< /Type /StructElem /S /Para /P 51 0 R /Pg %d 0 R /K %s >>" % (pages[i], kids))
    obj(55, "<< /Nums [0 [52 0 R] 1 [53 0 R] 2 [54 0 R] 3 52 0 R 4 52 0 R] >>")
    for i in range(3):
        annots = []
        if i == 0:
            annots = ["9 0 R", "60 0 R", "61 0 R"]
        text = "Page %d" % (first_page + i)
        stream = ("/P << /MCID 0 >> BDC BT /F1 24 Tf 40 100 Td (%s) Tj ET EMC\n"
                  "/OC /L1 BDC 0 0 1 rg 200 20 40 40 re f EMC\n" % text)
        obj(contents[i], "<< /Length %d >>\nstream\n%sendstream" % (len(stream), stream))
        obj(pages[i], "<< /Type /Page /Parent 2 0 R /Contents %d 0 R /StructParents %d"
                      " /Resources << /Font << /F1 3 0 R >> /Properties << /L1 41 0 R >> >>%s >>"
            % (contents[i], i, (" /Annots [%s]" % " ".join(annots)) if annots else ""))
    obj(60, "<< /Type /Annot /Subtype /Link /Rect [160 150 290 190] /Border [0 0 0] /StructParent 4"
            " /A << /S /GoTo /D (page.1) >> >>")
    obj(61, "<< /Type /Annot /Subtype /Link /Rect [160 100 290 140] /Border [0 0 0]"
            " /A << /S /URI /URI (%s) >> >>" % uri)

    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for num in sorted(objs):
        offsets[num] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (num, objs[num].encode("latin-1"))
    size = max(objs) + 1
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for num in range(1, size):
        if num in offsets:
            out += b"%010d 00000 n \n" % offsets[num]
        else:
            out += b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    return bytes(out)


def write(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "A.pdf"), "wb") as f:
        f.write(build(1, "Layer", "https://example.org/a",
                      " /PageLabels << /Nums [0 << /S /r >> 2 << /S /D /P (x-) >>] >>"))
    with open(os.path.join(out_dir, "B.pdf"), "wb") as f:
        f.write(build(4, "Layer", "https://example.org/b"))


if __name__ == "__main__":
    write(sys.argv[1])
