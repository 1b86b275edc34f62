#!/usr/bin/python3
"""Shape outlines made through the public classes (`orvane shapes new --public`) against shapely:
for closed figures, block arrows, arrow callouts and balloon callouts (straight tails) at their
default and extreme parameters (0, 1, negative and past the range, which the setters clamp), the
outline saved in the PDF and read back with `mutool trace` has the area and bounds of shapely's
polygon of the same parameters within 0.5 %. Figures with holes are compared by the even-odd
area of their figures, solids and figures of several children (cube, cylinder, bevel, folded
corner, scroll, ribbon) face by face in painting order, arcs flattened finely. The arrow heads at
both ends of lines and elbows have the area and bounds of their figure.

usage: orvane_shape_geometry_vs_shapely.py ORVANE OUTDIR
"""
import math
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

import numpy as np
from shapely import affinity
from shapely.geometry import LineString, Point, Polygon, box as sbox
from shapely.ops import unary_union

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


class CalloutParams:
    """The four parameters of the arrow callout (one arrow) or the left-right arrow callout, with
    the corrections each setter makes to the others before it stores its own value."""

    def __init__(self, both_sides):
        self.both = both_sides
        self.hw, self.hl, self.sw, self.bw = (0.8, 0.3, 0.5, 0.3) if both_sides else (0.8, 0.5, 0.5, 0.5)
        self.top = 0.95 - 0.05 if both_sides else 1.9
        self.sum = 0.95 if both_sides else 1.95

    def HeadWidth(self, v):
        v = clamp(v, 0.05, 1)
        if self.sw > v - 0.05:
            self.ShaftWidth(v - 0.05)
        self.hw = v

    def HeadLength(self, v):
        v = clamp(v, 0.05, self.top)
        if self.bw > self.sum - v:
            self.BoxSize(self.sum - v)
        self.hl = v

    def ShaftWidth(self, v):
        v = clamp(v, 0, 0.95)
        if self.hw < v + 0.05:
            self.HeadWidth(v + 0.05)
        self.sw = v

    def BoxSize(self, v):
        v = clamp(v, 0.05, self.top)
        if self.hl > self.sum - v:
            self.HeadLength(self.sum - v)
        self.bw = v


def arrow_callout(W, H, setters, both_sides):
    params = CalloutParams(both_sides)
    for name, value in setters:
        getattr(params, name)(float(value))
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    b, c = max(H * params.hw / 2, 3), max(H * params.sw / 2, 1)
    f, e = W * params.hl / 2, W * params.bw / 2
    right = [(R - f, -c), (R - f, -b), (R, 0), (R - f, b), (R - f, c)]
    if not both_sides:
        return poly(right + [(L + e, c), (L + e, B), (L, B), (L, T), (L + e, T), (L + e, -c)])
    return poly(right + [(e, c), (e, B), (-e, B), (-e, c), (L + f, c), (L + f, b), (L, 0), (L + f, -b),
                         (L + f, -c), (-e, -c), (-e, T), (e, T), (e, -c)])


def rect_balloon(W, H, P, width):
    """The rectangle callout with a square body and a straight tail to P (P beyond one side)."""
    width = clamp(width, 0, 0.5)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    u, v = P[0] / W, P[1] / H
    if L <= P[0] <= R and T <= P[1] <= B:
        return rect(W, H)
    along_x = (u + v < 0 and v < u) or (u + v > 0 and not v < u)
    S = W if along_x else H
    b = S / 2 * width
    mid = S / 2 - S / 4
    if along_x:
        y = B if P[1] >= 0 else T
        sign = 1 if P[0] >= 0 else -1
        base = [(sign * (mid - b / 2), y), (sign * (mid + b / 2), y)]
    else:
        x = R if P[0] >= 0 else L
        sign = 1 if P[1] >= 0 else -1
        base = [(x, sign * (mid - b / 2)), (x, sign * (mid + b / 2))]
    return rect(W, H).union(Polygon([base[0], P, base[1]]).buffer(0))


def ellipse_balloon(W, H, P, width):
    """The circle callout with a straight tail: from B1 to P to B2, then the long way round the
    ellipse back to B1."""
    width = clamp(width, 0, 0.5)
    rx, ry = W / 2, H / 2
    if (P[0] / rx) ** 2 + (P[1] / ry) ** 2 <= 1:
        return ellipse(W, H)
    if P[0] == 0:
        theta = 90 if P[1] > 0 else 270
    else:
        theta = math.degrees(math.atan((P[1] / P[0]) * (rx / ry))) + (180 if P[0] < 0 else 0)
    span = width * 180
    if span == 0:
        return ellipse(W, H)  # a tail of no width encloses nothing
    a1 = theta - span / 2
    arc = [(rx * math.cos(math.radians(a)), ry * math.sin(math.radians(a)))
           for a in np.linspace(a1 + span, a1 + 360, 2048)]
    return Polygon([P] + arc)


def callout_case(name, code, setters):
    return (name, code, setters, lambda W, H: arrow_callout(W, H, setters, code == 101))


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
    callout_case('arrow callout', 100, []),
    callout_case('arrow callout narrow head lowers the shaft', 100, [('HeadWidth', '0.3')]),
    callout_case('arrow callout long head lowers the box', 100, [('HeadLength', '1.7')]),
    callout_case('arrow callout shaft past the range raises the head', 100, [('ShaftWidth', '5')]),
    callout_case('arrow callout box negative, head 0', 100, [('BoxSize', '-1'), ('HeadWidth', '0')]),
    callout_case('left-right callout', 101, []),
    callout_case('left-right callout head 0.9 lowers the box', 101, [('HeadLength', '0.9')]),
    callout_case('left-right callout shaft 0, box past the range', 101, [('ShaftWidth', '0'), ('BoxSize', '2')]),
    callout_case('left-right callout head 1', 101, [('HeadWidth', '1'), ('HeadLength', '1')]),
    ('rectangle balloon without tail', 104, [], lambda W, H: rect(W, H)),
    ('rectangle balloon tail below', 104, [('StraightTail', '1'), ('TailPoint', '-60,120')],
     lambda W, H: rect_balloon(W, H, (-60, 120), 0.2)),
    ('rectangle balloon tail right, width past 0.5', 104,
     [('StraightTail', '1'), ('TailPoint', '200,-10'), ('TailWidth', '0.9')],
     lambda W, H: rect_balloon(W, H, (200, -10), 0.9)),
    ('rectangle balloon tail above, width 0', 104, [('StraightTail', '1'), ('TailPoint', '30,-150'),
                                                    ('TailWidth', '0')],
     lambda W, H: rect_balloon(W, H, (30, -150), 0)),
    ('ellipse balloon tail inside', 105, [('StraightTail', '1'), ('TailPoint', '20,10')],
     lambda W, H: ellipse(W, H)),
    ('ellipse balloon tail below left', 105, [('StraightTail', '1'), ('TailPoint', '-90,110')],
     lambda W, H: ellipse_balloon(W, H, (-90, 110), 0.2)),
    ('ellipse balloon wide tail right', 105, [('StraightTail', '1'), ('TailPoint', '180,-30'), ('TailWidth', '0.5')],
     lambda W, H: ellipse_balloon(W, H, (180, -30), 0.5)),
    ('ellipse balloon tail width negative', 105, [('StraightTail', '1'), ('TailPoint', '0,-120'),
                                                  ('TailWidth', '-3')],
     lambda W, H: ellipse_balloon(W, H, (0, -120), -3)),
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


def traced_fills(pdf, tag='fill_path'):
    """The filled (or stroked) paths of the page, each as a list of figures (point lists, curves
    flattened)."""
    xml = subprocess.run(['mutool', 'trace', pdf], capture_output=True, text=True, check=True).stdout
    fills = []
    for el in ET.fromstring(xml).iter():
        if el.tag != tag:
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


def open_lines():
    """Arcs, curves and lines have no inside: the bounds of their stroked path against shapely's
    line of the same parameters."""
    X, Y = 150.0, 250.0
    cases = []
    for start, sweep, angle in ((270, 90, 0), (45, 200, 37), (30, 400, 0), (100, 0, 0), (-90, -20, 15)):
        a0 = start % 360
        a1 = a0 + clamp(sweep, 15, 345)

        def arc(W, H, a0=a0, a1=a1):
            t = np.radians(np.linspace(a0, a1, 4096))
            return LineString(list(zip(np.cos(t) * W / 2, np.sin(t) * H / 2)))
        cases.append(('arc from %g over %g at %d degrees' % (start, sweep, angle), 2,
                      [('StartAngle', str(start)), ('SweepAngle', str(sweep))], angle, arc, True))

    def curve(W, H):
        return LineString(bezier((0, 0), (20, -40), (120, 90), (W, H), 4096))
    cases.append(('curve', 3, [('ControlPoint', '20,-40'), ('ControlPoint2', '120,90')], 0, curve, False))
    # A line's size is the vector to its end and sets its angle, so the line takes no angle here.
    cases.append(('line', 1, [], None, lambda W, H: LineString([(0, 0), (W, H)]), False))
    for name, code, setters, angle, model, centred in cases:
        W, H = (220.0, 130.0) if centred else (180.0, -90.0)
        extra = ['--box', '%g,%g,%g,%g' % (X, Y, W, H)] + ([] if angle is None else ['--angle', str(angle)])
        pdf = make(name, code, setters, extra)
        if not pdf:
            continue
        points = [p for path in traced_fills(pdf, 'stroke_path') for f in path for p in f]
        if len(points) < 2:
            fail(name, 'no stroked path read back')
            continue
        ours = LineString(points)
        want = to_page(model(W, H), X, Y, W, H, angle) if centred else affinity.translate(model(W, H), X, Y)
        a, b = ours.bounds, want.bounds
        span = max(b[2] - b[0], b[3] - b[1])
        if max(abs(x - y) for x, y in zip(a, b)) > 0.005 * span:
            fail(name, 'bounds %s, shapely %s' % (tuple(round(v, 2) for v in a), tuple(round(v, 2) for v in b)))
    return len(cases)


