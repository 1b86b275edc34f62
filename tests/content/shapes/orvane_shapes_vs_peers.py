#!/usr/bin/python3
"""`orvane shapes new` and `orvane shapes list` against qpdf, mutool and poppler: every built shape
code with non-default setters is written and saved; the file passes `qpdf --check`; the path
points `mutool trace` shows equal the children the command printed (0.01 pt) and closed figures
are filled by the even-odd rule; the curves of every arc lie on the ellipse the arc segment
defines (200 samples each, 0.05 pt); filled black, the pages rendered by pdftoppm and mutool draw
are black inside and white outside the outline (shapely places the probes); read back, the same
type and "tqshape" keys come out.

usage: orvane_shapes_vs_peers.py ORVANE OUTDIR
"""
import json
import math
import os
import random
import subprocess
import sys
import xml.etree.ElementTree as ET

import numpy as np
from shapely.geometry import LineString, Point, Polygon

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "common"))
from ppm_images import psnr, read_png, read_ppm  # noqa: E402

ORVANE, OUT = sys.argv[1], sys.argv[2]
os.makedirs(OUT, exist_ok=True)
failures = []

CASES = [
    (1, ['--box', '100,300,150,80', '--set', 'LineWidth=2', '--set', 'ArrowHeads=1,1', '--set', 'StartHeadKind=2',
         '--set', 'EndHeadKind=5', '--set', 'StartHeadWidth=4', '--set', 'EndHeadLength=6']),
    (2, ['--box', '150,250,200,120', '--angle', '37', '--set', 'StartAngle=30', '--set', 'SweepAngle=200']),
    (3, ['--box', '100,300,180,-90', '--set', 'ControlPoint1=20,-40', '--set', 'ControlPoint2=120,90']),
    (4, ['--box', '120,200,200,150', '--set', 'AxisAligned=0', '--angle', '20', '--set', 'Bend=0.3',
         '--set', 'Curved=1', '--set', 'ArrowHeads=1,1', '--set', 'EndHeadKind=6']),
    (4, ['--box', '120,200,200,150', '--set', 'Bend=1.5', '--set', 'ArrowHeads=0,1', '--set', 'EndHeadKind=3']),
    (51, ['--box', '150,250,220,130', '--angle', '37']),
    (52, ['--box', '150,250,220,130', '--angle', '37', '--set', 'CornerStyle=7', '--set', 'CornerSize=15',
          '--set', 'CornerSize2=25']),
    (52, ['--box', '150,250,220,130', '--set', 'CornerStyle=10', '--set', 'CornerSize=30', '--set', 'CornerSize2=20']),
    (53, ['--box', '150,250,220,130', '--angle', '90', '--set', 'Apex=0.4']),
    (54, ['--box', '150,250,220,130', '--angle', '15']),
    (55, ['--box', '150,250,220,130', '--set', 'Symmetric=0', '--set', 'TopRightRatio=0.2', '--set', 'TopLeftRatio=0.7']),
    (56, ['--box', '150,250,220,130', '--angle', '200', '--set', 'Flip=1', '--set', 'Slant=0.3']),
    (57, ['--box', '150,250,220,130', '--angle', '45']),
    (58, ['--box', '150,250,220,130', '--set', 'TopEdgeRatio=0.3']),
    (59, ['--box', '150,250,260,130', '--angle', '300', '--set', 'TopEdgeRatio=0.7']),
    (96, ['--box', '150,250,240,130', '--angle', '37', '--set', 'HeadLength=0.8', '--set', 'ShaftWidth=0.6']),
    (97, ['--box', '150,250,240,130', '--angle', '200', '--set', 'HeadLength=0.7', '--set', 'ShaftWidth=0.4']),
    (98, ['--box', '150,250,240,130', '--angle', '90', '--set', 'TipBase=-0.2']),
    (99, ['--box', '150,250,240,130', '--angle', '15', '--set', 'TipBase=0.3']),
    (100, ['--box', '150,250,240,130', '--angle', '37', '--set', 'HeadWidth=0.6', '--set', 'HeadLength=0.4',
           '--set', 'ShaftWidth=0.3', '--set', 'BoxWidth=0.8']),
    (101, ['--box', '150,250,240,130', '--angle', '120', '--set', 'HeadWidth=0.9', '--set', 'HeadLength=0.2',
           '--set', 'ShaftWidth=0.4', '--set', 'BoxWidth=0.5']),
    (102, ['--box', '150,250,200,200', '--angle', '10', '--set', 'HeadWidth=0.5', '--set', 'HeadLength=0.3',
           '--set', 'ShaftWidth=0.25', '--set', 'BoxWidth=0.45']),
    (103, ['--box', '150,250,240,160', '--angle', '37', '--set', 'Flip=1', '--set', 'HeadWidth=0.6',
           '--set', 'HeadLength=0.7', '--set', 'BandWidth=0.3']),
    (71, ['--box', '150,250,200,160', '--angle', '37', '--set', 'Thickness=0.4']),
    (72, ['--box', '150,250,200,160', '--angle', '20', '--set', 'BevelWidth=0.3']),
    (95, ['--box', '150,250,200,160', '--angle', '37', '--set', 'Flip=1', '--set', 'Rounded=1',
          '--set', 'CornerRadius=40', '--set', 'TipOffset=0.2', '--set', 'HeadWidth=0.8', '--set', 'ShaftWidth=0.4']),
    (60, ['--box', '150,250,220,130', '--angle', '37', '--set', 'InnerX=-0.3', '--set', 'InnerY=0.4']),
    (61, ['--box', '150,250,220,130', '--set', 'InnerX=-0.2', '--set', 'InnerY=-0.6']),
    (67, ['--box', '150,250,220,130', '--angle', '90', '--set', 'TopEdgeRatio=0.6']),
    (68, ['--box', '150,250,220,130', '--angle', '37', '--set', 'TopEdgeRatio=0.55']),
    (62, ['--box', '150,250,220,130', '--angle', '37', '--set', 'StartAngle=30', '--set', 'SweepAngle=250']),
    (62, ['--box', '150,250,220,130', '--set', 'StartAngle=100', '--set', 'SweepAngle=200', '--set', 'Chord=1']),
    (63, ['--box', '150,250,220,130', '--angle', '90', '--set', 'StraightTip=0', '--set', 'TipDistance=0.6']),
    (63, ['--box', '150,250,220,130', '--set', 'TipDistance=1.5']),
    (66, ['--box', '150,250,220,130', '--angle', '37', '--set', 'StartAngle=200', '--set', 'SweepAngle=250',
          '--set', 'HoleSize=0.7']),
    (69, ['--box', '150,250,220,130', '--angle', '37', '--set', 'Depth=0.2']),
    (64, ['--box', '150,250,220,130', '--angle', '37', '--set', 'HoleSize=0.8']),
    # An inset of 25 and a radius of 24.5: the hole keeps square corners.
    (64, ['--box', '150,250,200,200', '--set', 'Rounded=1', '--set', 'CornerRadius=24.5', '--set', 'HoleSize=0.75']),
    (64, ['--box', '150,250,200,200', '--set', 'Rounded=1', '--set', 'CornerRadius=60', '--set', 'HoleSize=0.6']),
    (65, ['--box', '150,250,220,130', '--angle', '90', '--set', 'HoleSize=0.7']),
    (91, ['--box', '150,250,220,130', '--angle', '37', '--set', 'DoubleHeaded=1', '--set', 'HeadLength=0.6',
          '--set', 'ShaftWidth=0.3']),
    (92, ['--box', '150,250,220,130', '--angle', '37', '--set', 'Flip=1', '--set', 'DoubleHeaded=1', '--set',
          'HeadWidth=0.5', '--set', 'HeadLength=0.4']),
    (92, ['--box', '150,250,220,130', '--set', 'Rounded=1', '--set', 'ShaftWidth=0.15', '--set', 'CornerRadius=30']),
    (93, ['--box', '150,250,220,130', '--set', 'HeadWidth=0.5', '--set', 'HeadLength=0.3', '--set', 'ShaftWidth=0.2']),
    (94, ['--box', '150,250,220,130', '--angle', '90', '--set', 'HeadWidth=0.3', '--set', 'HeadLength=0.2',
          '--set', 'ShaftWidth=0.15']),
    (70, ['--box', '150,250,220,130', '--set', 'Depth=0.3']),
    (104, ['--box', '150,250,220,130', '--angle', '37', '--set', 'TailPoint=-60,120', '--set', 'TailWidth=0.3']),
    # A tail in line with a base point: the first arc of the tail has a zero radius and is a line.
    (104, ['--box', '150,250,220,130', '--set', 'TailPoint=-40,100']),
    (104, ['--box', '150,250,220,130', '--set', 'RoundedCorners=1', '--set', 'CornerRatio=0.2',
           '--set', 'StraightTail=1', '--set', 'TailPoint=160,-20']),
    (105, ['--box', '150,250,220,130', '--angle', '90', '--set', 'TailPoint=-40,110', '--set', 'TailWidth=0.15']),
    (105, ['--box', '150,250,220,130', '--set', 'StraightTail=1', '--set', 'TailPoint=150,-80']),
    # The leader stays inside the box, where the probes expect black anyway.
    (106, ['--box', '150,250,220,130', '--angle', '30', '--set', 'RoundedCorners=1', '--set', 'CornerRatio=0.2',
           '--set', 'AnchorX=0.5', '--set', 'PointCount=2', '--set', 'LeaderPoint0=30,20', '--set', 'LeaderPoint1=-20,10']),
    (108, ['--box', '150,250,220,130', '--angle', '37', '--set', 'FoldRatio=0.6']),
    (110, ['--box', '150,250,220,130', '--set', 'Flip=1', '--set', 'ScrollRatio=0.4']),
    (110, ['--box', '150,250,220,130', '--angle', '15']),
    (109, ['--box', '150,250,220,130', '--angle', '300', '--set', 'WaveCount=3', '--set', 'WaveHeight=0.2']),
    (111, ['--box', '150,250,220,130', '--angle', '37']),
    (111, ['--box', '150,250,220,130', '--set', 'Curved=1', '--set', 'FoldHeight=0.5', '--set', 'Flip=1']),
    (111, ['--box', '150,250,220,130', '--set', 'Curved=1', '--set', 'FoldHeight=1.2']),
    (73, ['--box', '150,250,220,130', '--angle', '37']),
    (107, ['--box', '150,250,220,130', '--angle', '20', '--set', 'TailPoint=-120,160']),
]
CLOSED = {51, 52, 53, 54, 55, 56, 57, 58, 59}
CLOSED |= {60, 61, 67, 68}
CLOSED |= {62, 63, 66}
CLOSED |= {91, 93, 94}
CLOSED |= {92}
CLOSED |= {64, 65}
# Figures drawn in several children, each part filled and stroked on its own.
PARTS = {69, 70}
CLOSED |= PARTS
CLOSED |= {96, 97, 98, 99, 100, 101, 102, 103, 71, 72, 95}
CLOSED |= {104, 105, 106, 73, 107, 108, 109, 110, 111}


