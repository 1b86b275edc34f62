#!/usr/bin/python3
"""Shape outlines made through the public classes (`orvane shapes new --public`) against shapely:
for closed figures and block arrows at their default and extreme parameters (0, 1, negative and
past the range, which the setters clamp), the outline saved in the PDF and read back with
`mutool trace` has the area and bounds of shapely's polygon of the same parameters within 0.5 %;
the arrow heads at both ends of lines and elbows have the area and bounds of their figure.

usage: orvane_shape_geometry_vs_shapely.py ORVANE OUTDIR
"""
import math
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

import numpy as np
from shapely import affinity
from shapely.geometry import Point, Polygon, box as sbox

ORVANE, OUT = sys.argv[1], sys.argv[2]
os.makedirs(OUT, exist_ok=True)
failures = []
APPROX = 0.001


def near(a, b):
    return abs(a - b) < APPROX


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


# Outlines in the shape's frame: origin at the box centre, y down; L, T, R, B the box edges.

def rect(W, H):
    return sbox(-W / 2, -H / 2, W / 2, H / 2)


def poly(points):
    return Polygon(points)


def rounded_rect(W, H, style, r0):
    """Corner styles 1 (quarter circles) and 2 (cut corners) with the size limited to the box."""
    m = min(W, H) * 0.5 - 0.5
    s = min(r0, m)
    if s <= 2:
        return rect(W, H)
    inner = sbox(-W / 2 + s, -H / 2 + s, W / 2 - s, H / 2 - s)
    if style == 1:
        return inner.buffer(s, resolution=256)
    return Polygon(
        [(W / 2, -H / 2 + s), (W / 2, H / 2 - s), (W / 2 - s, H / 2), (-W / 2 + s, H / 2), (-W / 2, H / 2 - s),
         (-W / 2, -H / 2 + s), (-W / 2 + s, -H / 2), (W / 2 - s, -H / 2)])


def ellipse(W, H):
    return affinity.scale(Point(0, 0).buffer(1, resolution=512), W / 2, H / 2)


def triangle(W, H, apex):
    apex = clamp(apex, -1, 1)
    return poly([(-W / 2, H / 2), (apex * W / 2, -H / 2), (W / 2, H / 2)])


def rhombus(W, H):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    return poly([(L, 0), (0, T), (R, 0), (0, B)])


def parallelogram(W, H, slant, flip):
    slant = clamp(slant, -1, 1)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    d = slant * W / 2
    if (not flip and near(slant, -1)) or (flip and near(slant, 1)):
        return rect(W, H)
    if not flip:
        if near(slant, 1):
            d -= 1
        return poly([(-d, B), (L, B), (d, T), (R, T)])
    if near(slant, -1):
        d += 1
    return poly([(R, B), (-d, B), (L, T), (d, T)])


def trapezoid(W, H, p, q, symmetric):
    p = clamp(p, 0, 1)
    q = p if symmetric else clamp(q, 0, 1)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    if near(p, 1) and near(q, 1):
        return rect(W, H)
    if near(p, 0) and near(q, 0):
        return poly([(0, T), (R, B), (L, B)])
    return poly([(R, B), (L, B), (-q * W / 2, T), (p * W / 2, T)])


def hexagon(W, H, ratio):
    ratio = clamp(ratio, 0, 1)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    a = ratio * W / 2
    if near(ratio, 1):
        return rect(W, H)
    if near(ratio, 0):
        return rhombus(W, H)
    return poly([(a, T), (R, 0), (a, B), (-a, B), (L, 0), (-a, T)])


def octagon(W, H, ratio):
    m = 1 - H / W if H < W else 0
    ratio = clamp(ratio, m, 1)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    if near(ratio, 1):
        return rect(W, H)
    if near(ratio, m):
        e = (W - H) / 2
        return poly([(L, 0), (-e, T), (e, T), (R, 0), (e, B), (-e, B)])
    a = ratio * W / 2
    b = a + (H - W) / 2
    return poly([(-a, T), (a, T), (R, -b), (R, b), (a, B), (-a, B), (L, b), (L, -b)])