# Figures with arcs, holes and several faces. Arcs follow the path's elliptical arc segments:
# radii, the small or large arc and the sweep flag (1 towards increasing angles, +x to +y).

def svg_arc(p0, p1, rx, ry, large, sweep, n=512):
    """The points after p0 along the elliptical arc to p1 (no rotation), as a path draws it."""
    (x0, y0), (x1, y1) = p0, p1
    if rx <= 0 or ry <= 0 or (x0, y0) == (x1, y1):
        return [p1]
    hx, hy = (x0 - x1) / 2, (y0 - y1) / 2
    lam = (hx / rx) ** 2 + (hy / ry) ** 2
    if lam > 1:
        rx, ry = rx * math.sqrt(lam), ry * math.sqrt(lam)
    num = rx * rx * ry * ry - rx * rx * hy * hy - ry * ry * hx * hx
    den = rx * rx * hy * hy + ry * ry * hx * hx
    coef = math.sqrt(max(0.0, num / den)) * (-1 if large == sweep else 1)
    cxp, cyp = coef * rx * hy / ry, -coef * ry * hx / rx
    cx, cy = cxp + (x0 + x1) / 2, cyp + (y0 + y1) / 2
    t0 = math.atan2((hy - cyp) / ry, (hx - cxp) / rx)
    t1 = math.atan2((-hy - cyp) / ry, (-hx - cxp) / rx)
    dt = t1 - t0
    if sweep and dt < 0:
        dt += 2 * math.pi
    if not sweep and dt > 0:
        dt -= 2 * math.pi
    return [(cx + rx * math.cos(t0 + dt * i / n), cy + ry * math.sin(t0 + dt * i / n)) for i in range(1, n + 1)]


def ellipse_at(cx, cy, rx, ry):
    return affinity.translate(affinity.scale(Point(0, 0).buffer(1, resolution=512), rx, ry), cx, cy)


def round_rect(x0, y0, x1, y1, r):
    """A rectangle with convex quarter-circle corners of radius r."""
    pts = []
    for cx, cy, a in ((x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180), (x1 - r, y0 + r, 270)):
        pts += [(cx + r * math.cos(math.radians(a + t)), cy + r * math.sin(math.radians(a + t)))
                for t in np.linspace(0, 90, 256)]
    return Polygon(pts)


def hollow_rect(W, H, hole, rounded=False, r=0.0):
    hole = clamp(hole, 0, 1)
    r = clamp(r, 0, min(W, H) / 2) if rounded else 0
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    t0 = max(0.99 - H / W, 0) if W > H else 0
    k = 1 if near(hole, 1) else (1 - hole) * W / 2
    outer = round_rect(L, T, R, B, r) if rounded and r > 1 else rect(W, H)
    if not hole > t0:
        return [outer]
    if rounded and r > 1 and not r + 1 < k:
        inner = round_rect(L + k, T + k, R - k, B - k, r - k)
    else:
        inner = sbox(L + k, T + k, R - k, B - k)
    return [outer.difference(inner)]


def hollow_circle(W, H, hole):
    hole = clamp(hole, 0, 1)
    t0 = max(0.99 - H / W, 0) if W > H else 0
    k = 1 if near(hole, 1) else (1 - hole) * W / 2
    if not hole > t0:
        return [ellipse(W, H)]
    return [ellipse(W, H).difference(ellipse_at(0, 0, W / 2 - k, H / 2 - k))]


def cube(W, H, depth):
    U = 2 * W / H - 1 if W < H else 1
    depth = clamp(depth, -1, U)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    a = (0.5 + depth / 2) * H
    top = poly([(L + a, T), (R, T), (R - a, T + a), (L, T + a)])
    side = poly([(R - a, T + a), (R, T), (R, B - a), (R - a, B)])
    front = sbox(L, T + a, R - a, B)
    if abs(depth + 1) < 0.01:
        return [rect(W, H)]
    if abs(depth - 1) < 0.01:
        return [top]
    if abs(depth - U) < 0.01:
        return [side]
    return [side, front, top]  # the order the faces are painted in


def cylinder(W, H, depth):
    depth = clamp(depth, -1, 1)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    if depth == -1:
        return [rect(W, H)]
    if depth == 1:
        return [ellipse(W, H)]
    ry = (0.5 + depth / 2) * H / 2
    top_half = ellipse_at(0, T + ry, W / 2, ry).intersection(sbox(L, T, R, T + ry))
    bottom_half = ellipse_at(0, B - ry, W / 2, ry).intersection(sbox(L, B - ry, R, B))
    body = top_half.union(sbox(L, T + ry, R, B - ry)).union(bottom_half)
    return [body, ellipse_at(0, T + ry, W / 2, ry)]


def moon(W, H, p):
    p = clamp(p, 0.05, 1)
    R = W / 2
    half = sbox(-W / 2 - 1, -H, R, H)
    outer = ellipse_at(R, 0, W, H / 2).intersection(half)
    ri = (1 - p) * W
    return [outer.difference(ellipse_at(R, 0, ri, H / 2)) if ri >= 3 else outer]


def bevel(W, H, p):
    k = H / W if W > H else 1
    p = clamp(p, 0, k)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    d = p * W / 2
    TL, TR, BL, BR = (L, T), (R, T), (L, B), (R, B)
    if near(p, 0):
        return [rect(W, H)]
    if near(p, k) and k < 1:
        a, b = (L + d, 0), (R - d, 0)
        return [poly([TL, a, BL]).union(poly([TL, a, b, TR])), poly([TR, b, BR]).union(poly([BL, a, b, BR]))]
    i = [(L + d, T + d), (R - d, T + d), (L + d, B - d), (R - d, B - d)]
    return [sbox(L + d, T + d, R - d, B - d),
            poly([TL, i[0], i[2], BL]).union(poly([TL, i[0], i[1], TR])),
            poly([TR, i[1], i[3], BR]).union(poly([BL, i[2], i[3], BR]))]


def folded_corner(W, H, f):
    f = clamp(f, 0, 1)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    if abs(f) < 0.001:
        return [rect(W, H)]
    k = f * min(W, H) / 2
    p1, p2 = (R - k, B), (R, B - k)
    m = ((p1[0] + p2[0]) / 2, (p1[1] + p2[1]) / 2)
    t = k / 2 * math.tan(math.radians(31))
    return [poly([p1, (L, B), (L, T), (R, T), p2]), poly([p1, (m[0] - t, m[1] - t), p2])]


def wave(W, H, count, height):
    n = 3 if count < 0 else clamp(int(count), 1, 3)  # read as unsigned: a negative count is large
    height = clamp(height, 0, 1)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    if abs(height) < 0.001:
        return [rect(W, H)]
    d = height * H
    e, c = d / 2, W / (4 * n)
    pts = [(L, T + e)]
    for step, y in ((2 * c, T + e), (-2 * c, B - e)):
        if step < 0:
            pts.append((R, B - e))
        for i in range(2 * n):
            pts += svg_arc(pts[-1], (pts[-1][0] + step, y), 1.5 * c, 2 * d, 0, 1 if i % 2 == 0 else 0)
    return [Polygon(pts)]


class ArrowParams:
    """Head width, head length and shaft width of the left-right-up arrow (lru) or the quad arrow,
    with the corrections each setter makes to the others; the values after the box is sized."""

    def __init__(self, quad, W, H):
        self.quad = quad
        self.M = (max(0.1, H / W) if quad else H / W) if W > H else 1
        self.hw, self.hl, self.sw = (0.4, 0.4, 0.2) if quad else (0.9, 0.5, 0.5)
        if quad:
            if self.hw > self.M - 0.05:
                self.HeadWidth(self.M - 0.05)
            if self.hl > self.M - self.hw:
                self.HeadLength(self.M - self.hw)
        else:
            if self.hw > self.M:
                self.HeadWidth(self.M)
            if self.hl > self.M:
                self.HeadLength(self.M)

    def HeadWidth(self, v):
        M = self.M
        v = clamp(v, 0.05, M - 0.05 if self.quad else M)
        if abs(v - self.hw) < 0.001:
            return
        if self.quad:
            self.hw = v
            if self.hl > M - self.hw:
                self.HeadLength(M - self.hw)
            if self.sw > self.hw - 0.05:
                self.ShaftWidth(self.hw - 0.05)
            return
        if self.sw > v - 0.05:
            self.ShaftWidth(v - 0.05)
        self.hw = v

    def HeadLength(self, v):
        M = self.M
        v = clamp(v, 0.05, M - 0.05)
        if abs(v - self.hl) < 0.001:
            return
        if self.quad:
            self.hl = v
            if self.hw > M - self.hl:
                self.HeadWidth(M - self.hl)
            return
        if self.sw > (0.99 - v) * 2:
            self.ShaftWidth((0.99 - v) * 2)
        self.hl = v

    def ShaftWidth(self, v):
        M = self.M
        v = max(v, 0)
        v = min(v, M - 0.05) if self.quad else min(v, (0.99 - self.hl) * 2, M - 0.05)
        if abs(v - self.sw) < 0.001:
            return
        if self.quad:
            self.sw = v
            if self.hw < self.sw + 0.05:
                self.HeadWidth(self.sw + 0.05)
            return
        if self.hw < v + 0.05:
            self.HeadWidth(v + 0.05)
        self.sw = v


def lru_arrow(W, H, setters):
    prm = ArrowParams(False, W, H)
    for name, value in setters:
        getattr(prm, name)(float(value))
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    b, c, s = max(3, prm.hw * W / 2), max(1, prm.hl * W / 2), max(1, prm.sw * W / 2)
    n = (b - s) / 2
    return [poly([(n - b / 2, B - b + n), (n - b / 2, T + c), (-b / 2, T + c), (0, T), (b / 2, T + c),
                  (b / 2 - n, T + c), (b / 2 - n, B - b + n), (R - c, B - b + n), (R - c, B - b), (R, B - b / 2),
                  (R - c, B), (R - c, B - n), (L + c, B - n), (L + c, B), (L, B - b / 2), (L + c, B - b),
                  (L + c, B - b + n)])]