def fail(name, what):
    failures.append('%s: %s' % (name, what))


def trace_paths(pdf):
    xml = subprocess.run(['mutool', 'trace', pdf], capture_output=True, text=True, check=True).stdout
    root = ET.fromstring(xml)
    paths = []
    for el in root.iter():
        if el.tag not in ('fill_path', 'stroke_path'):
            continue
        t = [float(v) for v in el.get('transform', '1 0 0 1 0 0').split()]
        M = np.array([[t[0], t[2], t[4]], [t[1], t[3], t[5]]])

        def tp(x, y):
            return tuple(M @ np.array([float(x), float(y), 1.0]))
        figures = []
        for op in el:
            if op.tag == 'moveto':
                figures.append({'start': tp(op.get('x'), op.get('y')), 'segs': []})
            elif op.tag == 'lineto':
                figures[-1]['segs'].append(('l', [tp(op.get('x'), op.get('y'))]))
            elif op.tag == 'curveto':
                figures[-1]['segs'].append(('c', [tp(op.get('x1'), op.get('y1')), tp(op.get('x2'), op.get('y2')),
                                                  tp(op.get('x3'), op.get('y3'))]))
        paths.append({'tag': el.tag, 'winding': el.get('winding'), 'figures': figures})
    return paths


def close(a, b, tol=0.01):
    return math.hypot(a[0] - b[0], a[1] - b[1]) <= tol


