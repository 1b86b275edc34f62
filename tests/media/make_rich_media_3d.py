#!/usr/bin/env python3
"""Writes a one-page PDF with 3D content as LaTeX packages that embed PRC models lay it out: a
RichMedia annotation whose content holds a PRC asset in its name tree, a 3D configuration with
one instance of it and two 3D views (camera, centre of orbit, background, render mode, lighting,
nodes), activated on its second view; a 3D annotation over a PRC stream with views of its own;
and a GoTo3DView action of a link that selects a view of that annotation by its internal name.

Usage: make_rich_media_3d.py OUT.pdf"""

import sys
import zlib

PRC = b"PRC\x00" + bytes(range(256)) * 4


def view(xn, inn, c2w, co, mode, light, bg, extra=""):
    numbers = " ".join(repr(v) for v in c2w)
    return (f"<< /Type /3DView /XN ({xn}) /IN ({inn}) /MS /M /C2W [{numbers}] /CO {co} "
            f"/P << /Subtype /P /PS /Min /FOV 30 >> "
            f"/BG << /Type /3DBG /Subtype /SC /CS /DeviceRGB /C [{bg}] >> "
            f"/RM << /Type /3DRenderMode /Subtype /{mode} >> "
            f"/LS << /Type /3DLightingScheme /Subtype /{light} >> {extra}>>")


def main():
    out = sys.argv[1]
    prc = zlib.compress(PRC)
    objects = {
        1: "<< /Type /Catalog /Pages 2 0 R >>",
        2: "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R 20 0 R 30 0 R] >>",
        # The rich-media annotation.
        4: "<< /Type /Annot /Subtype /RichMedia /Rect [20 200 380 380] /F 4 /NM (rm1) "
           "/RichMediaContent 5 0 R /RichMediaSettings 12 0 R >>",
        5: "<< /Type /RichMediaContent /Assets << /Names [(model.prc) 6 0 R] >> "
           "/Configurations [8 0 R] /Views [10 0 R 11 0 R] >>",
        6: "<< /Type /Filespec /F (model.prc) /UF (model.prc) /EF << /F 7 0 R >> >>",
        8: "<< /Type /RichMediaConfiguration /Subtype /3D /Name (model) /Instances [9 0 R] >>",
        9: "<< /Type /RichMediaInstance /Subtype /3D /Asset 6 0 R /Params << /Type /RichMediaParams >> >>",
        10: view("Front", "Front", [1, 0, 0, 0, 0, -1, 0, 1, 0, 0, -5, 0], 5, "Solid", "CAD", "1 1 1",
                 "/NA [<< /Type /3DNode /N (part1) /V true >> << /Type /3DNode /N (part2) /O 0.5 >>] /NR true "),
        11: view("Top View", "Top", [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 7.5], 7.5, "Illustration", "Day",
                 "0.2 0.4 0.6"),
        12: "<< /Type /RichMediaSettings /Activation << /Type /RichMediaActivation /Condition /PV "
            "/View 11 0 R /Configuration 8 0 R /Animation << /Subtype /Linear /PlayCount 3 /Speed 2 >> "
            "/Presentation << /Style /Embedded /Toolbar true >> >> "
            "/Deactivation << /Type /RichMediaDeactivation /Condition /PC >> >>",
        # The 3D annotation over a PRC stream with three views; 3DV selects the last.
        20: "<< /Type /Annot /Subtype /3D /Rect [20 20 200 180] /3DD 21 0 R /3DV /L "
            "/3DA << /A /PO /D /PC >> /3DI true >>",
        22: view("A", "Alpha", [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1], 1, "Wireframe", "White", "0 0 0"),
        23: view("B", "Beta", [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 2], 2, "TransparentBoundingBoxOutline",
                 "Night", "1 0 0"),
        24: view("C", "Gamma", [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 3], 3, "ShadedVertices", "Headlamp", "0 1 0"),
        # A link whose GoTo3DView action selects the view named Beta of the 3D annotation.
        30: "<< /Type /Annot /Subtype /Link /Rect [220 20 380 180] /Border [0 0 0] "
            "/A << /S /GoTo3DView /TA 20 0 R /V (Beta) >> >>",
    }
    streams = {
        7: (f"<< /Type /EmbeddedFile /Subtype /application#2Fprc /Filter /FlateDecode "
            f"/Params << /Size {len(PRC)} >> /Length {len(prc)} >>", prc),
        21: (f"<< /Type /3D /Subtype /PRC /VA [22 0 R 23 0 R 24 0 R] /DV 1 /Filter /FlateDecode "
             f"/Length {len(prc)} >>", prc),
    }
    body = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number in sorted(set(objects) | set(streams)):
        offsets[number] = len(body)
        body += f"{number} 0 obj\n".encode()
        if number in streams:
            head, data = streams[number]
            body += head.encode() + b"\nstream\n" + data + b"\nendstream"
        else:
            body += objects[number].encode()
        body += b"\nendobj\n"
    size = max(offsets) + 1
    xref = len(body)
    body += f"xref\n0 {size}\n".encode() + b"0000000000 65535 f \n"
    for number in range(1, size):
        if number in offsets:
            body += f"{offsets[number]:010d} 00000 n \n".encode()
        else:
            body += b"0000000000 65535 f \n"
    body += f"trailer\n<< /Size {size} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    with open(out, "wb") as f:
        f.write(body)


if __name__ == "__main__":
    main()