def quad_arrow(W, H, setters):
    prm = ArrowParams(True, W, H)
    for name, value in setters:
        getattr(prm, name)(float(value))
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    b, c, s = max(3, prm.hw * W / 2), max(1, prm.hl * W / 2), max(1, prm.sw * W / 2)
    return [poly([(-s, -s), (-s, T + c), (-b, T + c), (0, T), (b, T + c), (s, T + c), (s, -s), (R - c, -s),
                  (R - c, -b), (R, 0), (R - c, b), (R - c, s), (s, s), (s, B - c), (b, B - c), (0, B),
                  (-b, B - c), (-s, B - c), (-s, s), (L + c, s), (L + c, b), (L, 0), (L + c, -b), (L + c, -s)])]


def notched_arrow(W, H, s, p):
    s, p = clamp(s, 0, 2), clamp(p, 0, 1)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    c = max(1, s * W / 2)
    if abs(s - 2) < 0.01:
        pts = [(L, T), (R, 0), (L, B)]
        if not abs(p) < 0.01:
            u = p * H / 2
            if H / 2 - u < 1:
                u = H / 2 - 1
            pts += [(L, u), (L + p * W, 0), (L, -u)]
        return [poly(pts)]
    pts = [(R - c, T), (R, 0), (R - c, B)]
    if abs(p) < 0.01:
        return [poly(pts + [(L, B), (L + c, 0), (L, T)])]
    g = max(1, p * H / 2)
    return [poly(pts + [(R - c, g), (L, g), (L + p * W, 0), (L, -g), (R - c, -g)])]


def striped_arrow(W, H, s, p):
    s, p = clamp(s, 0, 1.5), clamp(p, 0.1, 1)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    c, e = max(1, s * W / 2), 0.2 * min(W, H)
    if abs(p - 1) < 0.01:
        body = poly([(R - c, T), (R, 0), (R - c, B), (L + e, B), (L + e, T)])
    else:
        g = max(1, p * H / 2)
        body = poly([(R - c, -g), (R - c, T), (R, 0), (R - c, B), (R - c, g), (L + e, g), (L + e, -g)])
    u, k = min(W, H) * 0.2 / 5, p * H / 2
    return [body.union(sbox(L, -k, L + u, k)).union(sbox(L + 2 * u, -k, L + 4 * u, k))]


def lru_case(name, setters):
    return (name, 93, setters, lambda W, H: lru_arrow(W, H, setters))


def quad_case(name, setters):
    return (name, 94, setters, lambda W, H: quad_arrow(W, H, setters))


# (name, code, public setters, the filled outline of each painted child in painting order)
FACED = [
    ('hollow rectangle', 64, [], lambda W, H: hollow_rect(W, H, 0.5)),
    ('hollow rectangle hole 0', 64, [('Thickness', '0')], lambda W, H: hollow_rect(W, H, 0)),
    ('hollow rectangle hole below the threshold', 64, [('Thickness', '0.3')], lambda W, H: hollow_rect(W, H, 0.3)),
    ('hollow rectangle hole 1', 64, [('Thickness', '1')], lambda W, H: hollow_rect(W, H, 1)),
    ('hollow rectangle hole past 1', 64, [('Thickness', '4')], lambda W, H: hollow_rect(W, H, 4)),
    ('hollow rectangle radius while square ignored', 64, [('CornerRadius', '20')], lambda W, H: hollow_rect(W, H, 0.5)),
    ('hollow rectangle rounded 20', 64, [('RoundedCorners', '1'), ('CornerRadius', '20')],
     lambda W, H: hollow_rect(W, H, 0.5, True, 20)),
    ('hollow rectangle rounded 60, rounded hole', 64, [('RoundedCorners', '1'), ('CornerRadius', '60')],
     lambda W, H: hollow_rect(W, H, 0.5, True, 60)),
    ('hollow rectangle rounded past the limit', 64, [('RoundedCorners', '1'), ('CornerRadius', '1e3')],
     lambda W, H: hollow_rect(W, H, 0.5, True, 1e3)),
    ('hollow rectangle rounded negative', 64, [('RoundedCorners', '1'), ('CornerRadius', '-5')],
     lambda W, H: hollow_rect(W, H, 0.5, True, 0)),
    ('hollow circle', 65, [], lambda W, H: hollow_circle(W, H, 0.5)),
    ('hollow circle hole 0.9', 65, [('Thickness', '0.9')], lambda W, H: hollow_circle(W, H, 0.9)),
    ('hollow circle hole 1', 65, [('Thickness', '1')], lambda W, H: hollow_circle(W, H, 1)),
    ('hollow circle hole negative', 65, [('Thickness', '-2')], lambda W, H: hollow_circle(W, H, -2)),
    ('cube', 69, [], lambda W, H: cube(W, H, -0.25)),
    ('cube depth 0.5', 69, [('Depth', '0.5')], lambda W, H: cube(W, H, 0.5)),
    ('cube depth 1', 69, [('Depth', '1')], lambda W, H: cube(W, H, 1)),
    ('cube depth -1', 69, [('Depth', '-1')], lambda W, H: cube(W, H, -1)),
    ('cube depth past 1', 69, [('Depth', '3')], lambda W, H: cube(W, H, 3)),
    ('cylinder', 70, [], lambda W, H: cylinder(W, H, -0.25)),
    ('cylinder depth 0.6', 70, [('Depth', '0.6')], lambda W, H: cylinder(W, H, 0.6)),
    ('cylinder depth 1', 70, [('Depth', '1')], lambda W, H: cylinder(W, H, 1)),
    ('cylinder depth past -1', 70, [('Depth', '-8')], lambda W, H: cylinder(W, H, -8)),
    ('cylinder depth -0.999, a thin cap', 70, [('Depth', '-0.999')], lambda W, H: cylinder(W, H, -0.999)),
    ('moon', 71, [], lambda W, H: moon(W, H, 0.25)),
    ('moon thickness 0.6', 71, [('Thickness', '0.6')], lambda W, H: moon(W, H, 0.6)),
    ('moon thickness 1', 71, [('Thickness', '1')], lambda W, H: moon(W, H, 1)),
    ('moon thickness 0 (raised to its floor)', 71, [('Thickness', '0')], lambda W, H: moon(W, H, 0)),
    ('bevel', 72, [], lambda W, H: bevel(W, H, 0.25)),
    ('bevel inset 0', 72, [('Inset', '0')], lambda W, H: bevel(W, H, 0)),
    ('bevel inset 0.5', 72, [('Inset', '0.5')], lambda W, H: bevel(W, H, 0.5)),
    ('bevel inset past its limit, a ridge', 72, [('Inset', '1')], lambda W, H: bevel(W, H, 1)),
    ('bevel inset negative', 72, [('Inset', '-1')], lambda W, H: bevel(W, H, -1)),
    ('folded corner', 108, [], lambda W, H: folded_corner(W, H, 0.25)),
    ('folded corner 0', 108, [('Inset', '0')], lambda W, H: folded_corner(W, H, 0)),
    ('folded corner 1', 108, [('Inset', '1')], lambda W, H: folded_corner(W, H, 1)),
    ('folded corner past 1', 108, [('Inset', '3')], lambda W, H: folded_corner(W, H, 3)),
    ('folded corner negative', 108, [('Inset', '-1')], lambda W, H: folded_corner(W, H, -1)),
    ('wave', 109, [], lambda W, H: wave(W, H, 2, 0.25)),
    ('wave one, tall', 109, [('WaveCount', '1'), ('Amplitude', '0.6')], lambda W, H: wave(W, H, 1, 0.6)),
    ('wave count past 3', 109, [('WaveCount', '5')], lambda W, H: wave(W, H, 5, 0.25)),
    ('wave count 0', 109, [('WaveCount', '0')], lambda W, H: wave(W, H, 0, 0.25)),
    ('wave count negative', 109, [('WaveCount', '-1')], lambda W, H: wave(W, H, -1, 0.25)),
    ('wave flat', 109, [('Amplitude', '0')], lambda W, H: wave(W, H, 2, 0)),
    ('wave amplitude negative', 109, [('Amplitude', '-1')], lambda W, H: wave(W, H, 2, -1)),
    lru_case('left-right-up arrow', []),
    lru_case('left-right-up arrow long heads lower the shaft', [('HeadLength', '0.7')]),
    lru_case('left-right-up arrow head width past the limit', [('HeadWidth', '3')]),
    lru_case('left-right-up arrow head width 0 lowers the shaft', [('HeadWidth', '0')]),
    lru_case('left-right-up arrow shaft past the range', [('ShaftWidth', '2')]),
    lru_case('left-right-up arrow shaft negative', [('ShaftWidth', '-1')]),
    quad_case('quad arrow', []),
    quad_case('quad arrow wide shaft raises the head', [('ShaftWidth', '0.4')]),
    quad_case('quad arrow head width past the limit', [('HeadWidth', '2')]),
    quad_case('quad arrow head length 0', [('HeadLength', '0')]),
    quad_case('quad arrow shaft negative', [('ShaftWidth', '-1')]),
    ('notched arrow', 97, [], lambda W, H: notched_arrow(W, H, 0.5, 0.3)),
    ('notched arrow shaft 0', 97, [('ShaftWidth', '0')], lambda W, H: notched_arrow(W, H, 0.5, 0)),
    ('notched arrow head 2, shaft 0', 97, [('HeadLength', '2'), ('ShaftWidth', '0')],
     lambda W, H: notched_arrow(W, H, 2, 0)),
    ('notched arrow head past 2, shaft 0.5', 97, [('HeadLength', '6'), ('ShaftWidth', '0.5')],
     lambda W, H: notched_arrow(W, H, 6, 0.5)),
    ('notched arrow head 2, shaft 1', 97, [('HeadLength', '2'), ('ShaftWidth', '1')],
     lambda W, H: notched_arrow(W, H, 2, 1)),
    ('notched arrow shaft negative, head 0', 97, [('ShaftWidth', '-1'), ('HeadLength', '0')],
     lambda W, H: notched_arrow(W, H, 0, -1)),
    ('striped arrow', 96, [], lambda W, H: striped_arrow(W, H, 0.5, 0.3)),
    ('striped arrow shaft 0 (raised to its floor)', 96, [('ShaftWidth', '0')],
     lambda W, H: striped_arrow(W, H, 0.5, 0)),
    ('striped arrow shaft 1', 96, [('ShaftWidth', '1')], lambda W, H: striped_arrow(W, H, 0.5, 1)),
    ('striped arrow head past 1.5', 96, [('HeadLength', '4')], lambda W, H: striped_arrow(W, H, 4, 0.3)),
    ('striped arrow head 0', 96, [('HeadLength', '0')], lambda W, H: striped_arrow(W, H, 0, 0.3)),
]