def pentagon(W, H):
    pts = [(math.cos(math.radians(a)) * W / 2, math.sin(math.radians(a)) * H / 2) for a in (270, 342, 54, 126, 198)]
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    sx, sy = W / (max(xs) - min(xs)), H / (max(ys) - min(ys))
    return poly([((x - cx) * sx, (y - cy) * sy) for x, y in pts])


def l_figure(W, H, ix, iy):
    ix, iy = clamp(ix, -1, 1), clamp(iy, -1, 1)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    if near(ix, 1) or near(iy, -1):
        return rect(W, H)
    c = ix * W / 2 + (1 if near(ix, -1) else 0)
    e = iy * H / 2 - (1 if near(iy, 1) else 0)
    return poly([(R, B), (L, B), (L, T), (c, T), (c, e), (R, e)])


def half_frame(W, H, p, q):
    p = clamp(p, -1, 1)
    q = clamp(q, -1, -p)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    if p + q < 0.01:
        return poly([(L, B), (L, T), (R, T), (-q * W / 2, q * H / 2), (p * W / 2, q * H / 2), (p * W / 2, -p * H / 2)])
    return poly([(L, B), (L, T), (R, T)])


def cross(W, H, ratio):
    ratio = clamp(ratio, 1 - H / W if W > H else 0, 1)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    if near(ratio, 1):
        return rect(W, H)
    a = (1 - ratio) * W / 2
    return poly([(L + a, T), (R - a, T), (R - a, T + a), (R, T + a), (R, B - a), (R - a, B - a), (R - a, B),
                 (L + a, B), (L + a, B - a), (L, B - a), (L, T + a), (L + a, T + a)])


def block_arrow(W, H, a, b, double):
    a = clamp(a, 0, 1 if double else 2)
    b = clamp(b, 0, 1)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    k, s = max(1, a * W / 2), max(1, b * H / 2)
    if near(a, 2):
        return poly([(L, T), (R, 0), (L, B)])
    if double and near(a, 1):
        return rhombus(W, H)
    if not near(b, 1):
        pts = [(R - k, -s), (R - k, T), (R, 0), (R - k, B), (R - k, s)]
        pts += [(L + k, s), (L + k, B), (L, 0), (L + k, T), (L + k, -s)] if double else [(L, s), (L, -s)]
        return poly(pts)
    if not near(a, 0):
        pts = [(R - k, T), (R, 0), (R - k, B)]
        pts += [(L + k, B), (L, 0), (L + k, T)] if double else [(L, B), (L, T)]
        return poly(pts)
    return rect(W, H)


def pentagon_arrow(W, H, t):
    t = clamp(t, -1, 1)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    if near(t, 1):
        return rect(W, H)
    if near(t, -1):
        return poly([(L, B), (L, T), (R, 0)])
    c = t * W / 2
    return poly([(L, B), (L, T), (c, T), (R, 0), (c, B)])


def chevron(W, H, t):
    t = clamp(t, -1, 1)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    if near(t, 1):
        return rect(W, H)
    b = t * W / 2
    return poly([(L, T), (b, T), (R, 0), (b, B), (L, B), (-b, 0)])