def arc_centre(p0, p1, rx, ry, phi, fa, fs):
    """Centre of an elliptic arc from its end points (the standard endpoint conversion)."""
    c, s = math.cos(math.radians(phi)), math.sin(math.radians(phi))
    dx, dy = (p0[0] - p1[0]) / 2, (p0[1] - p1[1]) / 2
    x1, y1 = c * dx + s * dy, -s * dx + c * dy
    lam = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry)
    if lam > 1:
        rx, ry = rx * math.sqrt(lam), ry * math.sqrt(lam)
    num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1
    den = rx * rx * y1 * y1 + ry * ry * x1 * x1
    k = math.sqrt(max(0.0, num / den)) if den else 0.0
    if fa == fs:
        k = -k
    cx1, cy1 = k * rx * y1 / ry, -k * ry * x1 / rx
    return (c * cx1 - s * cy1 + (p0[0] + p1[0]) / 2, s * cx1 + c * cy1 + (p0[1] + p1[1]) / 2), rx, ry


def ellipse_distance(points, centre, rx, ry, phi):
    t = np.linspace(0, 2 * np.pi, 20000, endpoint=False)
    c, s = math.cos(math.radians(phi)), math.sin(math.radians(phi))
    ex = centre[0] + rx * np.cos(t) * c - ry * np.sin(t) * s
    ey = centre[1] + rx * np.cos(t) * s + ry * np.sin(t) * c
    return max(float(np.min(np.hypot(ex - x, ey - y))) for x, y in points)