def figure(start, *steps):
    """A closed figure from `start` through lines (a point) and arcs ((point, rx, ry, sweep),
    the small arc)."""
    pts = [start]
    for step in steps:
        if len(step) == 2:
            pts.append(step)
        else:
            p, rx, ry, sweep = step
            pts += svg_arc(pts[-1], p, rx, ry, 0, sweep)
    return pts


def scroll(W, H, ratio, flip=False):
    ratio = clamp(ratio, 0, 0.5)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    if abs(ratio) < 0.001:
        return [rect(W, H)]
    s = min(W, H) * ratio / 4
    h = s / 2
    f = -1 if flip else 1
    X = lambda x: f * x  # mirrored about the vertical axis, which turns every sweep round
    on, off = (0, 1) if flip else (1, 0)
    A, K, C, D = (L + 3 * s, T + s), (R - s, T + s), (L + s, B - s), (R - 3 * s, B - s)

    def P(x, y):
        return (X(x), y)
    lower_roll = figure(P(C[0] + s, C[1]), (P(C[0], C[1] + s), s, s, on), (P(C[0] - s, C[1]), s, s, on),
                        (P(C[0], C[1] - s), s, s, on), (P(*C), h, h, on))
    lower_inside = figure(P(C[0], C[1] - s), (P(*C), h, h, on), P(C[0] + s, C[1]), P(C[0] + s, C[1] - s))
    upper_end = figure(P(A[0] + s, A[1]), (P(A[0], A[1] + s), s, s, on), (P(*A), h, h, on))
    upper_roll = figure(P(A[0], A[1] + s), (P(A[0] + s, A[1]), s, s, off), (P(A[0], A[1] - s), s, s, off),
                        P(K[0], K[1] - s), (P(K[0] + s, K[1]), s, s, on), (P(K[0], K[1] + s), s, s, on))
    sheet = figure(P(*A), (P(A[0], A[1] + s), h, h, off), P(K[0] - s, K[1] + s), P(D[0] + s, D[1]),
                   (P(D[0], D[1] + s), s, s, on), P(C[0], C[1] + s), (P(C[0] + s, C[1]), s, s, off),
                   P(A[0] - s, A[1]), (P(A[0], A[1] - s), s, s, on), (P(A[0] + s, A[1]), s, s, on))
    return [even_odd([lower_inside, upper_roll, sheet]), even_odd([lower_roll, upper_end])]


class QuadCalloutParams:
    """The quad arrow callout's four parameters after the box is sized, with the corrections each
    setter makes after storing its own value."""

    def __init__(self, W, H):
        self.k = 1 if W <= H else max(H / W, 0.1 + 0.05)
        self.hw, self.hl, self.sw, self.bw = 0.4, 0.4, 0.2, 0.4
        k = self.k
        if self.hw > k - 0.05:
            self.HeadWidth(k - 0.05)
        if self.bw > k - 0.05 - 0.05:
            self.BoxSize(k - 0.05 - 0.05)
        if self.hl > k - max(self.hw, 0.1):
            self.HeadLength(k - max(self.hw, 0.1))

    def HeadWidth(self, v):
        k = self.k
        v = clamp(v, 0.1, k - 0.05)
        if abs(v - self.hw) < 0.001:
            return
        self.hw = v
        if self.sw > v - 0.05:
            self.ShaftWidth(v - 0.05)
        if self.hl > k - v:
            self.HeadLength(k - v)

    def HeadLength(self, v):
        k = self.k
        v = clamp(v, 0.05, k - 0.05 - 0.05)
        if abs(v - self.hl) < 0.001:
            return
        self.hl = v
        if self.hw > k - v:
            self.HeadWidth(k - v)
        if self.bw > k - 0.05 - v:
            self.BoxSize(k - 0.05 - v)

    def ShaftWidth(self, v):
        k = self.k
        v = min(max(v, 0), k - 0.05 - 0.05 - 0.05)
        if abs(v - self.sw) < 0.001:
            return
        self.sw = v
        if self.hw < v + 0.05:
            self.HeadWidth(v + 0.05)
        if self.bw < v + 0.05:
            self.BoxSize(v + 0.05)

    def BoxSize(self, v):
        k = self.k
        v = clamp(v, 0.05, k - 0.05 - 0.05)
        if abs(v - self.bw) < 0.001:
            return
        self.bw = v
        if self.sw > v - 0.05:
            self.ShaftWidth(v - 0.05)
        if self.hl > k - 0.05 - v:
            self.HeadLength(k - 0.05 - v)


def quad_callout(W, H, setters):
    prm = QuadCalloutParams(W, H)
    for name, value in setters:
        getattr(prm, name)(float(value))
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    S, p, g, m = W * prm.hw / 2, W * prm.sw / 2, W * prm.hl / 2, W * prm.bw / 2
    return [poly([(-p, T + g), (-S, T + g), (0, T), (S, T + g), (p, T + g), (p, -m), (m, -m),
                  (m, -p), (R - g, -p), (R - g, -S), (R, 0), (R - g, S), (R - g, p), (m, p), (m, m),
                  (p, m), (p, B - g), (S, B - g), (0, B), (-S, B - g), (-p, B - g), (-p, m), (-m, m),
                  (-m, p), (L + g, p), (L + g, S), (L, 0), (L + g, -S), (L + g, -p), (-m, -p), (-m, -m),
                  (-p, -m)])]


def quad_callout_case(name, setters):
    return (name, 102, setters, lambda W, H: quad_callout(W, H, setters))


FACED += [
    ('scroll', 110, [], lambda W, H: scroll(W, H, 0.25)),
    ('scroll flipped', 110, [('Variant', '1')], lambda W, H: scroll(W, H, 0.25, True)),
    ('scroll rolls 0.5', 110, [('RollSize', '0.5')], lambda W, H: scroll(W, H, 0.5)),
    ('scroll rolls past 0.5, flipped', 110, [('RollSize', '3'), ('Variant', '1')],
     lambda W, H: scroll(W, H, 3, True)),
    ('scroll rolls 0', 110, [('RollSize', '0')], lambda W, H: scroll(W, H, 0)),
    ('scroll rolls negative', 110, [('RollSize', '-1')], lambda W, H: scroll(W, H, -1)),
    quad_callout_case('quad arrow callout', []),
    quad_callout_case('quad arrow callout head width past the limit', [('HeadWidth', '2')]),
    quad_callout_case('quad arrow callout wide shaft raises head and box', [('ShaftWidth', '0.3')]),
    quad_callout_case('quad arrow callout box negative lowers the shaft', [('BoxSize', '-1')]),
    quad_callout_case('quad arrow callout head length 0', [('HeadLength', '0')]),
    quad_callout_case('quad arrow callout head length past the limit', [('HeadLength', '1')]),
]


def ellipse_arc(a0, a1, rx, ry, n=2048):
    """Points of the ellipse about the origin from angle a0 to a1 (degrees, towards +y)."""
    return [(math.cos(math.radians(a)) * rx, math.sin(math.radians(a)) * ry) for a in np.linspace(a0, a1, n)]


def partial_circle(W, H, start, sweep, chord=False):
    start, sweep = start % 360, clamp(sweep, 15, 345)
    pts = ellipse_arc(start, start + sweep, W / 2, H / 2)
    return [poly(pts if chord else pts + [(0, 0)])]


def tear_drop(W, H, straight, q):
    q = clamp(q, 0, 2)
    R, T = W / 2, -H / 2
    tip = (q * W / 2, -q * H / 2)
    pts = ellipse_arc(0, 270, W / 2, H / 2)
    if abs(q) < 0.01:
        pts.append((0, 0))
    elif abs(q - 1) < 0.01:
        pts.append((R, T))
    elif straight:
        pts.append(tip)
    elif q < 1:
        pts += svg_arc(pts[-1], tip, W * q, H, 0, 1)
        pts += svg_arc(pts[-1], (R, 0), W, H * q, 0, 1)
    else:
        r = math.hypot(W, H) * q
        pts += svg_arc(pts[-1], tip, r, r, 0, 0)
        pts += svg_arc(pts[-1], (R, 0), r, r, 0, 0)
    return [Polygon(pts).buffer(0)]


def block_arc(W, H, start, sweep, hole):
    start, sweep, hole = start % 360, clamp(sweep, 15, 345), clamp(hole, 0, 1)
    m = 1 - H / W if W > H else 0
    if hole <= m:
        return partial_circle(W, H, start, sweep)
    k = 1 if near(hole, 1) else (1 - hole) * W / 2
    outer = ellipse_arc(start, start + sweep, W / 2, H / 2)
    inner = ellipse_arc(start + sweep, start, W / 2 - k, H / 2 - k)
    return [poly(outer + inner)]