W0, H0 = 220.0, 130.0
# (name, code, public setters, model in the frame); the box is 150,250 220 x 130.
CASES = [
    ('rectangle', 52, [], lambda W, H: rect(W, H)),
    ('rounded rectangle', 52, [('CornerType', '1'), ('CornerRadius', '20')], lambda W, H: rounded_rect(W, H, 1, 20)),
    ('rounded rectangle past the limit', 52, [('CornerType', '1'), ('CornerRadius', '1e3')],
     lambda W, H: rounded_rect(W, H, 1, 1e3)),
    ('cut corners, negative size ignored', 52, [('CornerType', '2'), ('CornerRadius', '30'), ('CornerRadius', '-5')],
     lambda W, H: rounded_rect(W, H, 2, 30)),
    ('ellipse', 51, [], ellipse),
    ('rhombus', 54, [], rhombus),
    ('regular pentagon', 57, [], pentagon),
    ('triangle', 53, [], lambda W, H: triangle(W, H, 0)),
    ('triangle apex 1', 53, [('ApexOffset', '1')], lambda W, H: triangle(W, H, 1)),
    ('triangle apex past -1', 53, [('ApexOffset', '-7')], lambda W, H: triangle(W, H, -7)),
    ('parallelogram', 56, [], lambda W, H: parallelogram(W, H, -0.5, False)),
    ('parallelogram slant 1', 56, [('Slant', '1')], lambda W, H: parallelogram(W, H, 1, False)),
    ('parallelogram slant -1', 56, [('Slant', '-1')], lambda W, H: parallelogram(W, H, -1, False)),
    ('parallelogram flipped past 1', 56, [('Variant', '1'), ('Slant', '4')], lambda W, H: parallelogram(W, H, 4, True)),
    ('parallelogram slant 0', 56, [('Slant', '0')], lambda W, H: parallelogram(W, H, 0, False)),
    ('trapezoid', 55, [], lambda W, H: trapezoid(W, H, 0.5, 0.5, True)),
    ('trapezoid inset 0', 55, [('Inset', '0')], lambda W, H: trapezoid(W, H, 0, 0, True)),
    ('trapezoid inset 1', 55, [('Inset', '1')], lambda W, H: trapezoid(W, H, 1, 1, True)),
    ('trapezoid uneven, negative clamped', 55, [('Symmetric', '0'), ('Inset', '-2'), ('Inset2', '0.9')],
     lambda W, H: trapezoid(W, H, -2, 0.9, False)),
    ('hexagon', 58, [], lambda W, H: hexagon(W, H, 0.5)),
    ('hexagon inset 0', 58, [('Inset', '0')], lambda W, H: hexagon(W, H, 0)),
    ('hexagon inset past 1', 58, [('Inset', '9')], lambda W, H: hexagon(W, H, 9)),
    ('octagon', 59, [], lambda W, H: octagon(W, H, 0.5)),
    ('octagon inset 0 (raised to its floor)', 59, [('Inset', '0')], lambda W, H: octagon(W, H, 0)),
    ('octagon inset 0.8', 59, [('Inset', '0.8')], lambda W, H: octagon(W, H, 0.8)),
    ('octagon inset 1', 59, [('Inset', '1')], lambda W, H: octagon(W, H, 1)),
    ('L figure', 60, [], lambda W, H: l_figure(W, H, 0, 0)),
    ('L figure thinnest bars', 60, [('Adjust', '-1'), ('Adjust2', '1')], lambda W, H: l_figure(W, H, -1, 1)),
    ('L figure past 1', 60, [('Adjust', '3')], lambda W, H: l_figure(W, H, 3, 0)),
    ('half frame', 61, [], lambda W, H: half_frame(W, H, -0.5, -0.5)),
    ('half frame inner x 0.8 pulls inner y', 61, [('Adjust', '0.8')], lambda W, H: half_frame(W, H, 0.8, -0.8)),
    ('half frame inner x -1', 61, [('Adjust', '-1'), ('Adjust2', '-0.2')], lambda W, H: half_frame(W, H, -1, -0.2)),
    ('cross', 67, [], lambda W, H: cross(W, H, 0.5)),
    ('cross inset 0 (raised to its floor)', 67, [('Inset', '0')], lambda W, H: cross(W, H, 0)),
    ('cross inset negative', 67, [('Inset', '-5')], lambda W, H: cross(W, H, -5)),
    ('cross inset 1', 67, [('Inset', '1')], lambda W, H: cross(W, H, 1)),
    ('block arrow', 91, [], lambda W, H: block_arrow(W, H, 0.7, 0.5, False)),
    ('block arrow head 2', 91, [('HeadLength', '2')], lambda W, H: block_arrow(W, H, 2, 0.5, False)),
    ('block arrow head past 2', 91, [('HeadLength', '5')], lambda W, H: block_arrow(W, H, 5, 0.5, False)),
    ('block arrow double head 1', 91, [('DoubleHeaded', '1'), ('HeadLength', '1')],
     lambda W, H: block_arrow(W, H, 1, 0.5, True)),
    ('block arrow double', 91, [('DoubleHeaded', '1'), ('HeadLength', '0.4'), ('ShaftWidth', '0.3')],
     lambda W, H: block_arrow(W, H, 0.4, 0.3, True)),
    ('block arrow no head full shaft', 91, [('ShaftWidth', '1'), ('HeadLength', '0')],
     lambda W, H: block_arrow(W, H, 0, 1, False)),
    ('block arrow full shaft', 91, [('ShaftWidth', '3')], lambda W, H: block_arrow(W, H, 0.7, 3, False)),
    ('block arrow shaft negative', 91, [('ShaftWidth', '-1')], lambda W, H: block_arrow(W, H, 0.7, -1, False)),
    ('pentagon arrow', 98, [], lambda W, H: pentagon_arrow(W, H, 0.5)),
    ('pentagon arrow -1', 98, [('Adjust', '-1')], lambda W, H: pentagon_arrow(W, H, -1)),
    ('pentagon arrow past 1', 98, [('Adjust', '2')], lambda W, H: pentagon_arrow(W, H, 2)),
    ('pentagon arrow 0', 98, [('Adjust', '0')], lambda W, H: pentagon_arrow(W, H, 0)),
    ('chevron', 99, [], lambda W, H: chevron(W, H, -0.5)),
    ('chevron 0.3', 99, [('Adjust', '0.3')], lambda W, H: chevron(W, H, 0.3)),
    ('chevron 1', 99, [('Adjust', '1')], lambda W, H: chevron(W, H, 1)),
    ('chevron past -1 side', 99, [('Adjust', '-0.9')], lambda W, H: chevron(W, H, -0.9)),
]