def bezier(p0, c1, c2, p3, n=200):
    t = np.linspace(0, 1, n)[:, None]
    p0, c1, c2, p3 = (np.array(v) for v in (p0, c1, c2, p3))
    return (1 - t) ** 3 * p0 + 3 * (1 - t) ** 2 * t * c1 + 3 * (1 - t) * t * t * c2 + t ** 3 * p3


def compare_figure(name, ours, traced):
    """Our on-curve points must follow each other in the traced figure; arcs' curves on their ellipse."""
    if not close(ours['start'], traced['start']):
        fail(name, 'start %s vs %s' % (ours['start'], traced['start']))
        return
    at, prev = 0, ours['start']
    tsegs = traced['segs']
    for seg in ours['segments']:
        kind = seg[0]
        end = (seg[1], seg[2]) if kind in (1, 5) else (seg[5], seg[6])
        # A line to the point it starts from draws nothing; the writer may leave it out.
        if kind == 1 and close(end, prev) and (at >= len(tsegs) or not close(tsegs[at][1][-1], end)):
            continue
        pieces = []
        while at < len(tsegs):
            pieces.append(tsegs[at])
            at += 1
            if close(pieces[-1][1][-1], end):
                break
        else:
            # A closing line back to the start is the closepath of a rectangle written as such.
            if kind == 1 and close(end, ours['start']) and at == len(tsegs):
                prev = end
                continue
            fail(name, 'no traced point at %s' % (end,))
            return
        if kind in (1, 3) and len(pieces) != 1:
            fail(name, 'one segment became %d' % len(pieces))
        if kind == 3:
            got = [c for p in pieces[0][1] for c in p]
            if any(abs(g - w) > 0.01 for g, w in zip(got, seg[1:7])):
                fail(name, 'cubic %s vs %s' % (got, seg[1:7]))
        if kind == 5:
            rx, ry, phi, fa, fs = seg[3], seg[4], seg[5], seg[6], seg[7]
            if rx < 1e-6 or ry < 1e-6:
                prev = end
                continue
            centre, rx, ry = arc_centre(prev, end, rx, ry, phi, fa, fs)
            start = prev
            for piece in pieces:
                if piece[0] != 'c':
                    fail(name, 'an arc became a line')
                    break
                d = ellipse_distance(bezier(start, *piece[1]), centre, rx, ry, phi)
                if d > 0.05:
                    fail(name, 'arc curve %.4f pt off its ellipse' % d)
                start = piece[1][-1]
        prev = end
    if at != len(tsegs):
        fail(name, 'traced figure has %d more segments' % (len(tsegs) - at))