FACED += [
    ('partial circle', 62, [], lambda W, H: partial_circle(W, H, 0, 270)),
    ('partial circle start negative, sweep past the range', 62, [('StartAngle', '-30'), ('SweepAngle', '400')],
     lambda W, H: partial_circle(W, H, -30, 400)),
    ('partial circle sweep 0', 62, [('StartAngle', '100'), ('SweepAngle', '0')],
     lambda W, H: partial_circle(W, H, 100, 0)),
    ('partial circle chord', 62, [('Chord', '1'), ('StartAngle', '45'), ('SweepAngle', '200')],
     lambda W, H: partial_circle(W, H, 45, 200, True)),
    ('tear drop', 63, [], lambda W, H: tear_drop(W, H, True, 1)),
    ('tear drop curved tip 0.5', 63, [('Variant', '0'), ('TipRatio', '0.5')], lambda W, H: tear_drop(W, H, False, 0.5)),
    ('tear drop curved tip 1.6', 63, [('Variant', '0'), ('TipRatio', '1.6')], lambda W, H: tear_drop(W, H, False, 1.6)),
    ('tear drop straight tip past 2', 63, [('TipRatio', '5')], lambda W, H: tear_drop(W, H, True, 5)),
    ('tear drop tip 0', 63, [('TipRatio', '0')], lambda W, H: tear_drop(W, H, True, 0)),
    ('tear drop curved tip negative', 63, [('Variant', '0'), ('TipRatio', '-1')],
     lambda W, H: tear_drop(W, H, False, -1)),
    ('block arc', 66, [], lambda W, H: block_arc(W, H, 270, 90, 0.5)),
    ('block arc hole below its floor, a slice', 66, [('Thickness', '0.3')], lambda W, H: block_arc(W, H, 270, 90, 0.3)),
    ('block arc hole 1', 66, [('Thickness', '1'), ('StartAngle', '45'), ('SweepAngle', '300')],
     lambda W, H: block_arc(W, H, 45, 300, 1)),
    ('block arc hole 0.8, sweep past the range', 66, [('Thickness', '0.8'), ('SweepAngle', '500')],
     lambda W, H: block_arc(W, H, 270, 500, 0.8)),
    ('block arc hole negative', 66, [('Thickness', '-1')], lambda W, H: block_arc(W, H, 270, 90, -1)),
]


class BentArrowParams:
    """The bent arrow's parameters after the box is sized, with the setters' corrections."""

    def __init__(self, W, H):
        self.W, self.H = W, H
        self.M = max(0.05, H / W) if W > H else 1
        self.flip = self.double = self.rounded = False
        self.hw, self.hl, self.sw, self.r = 0.9, 0.5, 0.4, 0.0
        if self.hw > self.M:
            self.HeadWidth(self.M)
        if self.hl > self.M:
            self.HeadLength(self.M)

    def Variant(self, v):
        self.flip = v != 0

    def Variant2(self, v):
        self.double = v != 0

    def RoundedCorners(self, v):
        if not v and self.rounded and self.r > 0:
            self.CornerRadius(0)
        self.rounded = v != 0

    def CornerRadius(self, v):
        if not self.rounded:
            return
        v = min(max(v, 0), min(self.W, self.H) / 2 - (self.hw - self.sw) * self.W / 4)
        self.r = v

    def HeadWidth(self, v):
        v = clamp(v, 0.05, self.M)
        if abs(v - self.hw) < 0.001:
            return
        if self.sw > v - 0.05:
            self.ShaftWidth(v - 0.05)
        self.hw = v
        self.CornerRadius(self.r)

    def HeadLength(self, v):
        v = clamp(v, 0.05, self.M)
        if abs(v - self.hl) >= 0.001:
            self.hl = v

    def ShaftWidth(self, v):
        v = min(max(v, 0), self.M - 0.05)
        if abs(v - self.sw) < 0.001:
            return
        self.sw = v
        if self.hw < v + 0.05:
            self.HeadWidth(v + 0.05)
        self.CornerRadius(self.r)


def bent_arrow(W, H, setters):
    prm = BentArrowParams(W, H)
    for name, value in setters:
        getattr(prm, name)(float(value))
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    b, c, s = max(3, prm.hw * W / 2), max(1, prm.hl * W / 2), max(1, prm.sw * W / 2)
    e = (b - s) / 2
    pts = [(R - b + e, T + c), (R - b, T + c), (R - b / 2, T), (R, T + c), (R - e, T + c)]
    if prm.double:
        pts += [(R - e, B - e), (L + c, B - e), (L + c, B), (L, B - b / 2), (L + c, B - b), (L + c, B - b + e),
                (R - b + e, B - b + e)]
    else:
        pts += [(R - e, B), (L, B), (L, B - s), (R - b + e, B - s)]
    r = prm.r if prm.rounded else 0
    if r > 1:
        p5, last = pts[5], pts[-1]
        out = figure(pts[0], *pts[1:5], (p5[0], p5[1] - r), ((p5[0] - r, p5[1]), r, r, 1))
        if r > s + 1:
            ri = r - s
            out = figure(out[0], *out[1:], *pts[6:-1], (last[0] - ri, last[1]), ((last[0], last[1] - ri), ri, ri, 0))
        else:
            out += pts[6:]
        pts = out
    if prm.flip:
        pts = [(-x, y) for x, y in pts]  # the mirror turns the arcs' sweeps round with it
    return [poly(pts)]


def bent_case(name, setters):
    return (name, 92, setters, lambda W, H: bent_arrow(W, H, setters))


FACED += [
    bent_case('bent arrow', []),
    bent_case('bent arrow flipped', [('Variant', '1')]),
    bent_case('bent arrow double-headed', [('Variant2', '1')]),
    bent_case('bent arrow rounded 20', [('RoundedCorners', '1'), ('CornerRadius', '20')]),
    bent_case('bent arrow rounded past the limit, inner corner', [('RoundedCorners', '1'), ('CornerRadius', '1e3')]),
    bent_case('bent arrow double, flipped, rounded 30', [('Variant2', '1'), ('Variant', '1'), ('RoundedCorners', '1'),
                                                         ('CornerRadius', '30')]),
    bent_case('bent arrow radius while square ignored', [('CornerRadius', '30')]),
    bent_case('bent arrow head width 0 lowers the shaft', [('HeadWidth', '0')]),
    bent_case('bent arrow shaft past the range', [('ShaftWidth', '3')]),
    bent_case('bent arrow head length negative', [('HeadLength', '-1')]),
]


def mirror_x(steps):
    """A figure's steps (start point, lines and arcs) with every x negated and every sweep turned."""
    out = []
    for st in steps:
        if len(st) == 2:
            out.append((-st[0], st[1]))
        else:
            (x, y), rx, ry, sweep = st
            out.append(((-x, y), rx, ry, 1 - sweep))
    return out


def ribbon(W, H, setters):
    flip = curved = False
    cw_ratio, fold = 0.5, 0.25
    for name, value in setters:
        v = float(value)
        if name == 'Variant':
            flip = v != 0
        elif name == 'Variant2':
            curved = v != 0
        elif name == 'Adjust':
            cw_ratio = clamp(v, 0.25, 0.75)
        else:
            fold = clamp(v, 0, 2 if curved else 1)
    L, T, B = -W / 2, -H / 2, H / 2
    cw, f, n = cw_ratio * W / 2, fold * H / 2, W / 8
    first, second = [], []
    if not curved:
        a, b = W / 32, f / 4
        if not abs(fold) < 0.001:
            left = [(-cw + n, T + f / 4), ((-cw + n - a, T + f / 2), a, b, 1), (-cw + a, T + f / 2),
                    ((-cw, T + 3 * f / 4), a, b, 0), ((-cw + a, T + f), a, b, 0), (-cw + n, T + f)]
            second += [left, mirror_x(left)]
        end = [(L, T), (L + n, T + (H - f) / 2), (L, B - f), (-cw, B - f), (-cw, T + 3 * f / 4),
               ((-cw + a, T + f / 2), a, b, 1), (-cw + n - a, T + f / 2), ((-cw + n, T + f / 4), a, b, 0),
               ((-cw + n - a, T), a, b, 0)]
        middle = [(-cw, T + 3 * f / 4), ((-cw + a, T + f), a, b, 0), (cw - a, T + f), ((cw, T + 3 * f / 4), a, b, 0),
                  (cw, B - f / 4), ((cw - a, B), a, b, 1), (-cw + a, B), ((-cw, B - f / 4), a, b, 1)]
        first += [end, mirror_x(end), middle]
    elif f <= H / 3:
        if not abs(fold) < 0.001:
            tri = [(-cw + n, T), (-cw, T + f), (-cw + n, T + f)]
            second += [tri, mirror_x(tri)]
        end = [(L, T), (L + n, T + (H - f) / 2), (L, T + H - f), (-cw, T + H - f), (-cw, T + f), (-cw + n, T)]
        # The middle panel is a rectangle, which the mirror about the horizontal axis keeps as such.
        top = T + f if not flip else -(T + H)
        middle = [(-cw, top), (cw, top), (cw, top + H - f), (-cw, top + H - f)]
        first += [end, mirror_x(end)]
        if flip:
            middle = [(x, -y) for x, y in middle]  # undone by the flip below
        first.append(middle)
    else:
        g = f - H / 3
        rx, ry = 0.642 * W, 4 * g
        D = 2 * H / 3 - g
        Yt = T - 2.5 * g
        Ym = Yt + D / 2

        def e(x):
            c = clamp(x / rx, -1, 1)
            return ry * math.sqrt(1 - c * c)
        middle = [(-cw, Ym + e(cw)), ((cw, Ym + e(cw)), rx, ry, 0), (cw, B - 4 * g + e(cw)),
                  ((-cw, B - 4 * g + e(cw)), rx, ry, 1)]
        end = [(L, T), ((-cw + n, Yt + e(-cw + n)), rx, ry, 0), (-cw, Ym + e(cw)), (-cw, Yt + D + e(cw)),
               ((L, T + D), rx, ry, 1), (L + n, Ym + e(3 * W / 8))]
        left = [(-cw + n, Yt + e(-cw + n)), (-cw, Ym + e(cw)), ((-cw + n, Ym + e(-cw + n)), rx, ry, 0)]
        first += [middle, end, mirror_x(end)]
        second += [left, mirror_x(left)]

    def build(steps):
        if flip:
            steps = [(st[0], -st[1]) if len(st) == 2 else ((st[0][0], -st[0][1]), st[1], st[2], 1 - st[3])
                     for st in steps]
        return figure(steps[0], *steps[1:])
    paths = [even_odd([build(s) for s in first])]
    if second:
        paths.append(even_odd([build(s) for s in second]))
    return paths


def ribbon_case(name, setters):
    return (name, 111, setters, lambda W, H: ribbon(W, H, setters))


