#!/usr/bin/python3
"""Source documents and expected pages for the layout tests.

  make_layout_fixtures.py sources DIR
      DIR/pages.pdf: page k filled with grey 20k and a black 20 pt square at its top-left corner,
      in A4, A5, landscape A4, A4 turned by /Rotate 90 and A4 with a moved media box origin.
      DIR/nav.pdf: four A4 pages with two nested optional-content groups, a three-level outline
      with an untitled item, named destinations in a name tree and in /Dests, and Link
      annotations (explicit GoTo, named GoTo, URI).
      DIR/loop.pdf: one page whose outline's siblings and children lead back to where they start.
  make_layout_fixtures.py expect LAYOUT.json SOURCE.pdf OUT.pdf
      One page per layout page of LAYOUT.json ({"pages": [{"width", "height", "placeholders":
      [{"pg", "rc": [x, y, w, h], "mx": [a, b, c, d, e, f]}]}]}); each placeholder places its
      source page as a form XObject: the page's own top-left matrix, then "mx", then a move to
      the rectangle's corner, clipped to the rectangle (top-left coordinates, y downward).
  make_layout_fixtures.py inflating DIR
      DIR/honest.lpk and DIR/lying.lpk: packages whose layout.xml inflates to 300 MB, past the
      archive's cap on one entry; the first records that size, the second records 1000 bytes.
"""

import json
import struct
import sys
import zlib

import pikepdf
from pikepdf import Array, Dictionary, Name, Pdf, String

A4 = (595.28, 841.89)
A5 = (419.53, 595.28)

PAGE_SHAPES = [
    # (media box, rotate)
    ([0, 0, A4[0], A4[1]], 0),
    ([0, 0, A5[0], A5[1]], 0),
    ([0, 0, A4[1], A4[0]], 0),
    ([0, 0, A4[0], A4[1]], 90),
    ([10, 20, 10 + A4[0], 20 + A4[1]], 0),
    ([0, 0, A5[0], A5[1]], 0),
    ([0, 0, A4[1], A4[0]], 0),
    ([0, 0, A4[0], A4[1]], 0),
]


def grey_page(pdf, k, box, rotate):
    x0, y0, x1, y1 = box
    grey = min(255, 20 * k) / 255.0
    # The square sits at the top-left corner as the page is shown (after /Rotate).
    if rotate == 90:
        sq = (x0, y0, 20, 20)
    else:
        sq = (x0, y1 - 20, 20, 20)
    content = (
        f"{grey:.4f} g {x0} {y0} {x1 - x0} {y1 - y0} re f "
        f"0 g {sq[0]} {sq[1]} {sq[2]} {sq[3]} re f"
    ).encode()
    page = Dictionary(Type=Name.Page, MediaBox=Array(box), Contents=pdf.make_stream(content),
                      Resources=Dictionary())
    if rotate:
        page.Rotate = rotate
    return pdf.pages.append(pikepdf.Page(page))


def make_pages(path, count=len(PAGE_SHAPES)):
    pdf = Pdf.new()
    for k in range(1, count + 1):
        box, rotate = PAGE_SHAPES[(k - 1) % len(PAGE_SHAPES)]
        grey_page(pdf, k, box, rotate)
    pdf.save(path)


def make_nav(path):
    pdf = Pdf.new()
    for k in range(1, 5):
        content = f"{20 * k / 255.0:.4f} g 0 0 {A4[0]} {A4[1]} re f BT /F1 24 Tf 72 760 Td (Word{k}) Tj ET".encode()
        font = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica)
        pdf.pages.append(pikepdf.Page(Dictionary(
            Type=Name.Page, MediaBox=Array([0, 0, A4[0], A4[1]]),
            Contents=pdf.make_stream(content), Resources=Dictionary(Font=Dictionary(F1=font)))))
    pages = [p.obj for p in pdf.pages]
    # Optional content: B nested under A in the order.
    a = pdf.make_indirect(Dictionary(Type=Name.OCG, Name=String("A")))
    b = pdf.make_indirect(Dictionary(Type=Name.OCG, Name=String("B")))
    pdf.Root.OCProperties = Dictionary(OCGs=Array([a, b]),
                                       D=Dictionary(Order=Array([a, Array([b])]), OFF=Array([b])))
    # Named destinations: one in the name tree, one in /Dests.
    pdf.Root.Names = Dictionary(Dests=Dictionary(Names=Array([String("d2"), Array([pages[1], Name.XYZ, 50, 700, 0])])))
    pdf.Root.Dests = pdf.make_indirect(Dictionary(d3=Array([pages[2], Name.FitR, 100, 100, 300, 200])))
    # Outline: One (page 1) > untitled > Deep (named d2); Two (URI).
    outlines = pdf.make_indirect(Dictionary(Type=Name.Outlines))
    one = pdf.make_indirect(Dictionary(Title=String("One"), Parent=outlines,
                                       Dest=Array([pages[0], Name.XYZ, 72, 800, 0])))
    untitled = pdf.make_indirect(Dictionary(Title=String(""), Parent=one))
    deep = pdf.make_indirect(Dictionary(Title=String("Deep"), Parent=untitled, Dest=String("d2")))
    two = pdf.make_indirect(Dictionary(Title=String("Two"), Parent=outlines,
                                       A=Dictionary(S=Name.URI, URI=String("http://example.com/two"))))
    one.Next = two
    two.Prev = one
    one.First = one.Last = untitled
    one.Count = 2
    untitled.First = untitled.Last = deep
    untitled.Count = 1
    outlines.First = one
    outlines.Last = two
    outlines.Count = 2
    pdf.Root.Outlines = outlines
    # Links on page 1.
    annots = Array([
        Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=Array([72, 700, 200, 720]),
                   Dest=Array([pages[2], Name.XYZ, 72, 720, 0])),
        Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=Array([72, 650, 200, 670]),
                   A=Dictionary(S=Name.GoTo, D=String("d2"))),
        Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=Array([72, 600, 200, 620]),
                   A=Dictionary(S=Name.URI, URI=String("http://example.com/x"))),
    ])
    pages[0].Annots = pdf.make_indirect(annots)
    pdf.save(path)