def flatten(fig):
    pts, cur = [fig['start']], fig['start']
    for kind, p in fig['segs']:
        if kind == 'l':
            pts.append(p[0])
        else:
            pts.extend(tuple(v) for v in bezier(cur, *p, n=40)[1:])
        cur = p[-1]
    return pts


def render_probe(name, pdf, polygon, ink=None):
    inside = polygon.buffer(-2.5)
    # Strokes of a second child (a scroll's rolls) may leave the filled area: no white probes there.
    outside = (polygon.union(ink) if ink is not None else polygon).buffer(2.5)
    rng = random.Random(83)
    minx, miny, maxx, maxy = outside.bounds
    probes_in, probes_out = [], []
    while len(probes_in) < 60 or len(probes_out) < 60:
        x, y = rng.uniform(minx - 20, maxx + 20), rng.uniform(miny - 20, maxy + 20)
        # Rich content and the traced paths are in page space with y growing downward.
        if not (1 < x < 611 and 1 < y < 791):
            continue
        if inside.contains(Point(x, y)) and len(probes_in) < 60:
            probes_in.append((x, y))
        elif not outside.contains(Point(x, y)) and len(probes_out) < 60:
            probes_out.append((x, y))
    stem = os.path.join(OUT, name)
    subprocess.run(['pdftoppm', '-r', '72', '-gray', '-singlefile', pdf, stem + '_poppler'], check=True)
    subprocess.run(['mutool', 'draw', '-q', '-r', '72', '-c', 'gray', '-o', stem + '_mupdf.pgm', pdf], check=True,
                   stderr=subprocess.DEVNULL)
    for peer, image in (('pdftoppm', stem + '_poppler.pgm'), ('mutool', stem + '_mupdf.pgm')):
        data = open(image, 'rb').read()
        parts = data.split(maxsplit=4)
        width, height = int(parts[1]), int(parts[2])
        pixels = np.frombuffer(parts[4][-width * height:], np.uint8).reshape(height, width)
        for (x, y), want in [(p, 0) for p in probes_in] + [(p, 255) for p in probes_out]:
            v = int(pixels[int(y), int(x)])
            # Where two filled parts of one shape meet, anti-aliasing may leave a seam a level or
            # two off black.
            if abs(v - want) > 8:
                fail(name, '%s pixel at (%.1f, %.1f) is %d, not %d' % (peer, x, y, v, want))
                break