FACED += [
    ribbon_case('ribbon', []),
    ribbon_case('ribbon flipped, widest, deepest', [('Variant', '1'), ('Adjust', '0.75'), ('Adjust2', '1')]),
    ribbon_case('ribbon fold 0', [('Adjust2', '0')]),
    ribbon_case('ribbon past the ranges', [('Adjust', '2'), ('Adjust2', '1.5')]),
    ribbon_case('ribbon centre negative', [('Adjust', '-1')]),
    ribbon_case('flat ribbon', [('Variant2', '1'), ('Adjust2', '0.5')]),
    ribbon_case('flat ribbon flipped, narrowest', [('Variant2', '1'), ('Variant', '1'), ('Adjust', '0.25')]),
    ribbon_case('flat ribbon fold 0', [('Variant2', '1'), ('Adjust2', '0')]),
    ribbon_case('bent ribbon', [('Variant2', '1'), ('Adjust2', '1.5')]),
    ribbon_case('bent ribbon flipped, fold past 2', [('Variant2', '1'), ('Variant', '1'), ('Adjust2', '5')]),
]


class UTurnParams:
    """The U-turn arrow's parameters after the box is sized, with the corrections each setter
    makes after storing its own value."""

    def __init__(self, W, H):
        self.W = W
        self.q = max(H / W, 0.05)
        self.flip = self.rounded = False
        self.hw, self.hl, self.tip, self.sw, self.r = 0.9, 0.5, 0.5, 0.5, 0.0
        q2 = 2 * self.q - 0.05
        limit = min(0.95, q2 - self.hl - self.tip)
        if self.sw > limit:
            self.ShaftWidth(limit)
        self.fit_head()
        self.CornerRadius(self.r)

    def fit_head(self):
        Y = 2 * self.q - 0.05 - self.sw
        if self.hl + self.tip > Y:
            if self.tip + 0.05 > Y:
                self.HeadLength(0.05)
                self.Adjust(Y - 0.05)
            else:
                self.HeadLength(Y - self.tip)
            return True
        return False

    def Variant(self, v):
        self.flip = v != 0

    def RoundedCorners(self, v):
        if not v and self.rounded and self.r > 0:
            self.CornerRadius(0)
        self.rounded = v != 0

    def CornerRadius(self, v):
        if not self.rounded:
            return
        q2 = 2 * self.q - 0.05
        self.r = min(max(v, 0), self.W / 2 * min(1 - (self.hw - self.sw) / 2, q2 - self.hl - self.tip))

    def HeadWidth(self, v):
        v = clamp(v, 0.05, 1)
        if abs(v - self.hw) < 0.001:
            return
        self.hw = v
        if self.hw - 0.05 < self.sw:
            self.ShaftWidth(self.hw - 0.05)
        else:
            self.CornerRadius(self.r)

    def HeadLength(self, v):
        v = min(max(v, 0.05), max(2 * self.q - self.sw - 0.05 - self.tip, 0.05))
        if abs(v - self.hl) < 0.001:
            return
        self.hl = v
        self.CornerRadius(self.r)

    def Adjust(self, v):
        v = min(max(v, 0), 2 * self.q - self.sw - 0.05 - self.hl)
        if abs(v - self.tip) < 0.001:
            return
        self.tip = v
        self.CornerRadius(self.r)

    def ShaftWidth(self, v):
        v = min(max(v, 0), min(0.95, 2 * self.q - 0.05 - 0.05))
        if abs(v - self.sw) < 0.001:
            return
        self.sw = v
        if self.hw < v + 0.05:
            self.HeadWidth(v + 0.05)
        if not self.fit_head():
            self.CornerRadius(self.r)


def uturn_arrow(W, H, setters):
    prm = UTurnParams(W, H)
    for name, value in setters:
        getattr(prm, name)(float(value))
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    b, c = max(W * prm.hw / 2, 3), max(W * prm.hl / 2, 1)
    d, e = max(W * prm.tip / 2, 1), max(W * prm.sw / 2, 1)
    f = (b - e) / 2
    p = [(R - b + f, T + c + d), (R - b, T + c + d), (R - b / 2, T + d), (R, T + c + d), (R - f, T + c + d),
         (R - f, B), (L, B), (L, T), (L + e, T), (L + e, B - e), (R - b + f, B - e)]
    r = prm.r if prm.rounded else 0
    pts = p
    if r > 1:
        s = W * prm.sw / 2
        steps = [p[1], p[2], p[3], p[4], (p[5][0], p[5][1] - r), ((p[5][0] - r, p[5][1]), r, r, 1),
                 (p[6][0] + r, p[6][1]), ((p[6][0], p[6][1] - r), r, r, 1)]
        if r > s + 1:
            ri = r - s
            steps += [p[7], p[8], (p[9][0], p[9][1] - ri), ((p[9][0] + ri, p[9][1]), ri, ri, 0),
                      (p[10][0] - ri, p[10][1]), ((p[10][0], p[10][1] - ri), ri, ri, 0)]
        else:
            steps += [p[7], p[8], p[9], p[10]]
        pts = figure(p[0], *steps)
    if prm.flip:
        pts = [(-x, y) for x, y in pts]
    return [poly(pts)]


def uturn_case(name, setters):
    return (name, 95, setters, lambda W, H: uturn_arrow(W, H, setters))


FACED += [
    uturn_case('U-turn arrow', []),
    uturn_case('U-turn arrow flipped', [('Variant', '1')]),
    uturn_case('U-turn arrow rounded 10', [('RoundedCorners', '1'), ('CornerRadius', '10')]),
    uturn_case('U-turn arrow rounded past the limit', [('RoundedCorners', '1'), ('CornerRadius', '1e3')]),
    uturn_case('U-turn arrow wide shaft shortens the head', [('ShaftWidth', '0.5')]),
    uturn_case('U-turn arrow thin shaft, rounded, inner corners', [('ShaftWidth', '0.02'), ('RoundedCorners', '1'),
                                                                  ('CornerRadius', '12'), ('Variant', '1')]),
    uturn_case('U-turn arrow head width 0 lowers the shaft', [('HeadWidth', '0')]),
    uturn_case('U-turn arrow head length 0, tip past the range', [('HeadLength', '0'), ('Adjust', '5')]),
    uturn_case('U-turn arrow tip negative', [('Adjust', '-1')]),
]


def curved_arrow(W, H, setters):
    flip, hw, hl, bw = False, 0.8, 0.5, 0.4
    for name, value in setters:
        v = float(value)
        if name == 'Variant':
            flip = v != 0
        elif name == 'HeadLength':
            hl = clamp(v, 0.05, 1.8)
        elif name == 'HeadWidth':
            v = clamp(v, 0.05, 1)
            if abs(v - hw) >= 0.001:
                hw = v
                if bw > hw - 0.05:
                    bw = clamp(hw - 0.05, 0, 0.95)
        else:
            v = clamp(v, 0, 0.95)
            if abs(v - bw) >= 0.001:
                bw = v
                if hw < bw + 0.05:
                    hw = clamp(bw + 0.05, 0.05, 1)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    b, h, t = max(W * hw / 2, 3), H * hl / 2, max(W * bw / 2, 1)
    o = (b - t) / 2
    rx, ry = ((W - b) + o) / 2, H
    c1, c2 = L + rx, L + rx + t
    back = [(L, T), ((c1, B), rx, ry, 0), (c2, B), ((L + t, T), rx, ry, 1)]
    x1 = c1 + rx * math.cos(math.asin(clamp(h / ry, -1, 1)))
    xh = x1 - o + b
    S = (c1 + t / 2, T + ry * math.sin(math.acos(clamp((t / 2) / rx, -1, 1))))
    front = [S, ((c2, B), rx, ry, 0), ((xh - o, T + h), rx, ry, 0), (xh - o, T + h), (xh, T + h), (R - b / 2, T),
             (xh - b, T + h), (xh - b + o, T + h), (S, rx, ry, 1)]
    out = []
    for steps in (front, back):
        if flip:
            steps = mirror_x(steps)
        out.append(Polygon(figure(steps[0], *steps[1:])).buffer(0))
    return out


def curved_case(name, setters):
    return (name, 103, setters, lambda W, H: curved_arrow(W, H, setters))


FACED += [
    curved_case('curved arrow', []),
    curved_case('curved arrow flipped', [('Variant', '1')]),
    curved_case('curved arrow head length past the range', [('HeadLength', '3')]),
    curved_case('curved arrow widest band raises the head', [('ShaftWidth', '0.95')]),
    curved_case('curved arrow head width 0 lowers the band', [('HeadWidth', '0')]),
    curved_case('curved arrow band negative, head length 0', [('ShaftWidth', '-1'), ('HeadLength', '0')]),
]


def tail_side(W, H, P):
    """The side of the box that carries the tail to P, chosen by the box's diagonals."""
    u, v = P[0] / W, P[1] / H
    if u + v < 0:
        return 'top' if v < u or (v == u and P[0] < -W / 2) else 'left'
    if u + v > 0:
        return 'right' if v < u or (v == u and P[0] <= W / 2) else 'bottom'
    return 'top' if v < u else 'bottom' if v > u else 'left'


def curved_tail(side, B1, P, B2):
    """Steps of the curved tail from B1 over P to B2."""
    a = 0 if side in ('top', 'bottom') else 1
    d1, d2, d = abs(B1[a] - P[a]), abs(B2[a] - P[a]), abs(B1[a] - B2[a])
    s1 = 1 if d1 > d2 and d1 > 1.5 * d else 0
    s2 = 1 if d2 > d1 and d2 > 1.5 * d else 0
    return [(P, 2 * abs(P[0] - B1[0]), 2 * abs(P[1] - B1[1]), s1),
            (B2, 2 * abs(P[0] - B2[0]), 2 * abs(P[1] - B2[1]), s2)]