def fail(name, what):
    failures.append('%s: %s' % (name, what))


def make(name, code, setters, extra=()):
    pdf = os.path.join(OUT, '%s.pdf' % name.replace(' ', '_').replace(',', '').replace('(', '').replace(')', ''))
    args = [ORVANE, 'shapes', 'new', str(code), '--public', '--fill', '0.5'] + list(extra)
    for k, v in setters:
        args += ['--set', '%s=%s' % (k, v)]
    r = subprocess.run(args + ['-o', pdf], capture_output=True, text=True)
    if r.returncode:
        fail(name, 'orvane exit %d: %s' % (r.returncode, r.stderr.strip()))
        return None
    return pdf


def bezier(p0, c1, c2, p3, n=64):
    t = np.linspace(0, 1, n)[1:, None]
    p0, c1, c2, p3 = (np.array(v) for v in (p0, c1, c2, p3))
    return [tuple(p) for p in (1 - t) ** 3 * p0 + 3 * (1 - t) ** 2 * t * c1 + 3 * (1 - t) * t * t * c2 + t ** 3 * p3]


def traced_fills(pdf):
    """The filled paths of the page, each as a list of figures (point lists, curves flattened)."""
    xml = subprocess.run(['mutool', 'trace', pdf], capture_output=True, text=True, check=True).stdout
    fills = []
    for el in ET.fromstring(xml).iter():
        if el.tag != 'fill_path':
            continue
        t = [float(v) for v in el.get('transform', '1 0 0 1 0 0').split()]

        def tp(x, y):
            x, y = float(x), float(y)
            return (t[0] * x + t[2] * y + t[4], t[1] * x + t[3] * y + t[5])
        figures = []
        for op in el:
            if op.tag == 'moveto':
                figures.append([tp(op.get('x'), op.get('y'))])
            elif op.tag == 'lineto':
                figures[-1].append(tp(op.get('x'), op.get('y')))
            elif op.tag == 'curveto':
                figures[-1] += bezier(figures[-1][-1], tp(op.get('x1'), op.get('y1')), tp(op.get('x2'), op.get('y2')),
                                      tp(op.get('x3'), op.get('y3')))
        fills.append(figures)
    return fills


def even_odd(figures):
    shape = None
    for f in figures:
        if len(f) < 3:
            continue
        p = Polygon(f).buffer(0)
        shape = p if shape is None else shape.symmetric_difference(p)
    return shape


def to_page(geometry, X, Y, W, H, angle):
    """The frame's outline placed on the page: turned about the box centre and moved there. The
    content's coordinates run down from the top of the page, as `mutool trace` reports them."""
    g = affinity.rotate(geometry, angle, origin=(0, 0))
    return affinity.translate(g, X + W / 2, Y + H / 2)