for index, (code, args) in enumerate(CASES):
    name = 'shape_%d_%d' % (code, index)
    pdf = os.path.join(OUT, name + '.pdf')
    fill = ['--fill', '0'] if code in CLOSED else []
    made = subprocess.run([ORVANE, 'shapes', 'new', str(code)] + args + fill + ['-o', pdf], capture_output=True, text=True)
    if made.returncode != 0:
        fail(name, 'orvane exit %d: %s' % (made.returncode, made.stderr.strip()))
        continue
    shape = json.loads(made.stdout)
    if subprocess.run(['qpdf', '--check', pdf], capture_output=True).returncode != 0:
        fail(name, 'qpdf --check fails')
    traced = trace_paths(pdf)
    children = [c for c in shape['children'] if c['kind'] == 'vector' and c['segments']]
    # Each child with figures is one stroke (the outline) or one fill (the heads, the figure).
    strokes = [p for p in traced if p['tag'] == 'stroke_path']
    fills = [p for p in traced if p['tag'] == 'fill_path']
    outline = children[0]['segments'] if children else []
    if not strokes:
        fail(name, 'no stroked path')
    else:
        if len(strokes[0]['figures']) != len(outline):
            fail(name, 'stroke has %d figures, not %d' % (len(strokes[0]['figures']), len(outline)))
        for ours, theirs in zip(outline, strokes[0]['figures']):
            compare_figure(name, ours, theirs)
    if code in CLOSED:
        if not fills or fills[0]['winding'] != 'eofill':
            fail(name, 'the figure is not filled by the even-odd rule')
        else:
            for ours, theirs in zip(outline, fills[0]['figures']):
                compare_figure(name, ours, theirs)
            if code in PARTS:
                if len(fills) != len(children):
                    fail(name, '%d filled parts, not %d' % (len(fills), len(children)))
                for child, filled in zip(children[1:], fills[1:]):
                    for ours, theirs in zip(child['segments'], filled['figures']):
                        compare_figure(name, ours, theirs)
            # The filled area: each part's figures under the even-odd rule (a striped arrow's
            # stripes), the parts of a shape drawn in several children together.
            region = None
            for part in fills:
                area = Polygon(flatten(part['figures'][0])).buffer(0)
                for figure in part['figures'][1:]:
                    area = area.symmetric_difference(Polygon(flatten(figure)).buffer(0))
                region = area if region is None else region.union(area)
            # Strokes of the later children (a cloud's scallops, a scroll's rolls) may cross the
            # figure; no white probe is taken under them.
            ink = None
            for more in strokes[1:]:
                for fig in more['figures']:
                    part = LineString(flatten(fig)).buffer(1.5)
                    ink = part if ink is None else ink.union(part)
            render_probe(name, pdf, region, ink)
    elif len(children) > 1:
        heads = children[1]['segments']
        if not fills:
            fail(name, 'the arrow heads are not filled')
        else:
            for ours, theirs in zip(heads, fills[0]['figures']):
                compare_figure(name, ours, theirs)
    listed = subprocess.run([ORVANE, 'shapes', 'list', pdf], capture_output=True, text=True)
    lines = [json.loads(l) for l in listed.stdout.splitlines() if l.strip()]
    if listed.returncode != 0 or len(lines) != 1:
        fail(name, 'shapes list gave %d lines (exit %d)' % (len(lines), listed.returncode))
        continue
    back = lines[0]
    if back['type'] != code or back['page'] != 1:
        fail(name, 'read back as type %s' % back['type'])

    def same(a, b):
        if isinstance(a, dict):
            return isinstance(b, dict) and a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
        if isinstance(a, float) or isinstance(b, float):
            return abs(a - b) <= 1e-6 * max(1, abs(a))
        return a == b
    if not same(shape['keys'], back['keys']):
        fail(name, 'keys %s read back as %s' % (shape['keys'], back['keys']))
    for field in ('position', 'size'):
        if any(abs(a - b) > 1e-3 for a, b in zip(shape[field], back[field])):
            fail(name, '%s %s read back as %s' % (field, shape[field], back[field]))

# Text in a text-block shape and in a rounded rectangle: pdftotext reads it from the saved page and
# the listing reads its key back; a figure without a text block refuses text.
for code, extra in (('50', []), ('52', ['--set', 'CornerStyle=1', '--set', 'CornerSize=10']),
                    ('104', ['--set', 'RoundedCorners=1', '--set', 'CornerRatio=0.2']), ('105', []), ('106', []),
                    ('107', [])):
    name = 'shape_text_' + code
    pdf = os.path.join(OUT, name + '.pdf')
    made = subprocess.run([ORVANE, 'shapes', 'new', code, '--box', '100,100,300,80'] + extra +
                          ['--text', 'Grüße aus dem Rahmen', '-o', pdf], capture_output=True, text=True)
    if made.returncode != 0:
        fail(name, 'orvane exit %d: %s' % (made.returncode, made.stderr.strip()))
        continue
    shown = subprocess.run(['pdftotext', pdf, '-'], capture_output=True, text=True).stdout
    if ' '.join(shown.split()) != 'Grüße aus dem Rahmen':
        fail(name, 'pdftotext reads %r' % shown)
    listed = subprocess.run([ORVANE, 'shapes', 'list', pdf], capture_output=True, text=True).stdout
    if json.loads(listed.splitlines()[0])['keys'].get('Tx') != 'Grüße aus dem Rahmen':
        fail(name, 'the listing reads %s' % listed.strip())