def rect_balloon_figure(W, H, P, width=0.2, straight=False, rounded=False, ratio=0.0):
    """The rectangle callout's one figure: body, and the tail from B1 over P to B2."""
    width, ratio = clamp(width, 0, 0.5), clamp(ratio, 0, 0.25)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    r = min(W, H) / 2 * ratio
    round_body = rounded and r > 1
    Q = [(L, T + r), (L + r, T), (R - r, T), (R, T + r), (R, B - r), (R - r, B), (L + r, B), (L, B - r)]
    if L - 0.001 <= P[0] <= R + 0.001 and T - 0.001 <= P[1] <= B + 0.001:
        if not round_body:
            return [rect(W, H)]
        steps = [Q[0]] + [((Q[i], r, r, 1) if i % 2 else Q[i]) for i in range(1, 8)]
        return [poly(figure(steps[0], *steps[1:]))]
    side = tail_side(W, H, P)
    S = W if side in ('top', 'bottom') else H
    b = S / 2 * width
    m = S / 4
    c = W / 2 * ratio
    if rounded and c > 1 and m - b / 2 < c + 1:
        m = c + 1 + b / 2
    sx = 1 if P[0] >= 0 else -1
    sy = 1 if P[1] >= 0 else -1
    if side in ('top', 'bottom'):
        y = B if P[1] >= 0 else T
        pts = sorted([(sx * (S / 2 - m - b / 2), y), (sx * (S / 2 - m + b / 2), y)])
        B1, B2 = (pts[0], pts[1]) if side == 'top' else (pts[1], pts[0])
    else:
        x = R if P[0] >= 0 else L
        pts = sorted([(x, sy * (S / 2 - m - b / 2)), (x, sy * (S / 2 - m + b / 2))], key=lambda q: q[1])
        B1, B2 = (pts[1], pts[0]) if side == 'left' else (pts[0], pts[1])
    tail = [P, B2] if straight else curved_tail(side, B1, P, B2)
    if round_body:
        k = {'left': 0, 'top': 2, 'right': 4, 'bottom': 6}[side]
        body = [((Q[(k + i) % 8], r, r, 1) if i % 2 else Q[(k + i) % 8]) for i in range(8)]
    else:
        body = {'left': [(L, T), (R, T), (R, B), (L, B)], 'top': [(R, T), (R, B), (L, B), (L, T)],
                'right': [(R, B), (L, B), (L, T), (R, T)], 'bottom': [(L, B), (L, T), (R, T), (R, B)]}[side]
    return [Polygon(figure(B1, *tail, *body)).buffer(0)]


def ellipse_balloon_figure(W, H, P, width=0.2):
    """The circle callout with a curved tail: from B1 over P to B2, then the long way round the
    ellipse back to B1."""
    width = clamp(width, 0, 0.5)
    rx, ry = W / 2, H / 2
    if (P[0] / rx) ** 2 + (P[1] / ry) ** 2 <= 1:
        return [ellipse(W, H)]
    if P[0] == 0:
        theta = 90 if P[1] > 0 else 270
    else:
        theta = math.degrees(math.atan((P[1] / P[0]) * (rx / ry))) + (180 if P[0] < 0 else 0)
    span = width * 180
    a1 = theta - span / 2
    B1 = (rx * math.cos(math.radians(a1)), ry * math.sin(math.radians(a1)))
    B2 = (rx * math.cos(math.radians(a1 + span)), ry * math.sin(math.radians(a1 + span)))
    pts = figure(B1, *curved_tail(tail_side(W, H, P), B1, P, B2))
    pts += ellipse_arc(a1 + span, a1 + 360, rx, ry)
    return [Polygon(pts).buffer(0)]


FACED += [
    ('rectangle balloon curved tail below', 104, [('TailPoint', '-60,120')],
     lambda W, H: rect_balloon_figure(W, H, (-60, 120))),
    ('rectangle balloon curved tail far right', 104, [('TailPoint', '260,-20'), ('TailWidth', '0.5')],
     lambda W, H: rect_balloon_figure(W, H, (260, -20), 0.5)),
    ('rectangle balloon curved tail above, width 0', 104, [('TailPoint', '20,-140'), ('TailWidth', '0')],
     lambda W, H: rect_balloon_figure(W, H, (20, -140), 0)),
    ('rectangle balloon curved tail left, far along the side', 104, [('TailPoint', '-160,150')],
     lambda W, H: rect_balloon_figure(W, H, (-160, 150))),
    ('rounded rectangle balloon without tail', 104, [('Variant2', '1'), ('CornerRatio', '0.2')],
     lambda W, H: rect_balloon_figure(W, H, (0, 0), rounded=True, ratio=0.2)),
    ('rounded rectangle balloon straight tail, ratio past 0.25', 104,
     [('Variant2', '1'), ('CornerRatio', '3'), ('StraightTail', '1'), ('TailPoint', '-40,130')],
     lambda W, H: rect_balloon_figure(W, H, (-40, 130), straight=True, rounded=True, ratio=3)),
    ('rounded rectangle balloon curved tail right', 104,
     [('Variant2', '1'), ('CornerRatio', '0.15'), ('TailPoint', '200,40')],
     lambda W, H: rect_balloon_figure(W, H, (200, 40), rounded=True, ratio=0.15)),
    ('ellipse balloon curved tail below left', 105, [('TailPoint', '-90,110')],
     lambda W, H: ellipse_balloon_figure(W, H, (-90, 110))),
    ('ellipse balloon curved wide tail right', 105, [('TailPoint', '180,-30'), ('TailWidth', '0.5')],
     lambda W, H: ellipse_balloon_figure(W, H, (180, -30), 0.5)),
    ('ellipse balloon curved tail above, width past 0.5', 105, [('TailPoint', '10,-150'), ('TailWidth', '2')],
     lambda W, H: ellipse_balloon_figure(W, H, (10, -150), 2)),
]


CLOUD_START = (1.1442, 3.4103)
CLOUD_SEGMENTS = [
    (1.0354, 2.3218, 1.5956, 1.3193, 2.3954, 1.1713), (2.7195, 1.1113, 3.0491, 1.201, 3.3313, 1.426),
    (3.6303, 0.65884, 4.3291, 0.36729, 4.8921, 0.77478), (4.9906, 0.84604, 5.0809, 0.93635, 5.1603, 1.0429),
    (5.3933, 0.407, 5.9606, 0.14865, 6.4275, 0.46586), (6.5567, 0.55365, 6.6694, 0.68063, 6.757, 0.83703),
    (7.1324, 0.23567, 7.7957, 0.16138, 8.2386, 0.67111), (8.4247, 0.88535, 8.5502, 1.1808, 8.5935, 1.5069),
    (9.2085, 1.7353, 9.5714, 2.6005, 9.4039, 3.4393), (9.3898, 3.5098, 9.3722, 3.5789, 9.351, 3.6461),
    (9.8443, 4.5202, 9.7236, 5.7729, 9.0813, 6.4442), (8.8814, 6.6532, 8.6453, 6.7885, 8.3957, 6.8371),
    (8.3901, 7.7774, 7.8251, 8.5336, 7.1336, 8.5261), (6.9026, 8.5235, 6.6766, 8.4341, 6.4806, 8.2678),
    (6.2467, 9.322, 5.4309, 9.9179, 4.6585, 9.5987), (4.3347, 9.4649, 4.055, 9.182, 3.867, 8.7982),
    (3.0761, 9.4475, 2.0496, 9.0982, 1.5741, 8.0181), (1.5681, 8.0045, 1.5623, 7.9908, 1.5565, 7.977),
    (1.0389, 8.0595, 0.57, 7.5568, 0.50925, 6.8542), (0.47686, 6.4797, 0.56769, 6.1049, 0.75752, 5.8296),
    (0.30935, 5.4705, 0.15879, 4.6823, 0.42126, 4.0691), (0.57268, 3.7153, 0.83825, 3.4814, 1.1363, 3.4394),
]


def cloud_outline(W, H):
    """The cloud's outline from its design square (side 9.7, centre (5, 5)) scaled to the box."""
    def m(x, y):
        return ((x - 5) * W / 9.7, (y - 5) * H / 9.7)
    pts = [m(*CLOUD_START)]
    for s in CLOUD_SEGMENTS:
        pts += bezier(pts[-1], m(s[0], s[1]), m(s[2], s[3]), m(s[4], s[5]), 256)
    return pts


def cloud_balloon(W, H, P=None):
    rx, ry = W / 2, H / 2
    if P is None:
        m = min(W, H) / 2
        P = (-m, H / 2 + m)
    if math.hypot(*P) < 0.001:
        return [poly(cloud_outline(W, H)), None]  # a tail at the centre has no direction: no trail
    if P[0] == 0:
        theta = 90 if P[1] > 0 else 270
    else:
        theta = math.degrees(math.atan((P[1] / P[0]) * (rx / ry))) + (180 if P[0] < 0 else 0)
    E = (rx * math.cos(math.radians(theta)), ry * math.sin(math.radians(theta)))
    u = min(W, H) * 0.35 / 12
    D = math.hypot(E[0] - P[0], E[1] - P[1])
    g = (D - 11 * u) / 3
    d = ((E[0] - P[0]) / D, (E[1] - P[1]) / D) if D else (0, 0)
    figures, c = [cloud_outline(W, H)], P
    for i in (1, 2, 3):
        figures.append(list(Point(c).buffer(i * u, resolution=128).exterior.coords))
        c = (c[0] + (2 * i * u + u + g) * d[0], c[1] + (2 * i * u + u + g) * d[1])
    return [even_odd(figures), None]


FACED += [
    ('cloud', 73, [], lambda W, H: [poly(cloud_outline(W, H)), None]),
    ('cloud balloon, tail at the centre', 107, [], lambda W, H: cloud_balloon(W, H, (0, 0))),
    ('cloud balloon default tail', 107, [('TailPoint', '-65,130')], lambda W, H: cloud_balloon(W, H)),
    ('cloud balloon tail far right', 107, [('TailPoint', '260,40')], lambda W, H: cloud_balloon(W, H, (260, 40))),
    ('cloud balloon tail above', 107, [('TailPoint', '0,-160')], lambda W, H: cloud_balloon(W, H, (0, -160))),
    ('cloud balloon tail inside, bubbles overlapping', 107, [('TailPoint', '30,20')],
     lambda W, H: cloud_balloon(W, H, (30, 20))),
]