def make_loop(path):
    """An outline whose sibling chain runs back to its start and whose item holds its parent."""
    pdf = Pdf.new()
    pdf.add_blank_page(page_size=A4)
    outlines = pdf.make_indirect(Dictionary(Type=Name.Outlines))
    one = pdf.make_indirect(Dictionary(Title=String("One"), Parent=outlines,
                                       Dest=Array([pdf.pages[0].obj, Name.XYZ, 0, 800, 0])))
    two = pdf.make_indirect(Dictionary(Title=String("Two"), Parent=outlines))
    one.Next = two
    two.Next = one
    two.First = two.Last = outlines
    outlines.First = one
    outlines.Last = two
    pdf.Root.Outlines = outlines
    pdf.save(path)


def top_left_matrix(page):
    """The source page's own matrix: its user space into top-left points, /Rotate applied."""
    x0, y0, x1, y1 = [float(v) for v in page.MediaBox]
    rotate = int(page.get("/Rotate", 0)) % 360
    w, h = x1 - x0, y1 - y0
    if rotate == 0:
        return [1, 0, 0, -1, -x0, y1]
    if rotate == 90:
        return [0, 1, 1, 0, -y0, -x0]
    if rotate == 180:
        return [-1, 0, 0, 1, x1, -y0]
    return [0, -1, -1, 0, y1, x1]  # 270


def multiply(m, n):
    """m then n."""
    a, b, c, d, e, f = m
    A, B, C, D, E, F = n
    return [a * A + b * C, a * B + b * D, c * A + d * C, c * B + d * D, e * A + f * C + E, e * B + f * D + F]


def expect(layout_path, source_path, out_path):
    layout = json.load(open(layout_path))
    source = Pdf.open(source_path)
    out = Pdf.new()
    forms = {}
    for spec in layout["pages"]:
        W, H = spec["width"], spec["height"]
        ops = [b"1 g 0 0 %f %f re f" % (W, H)]
        xobjects = Dictionary()
        for i, ph in enumerate(spec["placeholders"]):
            n = ph["pg"]
            if n < 0 or n >= len(source.pages):
                continue
            if n not in forms:
                src = out.copy_foreign(source.pages[n].obj)
                box = [float(v) for v in src.MediaBox]
                forms[n] = out.make_stream(
                    src.Contents.read_bytes() if not isinstance(src.Contents, Array)
                    else b"".join(s.read_bytes() for s in src.Contents),
                    Type=Name.XObject, Subtype=Name.Form, BBox=Array(box),
                    Resources=src.get("/Resources", Dictionary()))
            page = source.pages[n].obj
            x, y, w, h = ph["rc"]
            m = multiply(top_left_matrix(page), ph.get("mx", [1, 0, 0, 1, 0, 0]))
            m = multiply(m, [1, 0, 0, 1, x, y])
            m = multiply(m, [1, 0, 0, -1, 0, H])
            name = f"/P{i}"
            xobjects[name] = forms[n]
            ops.append(b"q %f %f %f %f re W n %s cm %s Do Q" % (
                x, H - y - h, w, h, " ".join(f"{v:.6f}" for v in m).encode(), name.encode()))
        out.pages.append(pikepdf.Page(Dictionary(
            Type=Name.Page, MediaBox=Array([0, 0, W, H]), Contents=out.make_stream(b"\n".join(ops)),
            Resources=Dictionary(XObject=xobjects))))
    out.save(out_path)


def write_inflating(path, recorded_size):
    """A package whose layout.xml is a layout start tag followed by 300 MB of blanks, deflated."""
    index = (b"<package xmlns='http://schemas.orvane.org/2018/lay-pack' version='1.0'><properties/>"
             b"<files><layout name='layout.xml'/></files></package>")
    head = b"<layout xmlns='http://schemas.orvane.org/2018/lay-doc' version='1.0'><pages>"
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    chunk = b" " * (1 << 20)
    data = [packer.compress(head)]
    crc = zlib.crc32(head)
    for _ in range(300):
        data.append(packer.compress(chunk))
        crc = zlib.crc32(chunk, crc)
    data.append(packer.flush())
    deflated = b"".join(data)
    size = len(head) + 300 * len(chunk)
    entries = [(b"package.xml", 0, index, zlib.crc32(index), len(index)),
               (b"layout.xml", 8, deflated, crc, recorded_size if recorded_size else size)]
    out, central = bytearray(), bytearray()
    for name, method, body, entry_crc, plain in entries:
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0x21, entry_crc, len(body), plain,
                           len(name), 0) + name + body
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0x21, entry_crc,
                               len(body), plain, len(name), 0, 0, 0, 0, 0, offset) + name
    out += central + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central),
                                 len(out), 0)
    with open(path, "wb") as f:
        f.write(out)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "inflating":
        write_inflating(sys.argv[2] + "/honest.lpk", 0)
        write_inflating(sys.argv[2] + "/lying.lpk", 1000)
    elif len(sys.argv) == 3 and sys.argv[1] == "sources":
        make_pages(sys.argv[2] + "/pages.pdf")
        make_pages(sys.argv[2] + "/pages400.pdf", 400)
        make_nav(sys.argv[2] + "/nav.pdf")
        make_loop(sys.argv[2] + "/loop.pdf")
    elif len(sys.argv) == 5 and sys.argv[1] == "expect":
        expect(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