# A table, whose first child is a group of cells rather than an outline, is made and read back.
pdf = os.path.join(OUT, 'shape_table.pdf')
made = subprocess.run([ORVANE, 'shapes', 'new', '200', '--box', '100,100,200,80', '-o', pdf], capture_output=True,
                      text=True)
if made.returncode != 0 or subprocess.run(['qpdf', '--check', pdf], capture_output=True).returncode != 0:
    fail('shape_table', 'orvane exit %d: %s' % (made.returncode, made.stderr.strip()))
else:
    listed = subprocess.run([ORVANE, 'shapes', 'list', pdf], capture_output=True, text=True).stdout
    if json.loads(listed.splitlines()[0])['type'] != 200:
        fail('shape_table', 'the listing reads %s' % listed.strip())
refused = subprocess.run([ORVANE, 'shapes', 'new', '2', '--text', 'x', '-o', os.path.join(OUT, 'arc_text.pdf')],
                         capture_output=True, text=True)
if refused.returncode != 1:
    fail('shape_text', 'text on an arc exits %d' % refused.returncode)

# The reviewed picture: a rounded rectangle turned 37 degrees, filled, its wrapped text inside the
# margins, drawn at 72 dpi, against golden/rounded_rectangle_text.png.
pdf = os.path.join(OUT, 'golden.pdf')
made = subprocess.run([ORVANE, 'shapes', 'new', '52', '--box', '150,250,260,150', '--angle', '37', '--set',
                       'CornerStyle=7', '--set', 'CornerSize=6', '--set', 'CornerSize2=10', '--fill', '0.75',
                       '--text', 'Golden shape: a rounded rectangle turned 37 degrees, its text wrapped inside '
                       'the margins', '-o', pdf], capture_output=True, text=True)
drawn = subprocess.run([ORVANE, 'render', pdf, '-r', '72', '-o', os.path.join(OUT, 'golden%d.ppm')],
                       capture_output=True, text=True) if made.returncode == 0 else made
if drawn.returncode != 0:
    fail('golden', 'orvane exit %d: %s' % (drawn.returncode, drawn.stderr.strip()))
else:
    similar = psnr(read_ppm(os.path.join(OUT, 'golden1.ppm')),
                   read_png(os.path.join(HERE, 'golden', 'rounded_rectangle_text.png')))
    if similar < 40:
        fail('golden', 'the page differs from the reviewed picture (PSNR %.1f dB)' % similar)

# The gallery, one page per family with every code at its defaults and away from them, filled
# light grey, against the reviewed pictures golden/gallery_NN.png.
pdf = os.path.join(OUT, 'gallery.pdf')
made = subprocess.run([ORVANE, 'shapes', 'gallery', '-o', pdf, '--fill', '0.8'], capture_output=True, text=True)
pages = sorted({json.loads(l)['page'] for l in made.stdout.splitlines() if l.strip()}) if made.returncode == 0 else []
goldens = sorted(f for f in os.listdir(os.path.join(HERE, 'golden')) if f.startswith('gallery_'))
if made.returncode != 0 or len(pages) != len(goldens):
    fail('gallery', 'exit %d, %d pages for %d pictures' % (made.returncode, len(pages), len(goldens)))
else:
    drawn = subprocess.run([ORVANE, 'render', pdf, '-r', '72', '-o', os.path.join(OUT, 'gallery%d.ppm')],
                           capture_output=True, text=True)
    if drawn.returncode != 0:
        fail('gallery', 'orvane render exit %d: %s' % (drawn.returncode, drawn.stderr.strip()))
    for page, golden in zip(pages, goldens):
        if drawn.returncode != 0:
            break
        similar = psnr(read_ppm(os.path.join(OUT, 'gallery%d.ppm' % page)),
                       read_png(os.path.join(HERE, 'golden', golden)))
        if similar < 40:
            fail('gallery', 'page %d differs from %s (PSNR %.1f dB)' % (page, golden, similar))

if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('shapes agree with the peers (%d files)' % len(CASES))