def plaque(W, H, ratio):
    m = 1 - H / W if W > H else 0
    ratio = clamp(ratio, m, 1)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    if near(ratio, 1):
        return [rect(W, H)]
    r = (1 - ratio) * W / 2
    wide, tall = W - 2 * r >= 1, H - 2 * r >= 1
    start = (L + r, T) if wide else (0, T)
    steps = [(R - r, T)] if wide else []
    steps += [((R, T + r), r, r, 0), (R, B - r)] if tall else [((R, 0), r, r, 0)]
    steps += [((R - r, B), r, r, 0), (L + r, B)] if wide else [((0, B), r, r, 0)]
    steps += [((L, B - r), r, r, 0), (L, T + r)] if tall else [((L, 0), r, r, 0)]
    steps.append((start, r, r, 0))
    return [Polygon(figure(start, *steps)).buffer(0)]


FACED += [
    ('plaque', 68, [], lambda W, H: plaque(W, H, 0.5)),
    ('plaque inset 0 (raised to its floor)', 68, [('Inset', '0')], lambda W, H: plaque(W, H, 0)),
    ('plaque inset 0.9', 68, [('Inset', '0.9')], lambda W, H: plaque(W, H, 0.9)),
    ('plaque inset past 1', 68, [('Inset', '3')], lambda W, H: plaque(W, H, 3)),
]


RECT_CORNERS = {  # style: (C1 (R, B), C2 (L, B), C3 (L, T), C4 (R, T)) as (form, which size)
    1: (('arc', 0),) * 4, 2: (('cut', 0),) * 4,
    3: (None, None, None, ('arc', 0)), 4: (None, None, None, ('cut', 0)),
    5: (None, None, ('arc', 0), ('arc', 0)), 6: (None, None, ('cut', 0), ('cut', 0)),
    7: (('arc', 1), ('arc', 0), ('arc', 1), ('arc', 0)), 8: (('cut', 1), ('cut', 0), ('cut', 1), ('cut', 0)),
    9: (None, None, ('cut', 1), ('arc', 0)), 10: (('cut', 1), ('arc', 0), ('cut', 1), ('arc', 0)),
}


def styled_rect(W, H, style, size, size2=0.0):
    """The rectangle with a corner style: each corner square, rounded or cut by its size."""
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    if style == 0:
        return [rect(W, H)]
    m = min(W, H) * 0.5 - 0.5
    r = (min(size, m), min(size2, m))
    corners = []
    for c in RECT_CORNERS[style]:
        s = r[c[1]] if c and r[c[1]] > 2 else 0
        corners.append((c[0] if s else None, s))
    (f1, s1), (f2, s2), (f3, s3), (f4, s4) = corners

    def corner(form, s, p):
        return (p, s, s, 1) if form == 'arc' else p
    steps = [(R, B - s1)] + ([corner(f1, s1, (R - s1, B))] if s1 else [])
    steps += [(L + s2, B)] + ([corner(f2, s2, (L, B - s2))] if s2 else [])
    steps += [(L, T + s3)] + ([corner(f3, s3, (L + s3, T))] if s3 else [])
    steps += [(R - s4, T)] + ([corner(f4, s4, (R, T + s4))] if s4 else [])
    return [poly(figure((R, T + s4), *steps))]


def styled_rect_case(style, size=25, size2=40):
    setters = [('CornerType', str(style)), ('CornerRadius', str(size)), ('CornerRadius2', str(size2))]
    return ('rectangle corner style %d' % style, 52, setters, lambda W, H: styled_rect(W, H, style, size, size2))


FACED += [styled_rect_case(style) for style in range(3, 11)] + [
    ('rectangle corner style 7, second size left 0', 52, [('CornerType', '7'), ('CornerRadius', '30')],
     lambda W, H: styled_rect(W, H, 7, 30, 0)),
    ('rectangle corner style 9 at its first sizes', 52, [('CornerType', '9')],
     lambda W, H: styled_rect(W, H, 9, 10, 10)),
    ('rectangle corner style 10, sizes past the limit', 52, [('CornerType', '10'), ('CornerRadius', '1e3'),
                                                             ('CornerRadius2', '500')],
     lambda W, H: styled_rect(W, H, 10, 1e3, 500)),
    ('rectangle corner style 11 ignored', 52, [('CornerType', '11'), ('CornerRadius', '20')],
     lambda W, H: styled_rect(W, H, 0, 0)),
]


def legend(W, H, ax=0.0, ay=1.0, points=((0, 0),), rounded=False, ratio=0.0):
    """The balloon legend's body and the leader from its attachment point through the points."""
    ax, ay, ratio = clamp(ax, -1, 1), clamp(ay, -1, 1), clamp(ratio, 0, 0.25)
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    r = min(W, H) / 2 * ratio
    A = [ax * W / 2, ay * H / 2]
    if rounded and r > 1:
        body = round_rect(L, T, R, B, r)
        if abs(A[0]) > R - r and abs(A[1]) > B - r:
            C = (math.copysign(W / 2 - r, ax), math.copysign(H / 2 - r, ay))
            if abs(ax) == 1:
                f = clamp((A[1] - C[1]) / r, -1, 1)
                A[0] = C[0] + math.copysign(math.cos(math.asin(f)) * r, 1 if ax >= 0 else -1)
            elif abs(ay) == 1:
                f = clamp((A[0] - C[0]) / r, -1, 1)
                A[1] = C[1] + math.copysign(math.sin(math.acos(f)) * r, 1 if ay >= 0 else -1)
    else:
        body = rect(W, H)
    return body, LineString([tuple(A)] + [tuple(p) for p in points])


LEGENDS = [
    ('balloon legend one point below', [('Point0', '-150,140')], lambda W, H: legend(W, H, points=[(-150, 140)])),
    ('balloon legend three points, anchor at a corner', [('PointCount', '3'), ('Adjust', '1'), ('Adjust2', '-1'),
                                                         ('Point0', '160,-90'), ('Point1', '200,-40'),
                                                         ('Point2', '260,-120')],
     lambda W, H: legend(W, H, 1, -1, [(160, -90), (200, -40), (260, -120)])),
    ('balloon legend rounded, anchor on the corner arc', [('Variant', '1'), ('CornerRatio', '0.25'), ('Adjust', '1'),
                                                          ('Adjust2', '0.95'), ('Point0', '170,120')],
     lambda W, H: legend(W, H, 1, 0.95, [(170, 120)], True, 0.25)),
    ('balloon legend rounded past the ratio, anchor past the range', [('Variant', '1'), ('CornerRatio', '2'),
                                                                      ('Adjust', '-0.9'), ('Adjust2', '-4'),
                                                                      ('Point0', '-200,-160')],
     lambda W, H: legend(W, H, -0.9, -4, [(-200, -160)], True, 2)),
    ('balloon legend count past 3', [('PointCount', '7'), ('Point0', '0,100'), ('Point1', '-40,120'),
                                     ('Point2', '-80,90')],
     lambda W, H: legend(W, H, points=[(0, 100), (-40, 120), (-80, 90)])),
]


def legend_leaders():
    """The legend's body against its model, and its leader's stroked path against the line from
    the attachment point through the leader points."""
    for angle in (0, 37):
        for name, setters, model in LEGENDS:
            label = '%s at %d degrees' % (name, angle)
            pdf = make(label, 106, setters, ['--box', '150,250,%g,%g' % (W0, H0), '--angle', str(angle)])
            if not pdf:
                continue
            body, leader = (to_page(g, 150, 250, W0, H0, angle) for g in model(W0, H0))
            fills = traced_fills(pdf)
            compare(label + ', body', even_odd(fills[0]) if fills else None, body)
            strokes = traced_fills(pdf, 'stroke_path')
            if len(strokes) != 2:
                fail(label, '%d stroked children read back' % len(strokes))
                continue
            ours = LineString([p for f in strokes[1] for p in f])
            a, b = ours.bounds, leader.bounds
            span = max(b[2] - b[0], b[3] - b[1])
            if max(abs(x - y) for x, y in zip(a, b)) > 0.005 * span:
                fail(label + ', leader', 'bounds %s, shapely %s' % (tuple(round(v, 2) for v in a),
                                                                   tuple(round(v, 2) for v in b)))


def solid(g):
    """The parts of a filled outline that enclose some area: a figure of no thickness (the bent
    ribbon's middle band at its deepest fold runs along one arc and back) paints nothing, however
    its flattened curves fall."""
    if g is None or g.is_empty or g.geom_type != 'MultiPolygon':
        return g
    return unary_union([p for p in g.geoms if p.area > 0.01])


def faced_figures():
    """Each painted child's filled outline against its own model: the faces of the solids one by
    one in painting order, a hole as the even-odd gap of its figure."""
    for angle in (0, 37):
        for name, code, setters, model in FACED:
            label = '%s at %d degrees' % (name, angle)
            pdf = make(label, code, setters, ['--box', '150,250,%g,%g' % (W0, H0), '--angle', str(angle)])
            if not pdf:
                continue
            ours = [solid(even_odd(path)) for path in traced_fills(pdf)]
            ours = [g for g in ours if g is not None and not g.is_empty]
            # None stands for a child of open strokes (the cloud's scallops): its figures are
            # hollow, so it is stroked and never filled, and no fill of it is read back.
            models = [to_page(solid(m.buffer(0)), 150, 250, W0, H0, angle)
                      for m in model(W0, H0) if m is not None]
            if len(ours) != len(models):
                fail(label, '%d filled children read back, %d in the model' % (len(ours), len(models)))
                continue
            for i, (g, m) in enumerate(zip(ours, models)):
                compare(label if len(models) == 1 else '%s, child %d' % (label, i), g, m)


closed_figures()
faced_figures()
legend_leaders()
arrow_heads()
LINES = open_lines()
if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('shape geometry agrees with shapely on %d figures, 10 head cases and %d lines'
      % (2 * (len(CASES) + len(FACED) + len(LEGENDS)), LINES))