def compare(name, ours, model):
    # Both sides drop zero-width spikes (a cross at its smallest inset has arms of no height):
    # they enclose nothing and a renderer draws nothing there.
    model = model.buffer(0)
    if ours is None or ours.is_empty:
        fail(name, 'no filled outline read back')
        return
    if abs(ours.area - model.area) > 0.005 * model.area:
        fail(name, 'area %.3f, shapely %.3f' % (ours.area, model.area))
    a, b = ours.bounds, model.bounds
    span = max(b[2] - b[0], b[3] - b[1])
    if max(abs(x - y) for x, y in zip(a, b)) > 0.005 * span:
        fail(name, 'bounds %s, shapely %s' % (tuple(round(v, 2) for v in a), tuple(round(v, 2) for v in b)))


def closed_figures():
    for angle in (0, 37):
        for name, code, setters, model in CASES:
            label = '%s at %d degrees' % (name, angle)
            pdf = make(label, code, setters, ['--box', '150,250,%g,%g' % (W0, H0), '--angle', str(angle)])
            if not pdf:
                continue
            fills = traced_fills(pdf)
            compare(label, even_odd(fills[0]) if fills else None, to_page(model(W0, H0), 150, 250, W0, H0, angle))


def head_figure(kind, width, length):
    """A head's unit figure (tip at the origin, base toward +y) at its drawn size for a pen of 1."""
    sx, sy = 1 + width, 1 + length
    unit = {1: [(0, 0), (0.5, 1), (-0.5, 1)], 2: [(0, 0), (0.5, 1), (0, 2 / 3), (-0.5, 1)],
            5: [(0, -0.5), (0.5, 0), (0, 0.5), (-0.5, 0)]}
    if kind in unit:
        g = Polygon(unit[kind])
    elif kind == 4:
        g = sbox(-0.5, -0.5, 0.5, 0.5)
    else:
        g = Point(0, 0).buffer(0.5, resolution=256)
    return affinity.scale(g, sx, sy, origin=(0, 0))


def arrow_heads():
    """Heads at both ends of a line and of an elbow: one filled figure at each end point."""
    X, Y = 150.0, 250.0
    for kind in (1, 2, 4, 5, 6):
        for shape, code, size, angle in (('line', 1, (180.0, 0.0), 30), ('elbow', 4, (160.0, 120.0), 0)):
            label = '%s heads of kind %d' % (shape, kind)
            setters = [('ArrowHeads', '1,1'), ('StartHeadStyle', str(kind)), ('EndHeadStyle', str(kind)),
                       ('StartHeadWidth', '4'), ('StartHeadLength', '6'), ('EndHeadWidth', '9'),
                       ('EndHeadLength', '0.5')]
            extra = ['--box', '%g,%g,%g,%g' % (X, Y, size[0], size[1])]
            if shape == 'line':
                extra += ['--angle', str(angle)]
            pdf = make(label, code, setters, extra)
            if not pdf:
                continue
            fills = traced_fills(pdf)
            figures = [Polygon(f).buffer(0) for path in fills for f in path if len(f) >= 3]
            if len(figures) != 2:
                fail(label, '%d head figures read back' % len(figures))
                continue
            start_head = head_figure(kind, 4, 6)
            end_head = head_figure(kind, 9, 1)  # a length of 0.5 is raised to 1
            if shape == 'line':
                length = size[0]
                # The start head turned 270 degrees, the end head 90 degrees, then the line's angle.
                starts = affinity.rotate(start_head, 270, origin=(0, 0))
                ends = affinity.translate(affinity.rotate(end_head, 90, origin=(0, 0)), length, 0)
                models = [affinity.rotate(g, angle, origin=(0, 0)) for g in (starts, ends)]
            else:
                # Bent halfway, the elbow's first and last legs run along x: the start head is
                # turned 270 degrees and the end head 90 degrees.
                starts = affinity.rotate(start_head, 270, origin=(0, 0))
                ends = affinity.translate(affinity.rotate(end_head, 90, origin=(0, 0)), size[0], size[1])
                models = [starts, ends]
            models = [affinity.translate(g, X, Y) for g in models]
            figures.sort(key=lambda g: g.centroid.distance(models[0].centroid))
            for which, ours, model in zip(('start', 'end'), figures, models):
                compare('%s, %s head' % (label, which), ours, model)


closed_figures()
arrow_heads()
if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('shape geometry agrees with shapely on %d figures and %d head cases' % (2 * len(CASES), 10))
