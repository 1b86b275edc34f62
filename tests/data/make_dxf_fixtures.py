#!/usr/bin/python3
"""DXF drawings for the importer tests, written with ezdxf.

Every drawing is saved in text and in binary form (NAME.dxf and NAME.bin.dxf) for R12, R2000 and
R2018: lines, arcs, circles, polylines and lightweight polylines, open and closed, with bulges of
both signs and with the mirroring extrusion (0, 0, -1). "mixed" adds layers, a block with an
INSERT and TEXT entities, which are not drawn. Inkscape's R14 export of a few SVG drawings is
added when Inkscape is installed (ink_NAME.dxf). manifest.txt lists the files, one a line, with
"drawn" or "mixed" after each name (the peer comparison takes the drawn ones).

usage: make_dxf_fixtures.py OUTPUT_FOLDER
"""

import os
import shutil
import subprocess
import sys
import tempfile

import ezdxf

VERSIONS = {"r12": "R12", "r2000": "R2000", "r2018": "R2018"}
MIRROR = (0, 0, -1)


def polyline(msp, version, points, closed, extrusion=None):
    """A polyline of (x, y, bulge) vertices: lightweight where the version has them."""
    attribs = {"extrusion": extrusion} if extrusion else {}
    if version == "R12":
        line = msp.add_polyline2d([(x, y) for x, y, _ in points], dxfattribs=attribs)
        for vertex, (_, _, bulge) in zip(line.vertices, points):
            vertex.dxf.bulge = bulge
        line.close(closed)
    else:
        msp.add_lwpolyline(points, format="xyb", close=closed, dxfattribs=attribs)


def lines(msp, version):
    msp.add_line((0, 0), (300, 0))
    msp.add_line((0, 0), (0, 200))
    msp.add_line((20, 180), (280, 20))
    msp.add_line((-40.25, 12.125), (-40.25, 150.5))


def arcs(msp, version):
    msp.add_circle((100, 100), 60)
    msp.add_circle((260, 60), 25.5)
    msp.add_arc((100, 100), 80, 30, 150)
    msp.add_arc((260, 60), 45, 350, 10)
    msp.add_arc((180, 200), 40, 200, 340)


def polylines(msp, version):
    polyline(msp, version, [(0, 0, 0), (100, 0, 0), (100, 60, 0)], False)
    polyline(msp, version, [(150, 0, 0), (250, 0, 0), (250, 80, 0), (150, 80, 0)], True)
    polyline(msp, version, [(0, 120, 0.5), (80, 120, 0), (80, 200, -0.7), (0, 200, 0)], True)
    polyline(msp, version, [(120, 120, 1), (200, 120, -1), (280, 120, 0)], False)
    polyline(msp, version, [(130, 150, 0), (230, 150, 0.4142), (230, 230, 0)], True)


def mirrored(msp, version):
    # Mirrored copies: x of every point is negated by the extrusion.
    msp.add_circle((100, 100), 40, dxfattribs={"extrusion": MIRROR})
    msp.add_arc((100, 100), 70, 20, 120, dxfattribs={"extrusion": MIRROR})
    polyline(msp, version, [(10, 10, 0), (90, 10, 0.5), (90, 60, 0)], True, MIRROR)
    msp.add_line((0, 0), (-200, 0))


def mixed(doc, msp, version):
    doc.layers.add("Outlines", color=1)
    doc.layers.add("Notes", color=5)
    block = doc.blocks.new(name="MARK")
    block.add_line((-5, 0), (5, 0))
    block.add_line((0, -5), (0, 5))
    msp.add_blockref("MARK", (50, 50))
    msp.add_line((0, 0), (200, 100), dxfattribs={"layer": "Outlines"})
    msp.add_circle((100, 50), 30, dxfattribs={"layer": "Outlines"})
    msp.add_text("not drawn", dxfattribs={"layer": "Notes", "height": 10}).set_placement((10, 120))


DRAWINGS = {"lines": lines, "arcs": arcs, "polylines": polylines, "mirrored": mirrored}

# Drawings for Inkscape's export: its R14 writer turns them into LWPOLYLINE and SPLINE entities.
SVG = {
    "straight": '<path d="M10 10 L190 10 L190 110 L10 110 Z M40 30 L160 90" fill="none" stroke="black"/>',
    "zigzag": '<path d="M20 20 L180 40 L120 140 L30 100 Z" fill="none" stroke="black"/>'
              '<path d="M200 20 L260 80 L320 20 L380 80" fill="none" stroke="black"/>',
}


def save(doc, folder, name, manifest, kind):
    text = os.path.join(folder, name + ".dxf")
    doc.saveas(text)
    doc.saveas(os.path.join(folder, name + ".bin.dxf"), fmt="bin")
    manifest.append("%s.dxf %s" % (name, kind))
    manifest.append("%s.bin.dxf %s" % (name, kind))


def inkscape(folder, manifest):
    if not shutil.which("inkscape"):
        return
    with tempfile.TemporaryDirectory() as work:
        # The export runs a Python extension: the system interpreter has its modules.
        env = dict(os.environ, HOME=work, PATH="/usr/bin:/bin")
        for stem, body in SVG.items():
            svg = os.path.join(work, stem + ".svg")
            with open(svg, "w") as f:
                f.write('<svg xmlns="http://www.w3.org/2000/svg" width="400" height="160" '
                        'viewBox="0 0 400 160">%s</svg>' % body)
            out = os.path.join(folder, "ink_" + stem + ".dxf")
            subprocess.run(["inkscape", svg, "--export-extension=org.ekips.output.dxf_outlines",
                            "--export-filename=" + out], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=120, check=False)
            if os.path.exists(out):
                manifest.append("ink_%s.dxf drawn" % stem)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    manifest = []
    for tag, version in VERSIONS.items():
        for name, draw in DRAWINGS.items():
            doc = ezdxf.new(version)
            draw(doc.modelspace(), version)
            save(doc, folder, "%s_%s" % (name, tag), manifest, "drawn")
        doc = ezdxf.new(version)
        mixed(doc, doc.modelspace(), version)
        save(doc, folder, "mixed_" + tag, manifest, "mixed")
    inkscape(folder, manifest)
    with open(os.path.join(folder, "manifest.txt"), "w") as f:
        f.write("\n".join(manifest) + "\n")


if __name__ == "__main__":
    main()
