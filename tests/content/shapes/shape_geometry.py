#!/usr/bin/python3
"""Expected outlines of the line-like shapes and basic figures, recomputed with numpy from the
formulas of each family. Reads cases, one a line: "code W H angle pen key=value ...", the shape
placed with its box at (-W/2, -H/2); writes per case the children's figures in content
coordinates:
  case
  child N
  fig closed filled x y
  seg kind stroked values...   (1: x y; 3: x1 y1 x2 y2 x y; 5: x y rx ry sweep)
  end
"""
import math
import sys

import numpy as np


def rot(deg):
    a = math.radians(deg)
    return np.array([[math.cos(a), -math.sin(a)], [math.sin(a), math.cos(a)]])


class Fig:
    def __init__(self, start, closed, filled):
        self.start = np.array(start, float)
        self.closed, self.filled = closed, filled
        self.segs = []

    def line(self, p, stroked=True):
        self.segs.append((1, stroked, [np.array(p, float)]))

    def cubic(self, c1, c2, p):
        self.segs.append((3, True, [np.array(c1, float), np.array(c2, float), np.array(p, float)]))

    def arc(self, p, r, sweep, stroked=True):
        self.segs.append((5, stroked, [np.array(p, float)], np.array(r, float), sweep))


def polygon(points, filled=True, stroked=True, closed=True):
    f = Fig(points[0], closed, filled)
    for p in points[1:]:
        f.line(p, stroked)
    return f


def rect_fig(x, y, w, h, stroked=True, filled=True):
    f = Fig((x, y + h), True, filled)
    for p in ((x + w, y + h), (x + w, y), (x, y), (x, y + h)):
        f.line(p, stroked)
    return f


def ellipse_fig(x, y, w, h, stroked=True, filled=True):
    rx, ry = w / 2, h / 2
    f = Fig((x, y + ry), True, filled)
    for p in ((x + rx, y + h), (x + w, y + ry), (x + rx, y), (x, y + ry)):
        f.arc(p, (rx, ry), False, stroked)
    return f


def ellipse_pt(rx, ry, deg):
    a = math.radians(deg)
    return (math.cos(a) * rx, math.sin(a) * ry)


def arc_by_quarters(f, rx, ry, start, sweep):
    end = start + sweep
    s = math.trunc(start)
    b = (math.floor(s / 90) + 1) * 90
    while b < end:
        f.arc(ellipse_pt(rx, ry, b), (rx, ry), True)
        b += 90
    f.arc(ellipse_pt(rx, ry, end), (rx, ry), True)


def near(a, b):
    return abs(a - b) < 0.01


# Box figures, centred frame

def rect_outline(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    style = int(p.get('Cr', 0))
    if style == 0:
        return [rect_fig(L, T, W, H)]
    m = min(W, H) * 0.5 - 0.5
    r = [min(p.get('P0', 0), m), min(p.get('P1', 0) if 7 <= style <= 10 else 0, m)]
    table = {1: 'a0 a0 a0 a0', 2: 'c0 c0 c0 c0', 3: 's s s a0', 4: 's s s c0', 5: 's s a0 a0',
             6: 's s c0 c0', 7: 'a1 a0 a1 a0', 8: 'c1 c0 c1 c0', 9: 's s c1 a0', 10: 'c1 a0 c1 a0'}
    corners = table[style if style <= 10 else 4].split()
    s = []
    for c in corners:
        size = 0 if c == 's' else r[int(c[1])]
        s.append(size if c != 's' and size > 2 else 0)
    f = Fig((R, T + s[3]), True, True)

    def corner(i, end):
        if s[i] <= 0:
            return
        if corners[i][0] == 'a':
            f.arc(end, (s[i], s[i]), True)
        else:
            f.line(end)
    f.line((R, B - s[0])); corner(0, (R - s[0], B))
    f.line((L + s[1], B)); corner(1, (L, B - s[1]))
    f.line((L, T + s[2])); corner(2, (L + s[2], T))
    f.line((R - s[3], T)); corner(3, (R, T + s[3]))
    return [f]


def parallelogram(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    flip, slant = bool(p.get('P1', 0)), p.get('P0', -0.5)
    slant = min(max(slant, -1), 1)
    d = slant * W / 2
    if (not flip and near(slant, -1)) or (flip and near(slant, 1)):
        return [rect_fig(L, T, W, H)]
    if not flip:
        if near(slant, 1):
            d -= 1
        return [polygon([(-d, B), (L, B), (d, T), (R, T)])]
    if near(slant, -1):
        d += 1
    return [polygon([(R, B), (-d, B), (L, T), (d, T)])]


def trapezoid(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    sym = bool(p.get('P2', 0))
    pr = min(max(p.get('P0', 0.5), 0), 1)
    q = pr if sym else min(max(p.get('P1', 0.5), 0), 1)
    if near(pr, 1) and (sym or near(q, 1)):
        return [rect_fig(L, T, W, H)]
    if near(pr, 0) and (sym or near(q, 0)):
        return [polygon([(0, T), (R, B), (L, B)])]
    return [polygon([(R, B), (L, B), (-q * W / 2, T), (pr * W / 2, T)])]


def hexagon(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    ratio = min(max(p.get('P0', 0.5), 0), 1)
    if near(ratio, 1):
        return [polygon([(L, T), (R, T), (R, B), (L, B)])]
    if near(ratio, 0):
        return [polygon([(0, T), (R, 0), (0, B), (L, 0)])]
    a = ratio * W / 2
    return [polygon([(a, T), (R, 0), (a, B), (-a, B), (L, 0), (-a, T)])]


def octagon(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    m = 1 - H / W if W > H else 0
    ratio = min(max(p.get('P0', 0.5), m), 1)
    if near(ratio, 1):
        return [polygon([(L, T), (R, T), (R, B), (L, B)])]
    if near(ratio, 0) and abs(H - W) < 1:
        return [polygon([(0, T), (R, 0), (0, B), (L, 0)])]
    if near(ratio, m):
        if W <= H:
            e = (H - W) / 2
            return [polygon([(0, T), (R, -e), (R, e), (0, B), (L, e), (L, -e)])]
        e = (W - H) / 2
        return [polygon([(L, 0), (-e, T), (e, T), (R, 0), (e, B), (-e, B)])]
    a = ratio * W / 2
    b = a + (H - W) / 2
    return [polygon([(-a, T), (a, T), (R, -b), (R, b), (a, B), (-a, B), (L, b), (L, -b)])]


def pentagon(W, H, p):
    pts = np.array([ellipse_pt(W / 2, H / 2, a) for a in (270, 342, 54, 126, 198)])
    lo, hi = pts.min(axis=0), pts.max(axis=0)
    c = (lo + hi) / 2
    pts = (pts - c) * np.array([W, H]) / (hi - lo)
    return [polygon([tuple(v) for v in pts])]


def arc_outline(W, H, p):
    start = p.get('P0', 0) % 360
    sweep = min(max(p.get('P1', 0) % 360, 15), 345)
    rx, ry = abs(W) / 2, abs(H) / 2
    f = Fig(ellipse_pt(rx, ry, start), False, False)
    arc_by_quarters(f, rx, ry, start, sweep)
    return [f]


def clamp(v, lo, hi):
    return min(max(v, lo), hi)


def l_figure(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    x, y = clamp(p.get('P0', 0), -1, 1), clamp(p.get('P1', 0), -1, 1)
    if near(x, 1) or near(y, -1):
        return [rect_fig(L, T, W, H)]
    c = x * W / 2 + (1 if near(x, -1) else 0)
    e = y * H / 2 - (1 if near(y, 1) else 0)
    return [polygon([(R, B), (L, B), (L, T), (c, T), (c, e), (R, e)])]


def half_frame(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    x = clamp(p.get('P0', -0.5), -1, 1)
    y = clamp(p.get('P1', -0.5), -1, -x)
    if x + y < 0.01:
        return [polygon([(L, B), (L, T), (R, T), (-y * W / 2, y * H / 2), (x * W / 2, y * H / 2),
                         (x * W / 2, -x * H / 2)])]
    return [polygon([(L, B), (L, T), (R, T)])]


def corner_ratio(W, H, p):
    m = 1 - H / W if W > H else 0
    return clamp(p.get('P0', 0.5), m, 1)


def cross(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    ratio = corner_ratio(W, H, p)
    if near(ratio, 1):
        return [rect_fig(L, T, W, H)]
    a = (1 - ratio) * W / 2
    return [polygon([(L + a, T), (R - a, T), (R - a, T + a), (R, T + a), (R, B - a), (R - a, B - a), (R - a, B),
                     (L + a, B), (L + a, B - a), (L, B - a), (L, T + a), (L + a, T + a)])]


def plaque(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    ratio = corner_ratio(W, H, p)
    if near(ratio, 1):
        return [rect_fig(L, T, W, H)]
    r = (1 - ratio) * W / 2
    wide, tall = W - 2 * r >= 1, H - 2 * r >= 1
    start = (L + r, T) if wide else (0, T)
    f = Fig(start, True, True)
    if wide:
        f.line((R - r, T))
    if tall:
        f.arc((R, T + r), (r, r), False); f.line((R, B - r))
    else:
        f.arc((R, 0), (r, r), False)
    if wide:
        f.arc((R - r, B), (r, r), False); f.line((L + r, B))
    else:
        f.arc((0, B), (r, r), False)
    if tall:
        f.arc((L, B - r), (r, r), False); f.line((L, T + r))
    else:
        f.arc((L, 0), (r, r), False)
    f.arc(start, (r, r), False)
    return [f]


def reduce_angle(a):
    r = math.fmod(a, 360.0)
    if r < 0:
        r += 360.0
    return 0.0 if r >= 360 else r


def arcs_by_quarters(f, radii, start, sweep, sweep_flag):
    start = math.fmod(start, 360.0)
    end = start + sweep
    s = math.trunc(start)
    breaks = []
    if sweep >= 0:
        b = (math.floor(s / 90) + 1) * 90
        while b < end and len(breaks) < 5:
            breaks.append(b); b += 90
    else:
        b = (math.ceil(s / 90) - 1) * 90
        while b > end and len(breaks) < 5:
            breaks.append(b); b -= 90
    for a in breaks + [end]:
        f.arc(ellipse_pt(radii[0], radii[1], a), radii, sweep_flag)


def sweep_angles(p, start, sweep):
    return reduce_angle(p.get('P0', start)), clamp(reduce_angle(p.get('P1', sweep)), 15, 345)


def pie(W, H, start, sweep, chord):
    f = Fig(ellipse_pt(W / 2, H / 2, start), True, True)
    arcs_by_quarters(f, (W / 2, H / 2), start, sweep, True)
    if not chord:
        f.line((0, 0))
    return f


def partial_circle(W, H, p):
    start, sweep = sweep_angles(p, 0, 270)
    return [pie(W, H, start, sweep, bool(p.get('P2', 0)))]


def block_arc(W, H, p):
    start, sweep = sweep_angles(p, 270, 90)
    hole = clamp(p.get('P2', 0.5), 0, 1)
    m = 1 - H / W if W > H else 0
    if not hole > m:
        return [pie(W, H, start, sweep, False)]
    k = 1 if near(hole, 1) else (1 - hole) * W / 2
    inner = ((W - 2 * k) / 2, (H - 2 * k) / 2)
    f = Fig(ellipse_pt(W / 2, H / 2, start), True, True)
    arcs_by_quarters(f, (W / 2, H / 2), start, sweep, True)
    f.line(ellipse_pt(inner[0], inner[1], start + sweep))
    arcs_by_quarters(f, inner, start + sweep, -sweep, False)
    return [f]


def tear_drop(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    q = clamp(p.get('P0', 1), 0, 2)
    straight = bool(p.get('P1', 0))
    tip = (q * W / 2, -q * H / 2)
    f = Fig((R, 0), True, True)
    arcs_by_quarters(f, (W / 2, H / 2), 0, 270, True)
    if near(q, 0):
        f.line((0, 0))
    elif near(q, 1):
        f.line((R, T))
    elif straight:
        f.line(tip)
    elif q < 1:
        f.arc(tip, (W * q, H), True); f.arc((R, 0), (W, H * q), True)
    else:
        r = math.hypot(W, H) * q
        f.arc(tip, (r, r), False); f.arc((R, 0), (r, r), False)
    return [f]


def cube(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    u = 2 * W / H - 1 if W < H else 1
    depth = clamp(p.get('P0', -0.25), -1, u)
    a = (0.5 + depth / 2) * H
    top = polygon([(L + a, T), (R, T), (R - a, T + a), (L, T + a)])
    side = polygon([(R - a, T + a), (R, T), (R, B - a), (R - a, B)])
    if near(depth, -1):
        return [[], [rect_fig(L, T, W, H)], []]
    if near(depth, 1):
        return [[], [], [top]]
    if near(depth, u):
        return [[side], [], []]
    return [[side], [rect_fig(L, T + a, W - a, H - a)], [top]]


def cylinder(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    depth = clamp(p.get('P0', -0.25), -1, 1)
    if depth == -1:
        return [[rect_fig(L, T, W, H)], []]
    if depth == 1:
        return [[], [ellipse_fig(L, T, W, H)]]
    ry = (0.5 + depth / 2) * H / 2
    f = Fig((L, T + ry), True, True)
    f.arc((R, T + ry), (W / 2, ry), True)
    f.line((R, B - ry))
    f.arc((L, B - ry), (W / 2, ry), True)
    f.line((L, T + ry))
    return [[f], [ellipse_fig(L, T, W, 2 * ry)]]


def block_arrow(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    dh = bool(p.get('P0', 0))
    a = clamp(p.get('SL', 0.7), 0, 1 if dh else 2)
    w = clamp(p.get('P1', 0.5), 0, 1)
    k, s = max(1, a * W / 2), max(1, w * H / 2)
    if near(a, 2):
        pts = [(L, T), (R, 0), (L, B)]
    elif dh and near(a, 1):
        pts = [(0, T), (R, 0), (0, B), (L, 0)]
    elif not near(w, 1):
        pts = [(R - k, -s), (R - k, T), (R, 0), (R - k, B), (R - k, s)]
        pts += [(L + k, s), (L + k, B), (L, 0), (L + k, T), (L + k, -s)] if dh else [(L, s), (L, -s)]
    elif not near(a, 0):
        pts = [(R - k, T), (R, 0), (R - k, B)] + ([(L + k, B), (L, 0), (L + k, T)] if dh else [(L, B), (L, T)])
    else:
        pts = [(L, T), (R, T), (R, B), (L, B)]
    return [polygon(pts)]


class Heads:
    """The setters of the left-right-up (lru) and quad arrows with their corrections."""

    def __init__(self, W, H, quad):
        self.W, self.H, self.quad = W, H, quad
        self.hw, self.hl, self.sw = (0.4, 0.4, 0.2) if quad else (0.9, 0.5, 0.5)

    def M(self):
        if self.quad:
            return max(0.1, self.H / self.W) if self.W > self.H else 1
        return self.H / self.W if self.W > self.H else 1

    def store(self, name, v):
        if abs(v - getattr(self, name)) < 0.001:
            return False
        setattr(self, name, v)
        return True

    def set_hw(self, v):
        m = self.M()
        if self.quad:
            if not self.store('hw', min(max(v, 0.05), m - 0.05)):
                return
            if self.hl > m - self.hw:
                self.set_hl(m - self.hw)
            if self.sw > self.hw - 0.05:
                self.set_sw(self.hw - 0.05)
            return
        v = min(max(v, 0.05), m)
        if abs(v - self.hw) < 0.001:
            return
        if self.sw > v - 0.05:
            self.set_sw(v - 0.05)
        self.store('hw', v)

    def set_hl(self, v):
        m = self.M()
        v = min(max(v, 0.05), m - 0.05)
        if self.quad:
            if not self.store('hl', v):
                return
            if self.hw > m - self.hl:
                self.set_hw(m - self.hl)
            return
        if abs(v - self.hl) < 0.001:
            return
        if self.sw > (0.99 - v) * 2:
            self.set_sw((0.99 - v) * 2)
        self.store('hl', v)

    def set_sw(self, v):
        m = self.M()
        if self.quad:
            if not self.store('sw', min(max(v, 0), m - 0.05)):
                return
            if self.hw < self.sw + 0.05:
                self.set_hw(self.sw + 0.05)
            return
        v = min(max(v, 0), min((0.99 - self.hl) * 2, m - 0.05))
        if abs(v - self.sw) < 0.001:
            return
        if self.hw < v + 0.05:
            self.set_hw(v + 0.05)
        self.store('sw', v)


def loaded_heads(W, H, p, quad):
    h = Heads(W, H, quad)
    d = (0.4, 0.4, 0.2) if quad else (0.9, 0.5, 0.5)
    h.set_hw(p.get('SW', d[0])); h.set_hl(p.get('SL', d[1])); h.set_sw(p.get('P0', d[2]))
    return h


def lru_arrow(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    h = loaded_heads(W, H, p, False)
    b, c, s = max(3, h.hw * W / 2), max(1, h.hl * W / 2), max(1, h.sw * W / 2)
    n = (b - s) / 2
    return [polygon([(n - b / 2, B - b + n), (n - b / 2, T + c), (-b / 2, T + c), (0, T), (b / 2, T + c),
                     (b / 2 - n, T + c), (b / 2 - n, B - b + n), (R - c, B - b + n), (R - c, B - b), (R, B - b / 2),
                     (R - c, B), (R - c, B - n), (L + c, B - n), (L + c, B), (L, B - b / 2), (L + c, B - b),
                     (L + c, B - b + n)])]


def quad_arrow(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    h = loaded_heads(W, H, p, True)
    b, c, s = max(3, h.hw * W / 2), max(1, h.hl * W / 2), max(1, h.sw * W / 2)
    return [polygon([(-s, -s), (-s, T + c), (-b, T + c), (0, T), (b, T + c), (s, T + c), (s, -s), (R - c, -s),
                     (R - c, -b), (R, 0), (R - c, b), (R - c, s), (s, s), (s, B - c), (b, B - c), (0, B),
                     (-b, B - c), (-s, B - c), (-s, s), (L + c, s), (L + c, b), (L, 0), (L + c, -b), (L + c, -s)])]


def hole_rect(W, H, hole):
    """The hole's rectangle (x, y, w, h), or None: up to the threshold of a wide box, and while the
    inset leaves it no width or height."""
    t0 = max(0.99 - H / W, 0) if W > H else 0
    if not hole > t0:
        return None
    k = 1 if near(hole, 1) else (1 - hole) * W / 2
    r = (-W / 2 + k, -H / 2 + k, W - 2 * k, H - 2 * k)
    return r if r[2] > 0 and r[3] > 0 else None


def rounded_rect_fig(x, y, w, h, r):
    f = Fig((x + w, y + r), True, True)
    f.line((x + w, y + h - r)); f.arc((x + w - r, y + h), (r, r), True)
    f.line((x + r, y + h)); f.arc((x, y + h - r), (r, r), True)
    f.line((x, y + r)); f.arc((x + r, y), (r, r), True)
    f.line((x + w - r, y)); f.arc((x + w, y + r), (r, r), True)
    return f


def hollow_rect(W, H, p):
    rounded = bool(p.get('P0', 0))
    r = max(p.get('P1', 0), 0)
    if abs(r) > 1e6:
        r = 0
    hole = hole_rect(W, H, clamp(p.get('P2', 0.5), 0, 1))
    if rounded and r > 1:
        figs = [rounded_rect_fig(-W / 2, -H / 2, W, H, r)]
        if hole:
            inner = max(r - (hole[0] + W / 2), 0)
            figs.append(rect_fig(*hole) if inner <= 1 else rounded_rect_fig(*hole, inner))
        return figs
    return [rect_fig(-W / 2, -H / 2, W, H)] + ([rect_fig(*hole)] if hole else [])


def hollow_circle(W, H, p):
    hole = hole_rect(W, H, clamp(p.get('P0', 0.5), 0, 1))
    return [ellipse_fig(-W / 2, -H / 2, W, H)] + ([ellipse_fig(*hole)] if hole else [])


def bent_arrow(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    M = max(0.05, H / W) if W > H else 1
    v = {'hw': 0.9, 'hl': 0.5, 'sw': 0.4}

    def store(k, x):
        if abs(x - v[k]) >= 0.001:
            v[k] = x

    def set_hw(x):
        x = min(max(x, 0.05), M)
        if abs(x - v['hw']) < 0.001:
            return
        if v['sw'] > x - 0.05:
            set_sw(x - 0.05)
        store('hw', x)

    def set_sw(x):
        x = min(max(x, 0), M - 0.05)
        if abs(x - v['sw']) < 0.001:
            return
        v['sw'] = x
        if v['hw'] < x + 0.05:
            set_hw(x + 0.05)
    flip, dh = bool(p.get('P0', 0)), bool(p.get('P1', 0))
    set_sw(p.get('P2', 0.4)); set_hw(p.get('SW', 0.9)); store('hl', min(max(p.get('SL', 0.5), 0.05), M))
    rounded = bool(p.get('P3', 0))
    r = p.get('P4', 0)
    if abs(r) > 1e6:
        r = 0
    b, c, s = max(3, v['hw'] * W / 2), max(1, v['hl'] * W / 2), max(1, v['sw'] * W / 2)
    e = (b - s) / 2
    pts = [(R - b + e, T + c), (R - b, T + c), (R - b / 2, T), (R, T + c), (R - e, T + c)]
    if dh:
        pts += [(R - e, B - e), (L + c, B - e), (L + c, B), (L, B - b / 2), (L + c, B - b), (L + c, B - b + e),
                (R - b + e, B - b + e)]
    else:
        pts += [(R - e, B), (L, B), (L, B - s), (R - b + e, B - s)]
    fx = -1 if flip else 1
    pts = [(fx * x, y) for x, y in pts]
    if not rounded or not r > 1:
        return [polygon(pts)]
    f = Fig(pts[0], True, True)
    for q in pts[1:5]:
        f.line(q)
    f.line((pts[5][0], pts[5][1] - r))
    f.arc((pts[5][0] - fx * r, pts[5][1]), (r, r), not flip)
    if r > s + 1:
        ri = r - s
        for q in pts[6:-1]:
            f.line(q)
        f.line((pts[-1][0] - fx * ri, pts[-1][1]))
        f.arc((pts[-1][0], pts[-1][1] - ri), (ri, ri), flip)
    else:
        for q in pts[6:]:
            f.line(q)
    return [f]


# Shapes whose parts are children of their own.
SOLIDS = {69: cube, 70: cylinder}


BOX = {51: lambda W, H, p: [ellipse_fig(-W / 2, -H / 2, W, H)], 52: rect_outline,
       53: lambda W, H, p: [polygon([(-W / 2, H / 2), (min(max(p.get('P0', 0), -1), 1) * W / 2, -H / 2), (W / 2, H / 2)])],
       54: lambda W, H, p: [polygon([(-W / 2, 0), (0, -H / 2), (W / 2, 0), (0, H / 2)])],
       55: trapezoid, 56: parallelogram, 57: pentagon, 58: hexagon, 59: octagon, 2: arc_outline}
BOX.update({60: l_figure, 61: half_frame, 67: cross, 68: plaque})
BOX.update({62: partial_circle, 63: tear_drop, 66: block_arc})
BOX.update({91: block_arrow, 93: lru_arrow, 94: quad_arrow})
BOX.update({64: hollow_rect, 65: hollow_circle})
BOX.update({92: bent_arrow})


# Line-like shapes: frame at the start point

def head(kind, width, length, lw, end, flag_a, flag_b):
    m = max(lw, 0.1)
    e = 1 if lw < 2 else 0
    sx, sy = e + m * width, e + m * length
    deg = 270 if not flag_a and not flag_b else 90 if flag_a and not flag_b else 0 if flag_b and not flag_a else 180
    M = rot(deg)

    def place(x, y):
        return tuple(M @ np.array([x * sx, y * sy]) + np.array(end))
    if kind in (1, 2, 5):
        unit = {1: [(0, 0), (0.5, 1), (-0.5, 1)], 2: [(0, 0), (0.5, 1), (0, 2 / 3), (-0.5, 1)],
                5: [(0, -0.5), (0.5, 0), (0, 0.5), (-0.5, 0)]}[kind]
        return polygon([place(*u) for u in unit], True, kind == 2), False
    if kind == 3:
        return polygon([place(-0.5, 1), place(0, 0), place(0.5, 1)], False, True, False), True
    if kind in (4, 6):
        a, b = np.array(place(-0.5, -0.5)), np.array(place(0.5, 0.5))
        lo, hi = np.minimum(a, b), np.maximum(a, b)
        f = (rect_fig if kind == 4 else ellipse_fig)(lo[0], lo[1], hi[0] - lo[0], hi[1] - lo[1], False, True)
        return f, False
    f = Fig(place(-0.5, 0), False, False)
    f.line(place(0.5, 0))
    return f, True


def inset(kind, length, lw):
    return length * lw if kind == 1 else length * lw * 2 / 3 if kind == 2 else 0


def heads_of(p):
    out = {}
    for k in ('S', 'E'):
        if k + 'H' in p:
            out[k] = (int(p[k + 'H']), min(max(p.get(k + 'W', 3), 1), 32), min(max(p.get(k + 'L', 3), 1), 32))
    return out


def draw_heads(hs, lw, start, sa, sb, end, ea, eb, line_figs):
    fill = []
    for k, at, a, b in (('S', start, sa, sb), ('E', end, ea, eb)):
        if k in hs:
            f, stroked = head(hs[k][0], hs[k][1], hs[k][2], lw, at, a, b)
            (line_figs if stroked else fill).append(f)
    return fill


def line_outline(W, H, p, lw):
    hs = heads_of(p)
    length = math.hypot(W, H)
    si = inset(hs['S'][0], hs['S'][2], lw) if 'S' in hs else 0
    ei = inset(hs['E'][0], hs['E'][2], lw) if 'E' in hs else 0
    f = Fig((si, 0), False, False)
    f.line((length - ei, 0))
    figs = [f]
    fill = draw_heads(hs, lw, (0, 0), False, False, (length, 0), True, False, figs)
    return [figs, fill], math.degrees(math.atan2(H, W))


def toward(a, b, d):
    a, b = np.array(a, float), np.array(b, float)
    v = b - a
    n = np.hypot(*v)
    return tuple(a) if d <= 0 or n < 1e-9 else tuple(a + v / n * d)


def quarter(P, Q, diagonal, start_upper):
    x0, x1 = min(P[0], Q[0]), max(P[0], Q[0])
    y0, y1 = min(P[1], Q[1]), max(P[1], Q[1])
    up, lo = ((x0, y0), (x1, y1)) if diagonal else ((x1, y0), (x0, y1))
    s, e = (up, lo) if start_upper else (lo, up)
    f = Fig(s, False, False)
    f.arc(e, (abs(e[0] - s[0]), abs(e[1] - s[1])), True)
    return f


def elbow_outline(W, H, p, lw):
    hs = heads_of(p)
    bend = min(max(p.get('P0', 0.5), -2), 3)
    b = 0 if abs(bend) < 0.05 else 1 if abs(bend - 1) < 0.05 else bend
    if b == 0:
        pts = [(0, 0), (0, H), (W, H)]
    elif b == 1:
        pts = [(0, 0), (W, 0), (W, H)]
    else:
        pts = [(0, 0), (b * W, 0), (b * W, H), (W, H)]
    pts[0] = toward(pts[0], pts[1], inset(hs['S'][0], hs['S'][2], lw) if 'S' in hs else 0)
    pts[-1] = toward(pts[-1], pts[-2], inset(hs['E'][0], hs['E'][2], lw) if 'E' in hs else 0)

    def side(P, A, B):
        return (P[1] - A[1]) * (B[0] - A[0]) - (B[1] - A[1]) * (P[0] - A[0])
    if not p.get('P2', 0):
        figs = [polygon(pts, False, True, False)]
    elif len(pts) == 4:
        M = (b * W, H / 2)
        d1 = side(pts[0], pts[1], pts[2]) > 0
        d2 = side(pts[3], pts[1], pts[2]) < 0
        figs = [quarter(pts[0], M, d1, (H < 0) != d1), quarter(M, pts[3], d2, (H < 0) == d2)]
    else:
        figs = [quarter(pts[0], pts[-1], (W < 0) == (H < 0), (b == 1) != (W < 0))]
    sa = (b == 0 and H < 0) or (b != 0 and b * W < 0)
    ea = (b == 1 and H >= 0) or (b != 1 and W > b * W)
    fill = draw_heads(hs, lw, (0, 0), sa, b == 0, (W, H), ea, b == 1, figs)
    return [figs, fill]


def curve_outline(W, H, p):
    c1 = (p.get('P0x', W / 2), p.get('P0y', 0))
    c2 = (p.get('P1x', W / 2), p.get('P1y', H))
    f = Fig((0, 0), False, False)
    f.cubic(c1, c2, (W, H))
    return [f]


# Right-pointing block arrows

def tip_base_arrow(default, chevron):
    def outline(W, H, p):
        L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
        t = min(max(p.get('P0', default), -1), 1)
        if near(t, 1):
            return [rect_fig(L, T, W, H)]
        if chevron:
            b = t * W / 2
            if W / 2 + b < 1:
                b = 1 - W / 2
            return [polygon([(L, T), (b, T), (R, 0), (b, B), (L, B), (-b, 0)])]
        if near(t, -1):
            return [polygon([(L, B), (L, T), (R, 0)])]
        c = t * W / 2
        return [polygon([(L, B), (L, T), (c, T), (R, 0), (c, B)])]
    return outline


def notched_points(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    s = min(max(p.get('SL', 0.5), 0), 2)
    sw = min(max(p.get('P0', 0.3), 0), 1)
    if near(s, 2):
        pts = [(L, T), (R, 0), (L, B)]
        if near(sw, 0):
            return pts
        u = sw * H / 2
        if H / 2 - u < 1:
            u = H / 2 - 1
        return pts + [(L, u), (L + sw * W, 0), (L, -u)]
    c = max(s * W / 2, 1)
    pts = [(R - c, T), (R, 0), (R - c, B)]
    if near(sw, 0):
        return pts + [(L, B), (L + c, 0), (L, T)]
    g = max(sw * H / 2, 1)
    return pts + [(R - c, g), (L, g), (L + sw * W, 0), (L, -g), (R - c, -g)]


def striped_points(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    s = min(max(p.get('SL', 0.5), 0), 1.5)
    sw = min(max(p.get('P0', 0.3), 0.1), 1)
    c, e = max(s * W / 2, 1), 0.2 * min(W, H)
    if near(sw, 1):
        return [(R - c, T), (R, 0), (R - c, B), (L + e, B), (L + e, T)]
    g = max(sw * H / 2, 1)
    return [(R - c, -g), (R - c, T), (R, 0), (R - c, B), (R - c, g), (L + e, g), (L + e, -g)]


def striped_outline(W, H, p):
    L = -W / 2
    sw = min(max(p.get('P0', 0.3), 0.1), 1)
    u, k = min(W, H) * 0.2 / 5, sw * H / 2
    return [polygon(striped_points(W, H, p)), rect_fig(L, -k, u, 2 * k), rect_fig(L + 2 * u, -k, 2 * u, 2 * k)]


BOX.update({98: tip_base_arrow(0.5, False), 99: tip_base_arrow(-0.5, True),
            97: lambda W, H, p: [polygon(notched_points(W, H, p))], 96: striped_outline})


# Arrow callouts: the four parameters pass their setters in loading order, with corrections

class CalloutParams:
    CREATION = {100: [0.8, 0.5, 0.5, 0.5], 101: [0.8, 0.3, 0.5, 0.3], 102: [0.4, 0.4, 0.2, 0.4]}

    def __init__(self, code, W, H):
        self.code, self.W, self.H = code, W, H
        self.v = list(self.CREATION[code])  # head width, head length, shaft width, box width
        self.k = 1 if W <= H else max(H / W, 0.1 + 0.05)

    @staticmethod
    def bound(x, lo, hi):
        x = lo if x < lo else x
        return hi if x > hi else x

    def store(self, i, x):
        if abs(x - self.v[i]) < 0.001:
            return False
        self.v[i] = x
        return True

    def set(self, i, x):
        if not math.isfinite(x):
            return
        hw, hl, sw, bw = self.v
        if self.code == 102:
            k = self.k
            lims = [(0.1, k - 0.05), (0.05, k - 0.05 - 0.05), (0, k - 0.05 - 0.05 - 0.05), (0.05, k - 0.05 - 0.05)]
            x = self.bound(x, *lims[i])
            if not self.store(i, x):
                return
            if i == 0:
                if self.v[2] > x - 0.05: self.set(2, x - 0.05)
                if self.v[1] > k - x: self.set(1, k - x)
            elif i == 1:
                if self.v[0] > k - x: self.set(0, k - x)
                if self.v[3] > k - 0.05 - x: self.set(3, k - 0.05 - x)
            elif i == 2:
                if self.v[0] < x + 0.05: self.set(0, x + 0.05)
                if self.v[3] < x + 0.05: self.set(3, x + 0.05)
            else:
                if self.v[2] > x - 0.05: self.set(2, x - 0.05)
                if self.v[1] > k - 0.05 - x: self.set(1, k - 0.05 - x)
            return
        top = 1.95 if self.code == 100 else 0.95
        hi = 1.9 if self.code == 100 else 0.95 - 0.05
        lims = [(0.05, 1), (0.05, hi), (0, 0.95), (0.05, hi)]
        x = self.bound(x, *lims[i])
        if abs(x - self.v[i]) < 0.001:
            return
        if i == 0 and sw > x - 0.05: self.set(2, x - 0.05)
        if i == 1 and bw > top - x: self.set(3, top - x)
        if i == 2 and hw < x + 0.05: self.set(0, x + 0.05)
        if i == 3 and hl > top - x: self.set(1, top - x)
        self.v[i] = x

    def load(self, p):
        for i, key in enumerate(('SW', 'SL', 'P0', 'P1')):
            self.set(i, p.get(key, self.CREATION[self.code][i]))
        return self.v


def callout_points(code, W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    hw, hl, sw, bw = CalloutParams(code, W, H).load(p)
    if code == 102:
        S, q, g, m = W * hw / 2, W * sw / 2, W * hl / 2, W * bw / 2
        up = [(-q, T + g), (-S, T + g), (0, T), (S, T + g), (q, T + g), (q, -m), (m, -m)]
        right = [(m, -q), (R - g, -q), (R - g, -S), (R, 0), (R - g, S), (R - g, q), (m, q), (m, m)]
        down = [(q, m), (q, B - g), (S, B - g), (0, B), (-S, B - g), (-q, B - g), (-q, m), (-m, m)]
        left = [(-m, q), (L + g, q), (L + g, S), (L, 0), (L + g, -S), (L + g, -q), (-m, -q), (-m, -m), (-q, -m)]
        return up + right + down + left
    b, c = max(H * hw / 2, 3), max(H * sw / 2, 1)
    f, e = W * hl / 2, W * bw / 2
    head = [(R - f, -c), (R - f, -b), (R, 0), (R - f, b), (R - f, c)]
    if code == 100:
        return head + [(L + e, c), (L + e, B), (L, B), (L, T), (L + e, T), (L + e, -c)]
    return head + [(e, c), (e, B), (-e, B), (-e, c), (L + f, c), (L + f, b), (L, 0), (L + f, -b), (L + f, -c),
                   (-e, -c), (-e, T), (e, T), (e, -c)]


BOX.update({c: (lambda code: lambda W, H, p: [polygon(callout_points(code, W, H, p))])(c) for c in (100, 101, 102)})


# Curved arrow: front part (child 0) and back part (child 1)

def curved_arrow(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    flip = bool(p.get('P0', 0))
    hw, hl, bw = 0.8, 0.5, 0.4

    def set_hw(v):
        nonlocal hw
        v = min(max(v, 0.05), 1)
        if abs(v - hw) < 0.001:
            return
        hw = v
        if bw > v - 0.05:
            set_bw(v - 0.05)

    def set_bw(v):
        nonlocal bw
        v = min(max(v, 0), 0.95)
        if abs(v - bw) < 0.001:
            return
        bw = v
        if hw < v + 0.05:
            set_hw(v + 0.05)
    set_hw(p.get('SW', 0.8))
    hl = min(max(p.get('SL', 0.5), 0.05), 1.8)
    set_bw(p.get('P1', 0.4))
    b, h, t = max(W * hw / 2, 3), H * hl / 2, max(W * bw / 2, 1)
    o = (b - t) / 2
    rx, ry = ((W - b) + o) / 2, H
    c1, c2 = (L + rx, T), (L + rx + t, T)
    x1 = c1[0] + rx * math.cos(math.asin(min(max(h / ry, -1), 1)))
    xh = x1 - o + b
    tip = (R - b / 2, T)
    S = (c1[0] + t / 2, T + ry * math.sin(math.acos(min(max(t / 2 / rx, -1), 1))))
    m = -1 if flip else 1

    def at(q):
        return (m * q[0], q[1])
    r = (rx, ry)
    front = Fig(at(S), True, True)
    front.arc(at((c2[0], B)), r, flip)
    front.arc(at((xh - o, T + h)), r, flip)
    for q in ((xh - o, T + h), (xh, T + h), tip, (xh - b, T + h), (xh - b + o, T + h)):
        front.line(at(q))
    front.arc(at(S), r, not flip)
    back = Fig(at((L, T)), True, True)
    back.arc(at((c1[0], B)), r, flip)
    back.line(at((c2[0], B)))
    back.arc(at((L + t, T)), r, not flip)
    return [[front], [back]]


# Shapes of several vector children: one list of figures per child.
MULTI = dict(SOLIDS)
MULTI.update({103: curved_arrow})


# Moon and bevel

def moon(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    t = min(max(p.get('P0', 0.25), 0.05), 1)
    ri = (1 - t) * W
    f = Fig((R, B), True, True)
    f.arc((L, 0), (W, H / 2), True)
    f.arc((R, T), (W, H / 2), True)
    if ri >= 3:
        f.arc((R - ri, 0), (ri, H / 2), False)
        f.arc((R, B), (ri, H / 2), False)
    else:
        f.line((R, B))
    return [f]


def bevel(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    k = H / W if W > H else 1
    w = min(max(p.get('P0', 0.25), 0), k)
    d = w * W / 2
    TL, TR, BL, BR, O = (L, T), (R, T), (L, B), (R, B), (0, 0)
    if near(w, 0):
        return [[rect_fig(L, T, W, H)], [], []]
    if near(w, 1) and abs(W - H) < 0.001:
        return [[], [polygon([TL, O, BL]), polygon([TL, O, TR])], [polygon([TR, O, BR]), polygon([BL, O, BR])]]
    if near(w, 1):
        top, bottom = (0, T + d), (0, B - d)
        return [[], [polygon([TL, top, TR]), polygon([TL, top, bottom, BL])],
                [polygon([BL, bottom, BR]), polygon([TR, top, bottom, BR])]]
    if k < 1 and near(w, k):
        left, right = (L + d, 0), (R - d, 0)
        return [[], [polygon([TL, left, BL]), polygon([TL, left, right, TR])],
                [polygon([TR, right, BR]), polygon([BL, left, right, BR])]]
    iTL, iTR, iBL, iBR = (L + d, T + d), (R - d, T + d), (L + d, B - d), (R - d, B - d)
    return [[rect_fig(L + d, T + d, W - 2 * d, H - 2 * d)],
            [polygon([TL, iTL, iBL, BL]), polygon([TL, iTL, iTR, TR])],
            [polygon([TR, iTR, iBR, BR]), polygon([BL, iBL, iBR, BR])]]


BOX.update({71: moon})
MULTI.update({72: bevel})


# U-turn arrow: flip, rounding, radius and tip offset as stored, the rest through the setters

class UTurn:
    def __init__(self, W, H, p):
        self.W, self.q = W, max(H / W, 0.05)
        self.flip, self.rounded = bool(p.get('P1', 0)), bool(p.get('P2', 0))
        stored = lambda k: 0 if abs(p.get(k, 0)) > 1e6 else p.get(k, 0)
        self.r, self.tip = stored('P3'), stored('P5')
        self.hw, self.hl, self.sw = 0.9, 0.5, 0.5
        self.set_hl(p.get('SL', 0.5))
        self.set_sw(p.get('P4', 0.5))
        self.set_hw(p.get('SW', 0.9))

    def set_r(self, v):
        if not self.rounded:
            return
        lim = self.W / 2 * min(1 - (self.hw - self.sw) / 2, 2 * self.q - 0.05 - self.hl - self.tip)
        self.r = 0 if v < 0 else min(v, lim)

    def set_hw(self, v):
        v = min(max(v, 0.05), 1)
        if abs(v - self.hw) < 0.001:
            return
        self.hw = v
        if v - 0.05 < self.sw:
            self.set_sw(v - 0.05)
        else:
            self.set_r(self.r)

    def set_hl(self, v):
        lim = max(2 * self.q - self.sw - 0.05 - self.tip, 0.05)
        v = min(max(v, 0.05), lim)
        if abs(v - self.hl) < 0.001:
            return
        self.hl = v
        self.set_r(self.r)

    def set_tip(self, v):
        v = 0 if v < 0 else min(v, 2 * self.q - self.sw - 0.05 - self.hl)
        if abs(v - self.tip) < 0.001:
            return
        self.tip = v
        self.set_r(self.r)

    def set_sw(self, v):
        v = 0 if v < 0 else min(v, min(0.95, 2 * self.q - 0.05 - 0.05))
        if abs(v - self.sw) < 0.001:
            return
        self.sw = v
        if self.hw < v + 0.05:
            self.set_hw(v + 0.05)
        Y = 2 * self.q - 0.05 - self.sw
        if self.hl + self.tip > Y:
            if self.tip + 0.05 > Y:
                self.set_hl(0.05)
                self.set_tip(Y - 0.05)
            else:
                self.set_hl(Y - self.tip)
        else:
            self.set_r(self.r)


def uturn(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    u = UTurn(W, H, p)
    b, c = max(W * u.hw / 2, 3), max(W * u.hl / 2, 1)
    d, e = max(W * u.tip / 2, 1), max(W * u.sw / 2, 1)
    f = (b - e) / 2
    pts = [(R - b + f, T + c + d), (R - b, T + c + d), (R - b / 2, T + d), (R, T + c + d), (R - f, T + c + d),
           (R - f, B), (L, B), (L, T), (L + e, T), (L + e, B - e), (R - b + f, B - e)]
    m = -1 if u.flip else 1
    P = [(m * x, y) for x, y in pts]
    r = u.r
    if not u.rounded or r <= 1:
        return [polygon(P)]
    s = W * u.sw / 2
    fig = Fig(P[0], True, True)
    for q in P[1:5]:
        fig.line(q)
    fig.line((P[5][0], P[5][1] - r))
    fig.arc((P[5][0] - m * r, P[5][1]), (r, r), not u.flip)
    fig.line((P[6][0] + m * r, P[6][1]))
    fig.arc((P[6][0], P[6][1] - r), (r, r), not u.flip)
    if r > s + 1:
        ri = r - s
        fig.line(P[7])
        fig.line(P[8])
        fig.line((P[9][0], P[9][1] - ri))
        fig.arc((P[9][0] + m * ri, P[9][1]), (ri, ri), u.flip)
        fig.line((P[10][0] - m * ri, P[10][1]))
        fig.arc((P[10][0], P[10][1] - ri), (ri, ri), u.flip)
    else:
        for q in P[7:11]:
            fig.line(q)
    return [fig]


BOX.update({95: uturn})
# Speech balloons: body and tail as one figure

def tail_side(P, W, H):
    u, v = P[0] / W, P[1] / H
    if u + v < 0:
        return 'top' if v < u or (v == u and u < -0.5) else 'left'
    if u + v > 0:
        return 'right' if v < u or (v == u and u <= 0.5) else 'bottom'
    return 'top' if v < u else 'bottom' if v > u else 'left'


def callout_tail(f, P, B1, B2, side, straight):
    if straight:
        f.line(P)
        f.line(B2)
        return
    a = 0 if side in ('top', 'bottom') else 1
    d1, d2, d = abs(B1[a] - P[a]), abs(B2[a] - P[a]), abs(B1[a] - B2[a])
    f.arc(P, (2 * abs(P[0] - B1[0]), 2 * abs(P[1] - B1[1])), d1 > d2 and d1 > 1.5 * d)
    f.arc(B2, (2 * abs(P[0] - B2[0]), 2 * abs(P[1] - B2[1])), d2 > d1 and d2 > 1.5 * d)


def rect_callout(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    straight, rounded = bool(p.get('P0', 0)), bool(p.get('P3', 0))
    tw, ratio = clamp(p.get('P1', 0.2), 0, 0.5), clamp(p.get('P4', 0), 0, 0.25)
    c = W / 2 * ratio
    c = c if rounded and c > 1 else 0
    s = W / 4
    if c and s - W / 2 * tw / 2 < c + 1:
        s = c + 1 + W / 2 * tw / 2
    P = (p['P2x'], p['P2y']) if 'P2x' in p else (s - W / 2, B + 10)
    r = min(W, H) / 2 * ratio
    rnd = rounded and r > 1
    Q = [(L, T + r), (L + r, T), (R - r, T), (R, T + r), (R, B - r), (R - r, B), (L + r, B), (L, B - r)]
    inside = L - 0.001 <= P[0] <= R + 0.001 and T - 0.001 <= P[1] <= B + 0.001
    if inside and not rnd:
        return [rect_fig(L, T, W, H)]
    if inside:
        f = Fig(Q[0], True, True)
        for i in range(1, 8):
            if i % 2:
                f.arc(Q[i], (r, r), True)
            else:
                f.line(Q[i])
        return [f]
    side = tail_side(P, W, H)
    S = W if side in ('top', 'bottom') else H
    b = S / 2 * tw
    m = S / 4
    if c and m - b / 2 < c + 1:
        m = c + 1 + b / 2
    sgn = -1 if (P[0] if side in ('top', 'bottom') else P[1]) < 0 else 1
    if side in ('top', 'bottom'):
        y = B if P[1] >= 0 else T
        e1, e2 = (sgn * (S / 2 - m - b / 2), y), (sgn * (S / 2 - m + b / 2), y)
        first = (e1[0] < e2[0]) == (side == 'top')
    else:
        x = R if P[0] >= 0 else L
        e1, e2 = (x, sgn * (S / 2 - m - b / 2)), (x, sgn * (S / 2 - m + b / 2))
        first = (e1[1] > e2[1]) == (side == 'left')
    B1, B2 = (e1, e2) if first else (e2, e1)
    corners = {'left': [(L, T), (R, T), (R, B), (L, B)], 'top': [(R, T), (R, B), (L, B), (L, T)],
               'right': [(R, B), (L, B), (L, T), (R, T)], 'bottom': [(L, B), (L, T), (R, T), (R, B)]}[side]
    if not rnd and straight:
        return [polygon([B1, P, B2] + corners)]
    f = Fig(B1, True, True)
    callout_tail(f, P, B1, B2, side, straight)
    if not rnd:
        for q in corners:
            f.line(q)
    else:
        k0 = {'left': 0, 'top': 2, 'right': 4, 'bottom': 6}[side]
        for k in range(8):
            if k % 2:
                f.arc(Q[(k0 + k) % 8], (r, r), True)
            else:
                f.line(Q[(k0 + k) % 8])
    return [f]


def param_angle(P, rx, ry):
    if P[0] == 0:
        t = 90 if P[1] > 0 else 270 if P[1] < 0 else 0
    else:
        t = math.degrees(math.atan((P[1] / P[0]) * (rx / ry)))
        if P[0] < 0:
            t += 180
    return t % 360


def circle_callout(W, H, p):
    rx, ry = W / 2, H / 2
    straight = bool(p.get('P0', 0))
    tw = clamp(p.get('P1', 0.2), 0, 0.5)
    a = math.radians(90 + tw * 180 / 2)
    P = (p['P2x'], p['P2y']) if 'P2x' in p else (math.cos(a) * rx + 15, math.sin(a) * ry + 15)
    if (P[0] / rx) ** 2 + (P[1] / ry) ** 2 <= 1:
        return [ellipse_fig(-rx, -ry, W, H)]
    span = tw * 180
    a1 = param_angle(P, rx, ry) - span / 2
    B1, B2 = ellipse_pt(rx, ry, a1), ellipse_pt(rx, ry, a1 + span)
    f = Fig(B1, True, True)
    callout_tail(f, P, B1, B2, tail_side(P, W, H), straight)
    arc_by_quarters(f, rx, ry, (a1 + span) % 360, 360 - span)
    return [f]


# Clouds: the design drawn on a square of side 9.7 about (5, 5)

CLOUD = [(1.1442, 3.4103),
         (1.0354, 2.3218), (1.5956, 1.3193), (2.3954, 1.1713), (2.7195, 1.1113), (3.0491, 1.201), (3.3313, 1.426),
         (3.6303, 0.65884), (4.3291, 0.36729), (4.8921, 0.77478), (4.9906, 0.84604), (5.0809, 0.93635), (5.1603, 1.0429),
         (5.3933, 0.407), (5.9606, 0.14865), (6.4275, 0.46586), (6.5567, 0.55365), (6.6694, 0.68063), (6.757, 0.83703),
         (7.1324, 0.23567), (7.7957, 0.16138), (8.2386, 0.67111), (8.4247, 0.88535), (8.5502, 1.1808), (8.5935, 1.5069),
         (9.2085, 1.7353), (9.5714, 2.6005), (9.4039, 3.4393), (9.3898, 3.5098), (9.3722, 3.5789), (9.351, 3.6461),
         (9.8443, 4.5202), (9.7236, 5.7729), (9.0813, 6.4442), (8.8814, 6.6532), (8.6453, 6.7885), (8.3957, 6.8371),
         (8.3901, 7.7774), (7.8251, 8.5336), (7.1336, 8.5261), (6.9026, 8.5235), (6.6766, 8.4341), (6.4806, 8.2678),
         (6.2467, 9.322), (5.4309, 9.9179), (4.6585, 9.5987), (4.3347, 9.4649), (4.055, 9.182), (3.867, 8.7982),
         (3.0761, 9.4475), (2.0496, 9.0982), (1.5741, 8.0181), (1.5681, 8.0045), (1.5623, 7.9908), (1.5565, 7.977),
         (1.0389, 8.0595), (0.57, 7.5568), (0.50925, 6.8542), (0.47686, 6.4797), (0.56769, 6.1049), (0.75752, 5.8296),
         (0.30935, 5.4705), (0.15879, 4.6823), (0.42126, 4.0691), (0.57268, 3.7153), (0.83825, 3.4814), (1.1363, 3.4394)]
SCALLOPS = [(1.3158, 5.9657), (1.1245, 5.9861), (0.93316, 5.9259), (0.76755, 5.7932),
            (1.7995, 7.8534), (1.7226, 7.8951), (1.6419, 7.9229), (1.5597, 7.936),
            (3.8665, 8.7605), (3.8086, 8.6424), (3.7602, 8.5161), (3.722, 8.3839),
            (6.5393, 7.8214), (6.5307, 7.9616), (6.5114, 8.1001), (6.4815, 8.2347),
            (7.6868, 5.2681), (8.1206, 5.5555), (8.3944, 6.1563), (8.3905, 6.8125),
            (9.3466, 3.6232), (9.2764, 3.8467), (9.1691, 4.0449), (9.0333, 4.2023),
            (8.5947, 1.4745), (8.6067, 1.5647), (8.6123, 1.6563), (8.6113, 1.748),
            (6.5936, 1.1554), (6.6344, 1.0293), (6.6885, 0.91177), (6.7541, 0.80664),
            (5.0922, 1.3217), (5.1088, 1.2174), (5.1349, 1.1163), (5.1699, 1.0208),
            (3.3302, 1.4238), (3.4323, 1.5052), (3.5268, 1.6032), (3.6115, 1.7156),
            (1.1933, 3.7174), (1.171, 3.6169), (1.1546, 3.5143), (1.1442, 3.4103)]


def cloud_children(W, H, p, balloon):
    def m(q):
        return ((q[0] - 5) * W / 9.7, (q[1] - 5) * H / 9.7)
    pts = [m(q) for q in CLOUD]
    f = Fig(pts[0], True, True)
    for i in range(1, 67, 3):
        f.cubic(pts[i], pts[i + 1], pts[i + 2])
    outline = [f]
    if balloon:
        mm = min(W, H) / 2
        P = np.array((p['P0x'], p['P0y']) if 'P0x' in p else (-mm, H / 2 + mm), float)
        if np.hypot(*P) >= 0.001:
            rx, ry = W / 2, H / 2
            t = math.radians(param_angle(P, rx, ry))
            E = np.array((rx * math.cos(t), ry * math.sin(t)))
            u = min(W, H) * 0.35 / 12
            D = np.hypot(*(E - P))
            g = (D - 11 * u) / 3
            d = (E - P) / D if D > 1e-9 else -P / np.hypot(*P)
            c = P.copy()
            for i in (1, 2, 3):
                r = i * u
                outline.append(ellipse_fig(c[0] - r, c[1] - r, 2 * r, 2 * r))
                c = c + d * (2 * i * u + u + g)
    sc = [m(q) for q in SCALLOPS]
    strokes = []
    for i in range(0, 44, 4):
        s = Fig(sc[i], False, False)
        s.cubic(sc[i + 1], sc[i + 2], sc[i + 3])
        strokes.append(s)
    return [outline, strokes]


def legend(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    rounded = bool(p.get('P0', 0))
    ratio = clamp(p.get('P1', 0), 0, 0.25)
    ax, ay = p.get('P2x', 0), p.get('P2y', 1)
    count = int(clamp(math.trunc(p.get('P3', 1)), 1, 3))
    r = min(W, H) / 2 * ratio
    A = [ax * W / 2, ay * H / 2]
    if rounded and r > 1 and abs(A[0]) > R - r and abs(A[1]) > B - r:
        C = (math.copysign(W / 2 - r, ax), math.copysign(H / 2 - r, ay))
        if abs(ax) == 1:
            f = clamp((A[1] - C[1]) / r, -1, 1)
            A[0] = C[0] + (1 if ax >= 0 else -1) * math.cos(math.asin(f)) * r
        elif abs(ay) == 1:
            f = clamp((A[0] - C[0]) / r, -1, 1)
            A[1] = C[1] + (1 if ay >= 0 else -1) * math.sin(math.acos(f)) * r
    pts = [(A[0], A[1] + 10), (0, 0), (0, 0)]
    for i in range(count):
        k = 'P%d' % (4 + i)
        if k + 'x' in p:
            pts[i] = (p[k + 'x'], p[k + 'y'])
    if rounded and r > 1:
        body = Fig((L, T + r), True, True)
        for q, arc in (((L + r, T), 1), ((R - r, T), 0), ((R, T + r), 1), ((R, B - r), 0), ((R - r, B), 1),
                       ((L + r, B), 0), ((L, B - r), 1)):
            if arc:
                body.arc(q, (r, r), True)
            else:
                body.line(q)
    else:
        body = polygon([(L, T), (R, T), (R, B), (L, B)])
    return [[body], [polygon([tuple(A)] + pts[:count], False, True, False)]]


def folded(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    ratio = clamp(p.get('P0', 0.25), 0, 1)
    if abs(ratio) < 0.001:
        return [[rect_fig(L, T, W, H)], []]
    k = ratio * min(W, H) / 2
    P1, P2 = (R - k, B), (R, B - k)
    t = k / 2 * math.tan(math.radians(31))
    F = ((P1[0] + P2[0]) / 2 - t, (P1[1] + P2[1]) / 2 - t)
    return [[polygon([P1, (L, B), (L, T), (R, T), P2])], [polygon([P1, F, P2])]]


def scroll(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    flip, ratio = bool(p.get('P0', 0)), p.get('P1', 0.25)
    if abs(ratio) < 0.001:
        return [[rect_fig(L, T, W, H)], []]
    s = min(W, H) * ratio / 4
    h = s / 2
    A, K, C, D = (L + 3 * s, T + s), (R - s, T + s), (L + s, B - s), (R - 3 * s, B - s)

    def P(x, y):
        return (-x if flip else x, y)

    def fig(x, y, steps):
        f = Fig(P(x, y), True, True)
        for st in steps:
            if st[0] == 'l':
                f.line(P(st[1], st[2]))
            else:
                f.arc(P(st[1], st[2]), (st[3], st[3]), st[4] != flip)
        return f
    f1 = fig(C[0] + s, C[1], [('a', C[0], C[1] + s, s, True), ('a', C[0] - s, C[1], s, True),
                              ('a', C[0], C[1] - s, s, True), ('a', C[0], C[1], h, True)])
    f2 = fig(C[0], C[1] - s, [('a', C[0], C[1], h, True), ('l', C[0] + s, C[1]), ('l', C[0] + s, C[1] - s)])
    f3 = fig(A[0] + s, A[1], [('a', A[0], A[1] + s, s, True), ('a', A[0], A[1], h, True)])
    f4 = fig(A[0], A[1] + s, [('a', A[0] + s, A[1], s, False), ('a', A[0], A[1] - s, s, False), ('l', K[0], K[1] - s),
                              ('a', K[0] + s, K[1], s, True), ('a', K[0], K[1] + s, s, True)])
    f5 = fig(A[0], A[1], [('a', A[0], A[1] + s, h, False), ('l', K[0] - s, K[1] + s), ('l', D[0] + s, D[1]),
                          ('a', D[0], D[1] + s, s, True), ('l', C[0], C[1] + s), ('a', C[0] + s, C[1], s, False),
                          ('l', A[0] - s, A[1]), ('a', A[0], A[1] - s, s, True), ('a', A[0] + s, A[1], s, True)])
    return [[f2, f4, f5], [f1, f3]]


def wave(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    n = int(clamp(math.trunc(p.get('P0', 2)), 1, 3))
    height = p.get('P1', 0.25)
    if abs(height) < 0.001:
        return [[rect_fig(L, T, W, H)]]
    d = height * H
    e, c = d / 2, W / (4 * n)
    r = (1.5 * c, abs(2 * d))
    f = Fig((L, T + e), True, True)
    x = L
    for i in range(n):
        f.arc((x + 2 * c, T + e), r, True)
        x += 4 * c
        f.arc((x, T + e), r, False)
    f.line((R, B - e))
    x = R
    for i in range(n):
        f.arc((x - 2 * c, B - e), r, True)
        x -= 4 * c
        f.arc((x, B - e), r, False)
    return [[f]]


def ribbon(W, H, p):
    L, T, R, B = -W / 2, -H / 2, W / 2, H / 2
    flip, curved = bool(p.get('P0', 0)), bool(p.get('P1', 0))
    cw, f = p.get('P2', 0.5) * W / 2, p.get('P3', 0.25) * H / 2
    folded = abs(p.get('P3', 0.25)) >= 0.001

    def make(mirror):
        def P(x, y):
            return ((-x if mirror else x), (-y if flip else y))

        def fig(x, y, steps):
            fg = Fig(P(x, y), True, True)
            for st in steps:
                if st[0] == 'l':
                    fg.line(P(st[1], st[2]))
                else:
                    fg.arc(P(st[1], st[2]), st[3], st[4] != (mirror != flip))
            return fg

        def poly(points):
            return polygon([P(*q) for q in points])
        return fig, poly
    outline, folds = [], []
    if not curved:
        r = (W / 32, f / 4)
        for mirror in (False, True):
            fig, _ = make(mirror)
            if folded:
                folds.append(fig(-cw + W / 8, T + f / 4, [('a', -cw + W / 8 - W / 32, T + f / 2, r, True),
                                                          ('l', -cw + W / 32, T + f / 2), ('a', -cw, T + 3 * f / 4, r, False),
                                                          ('a', -cw + W / 32, T + f, r, False), ('l', -cw + W / 8, T + f)]))
            outline.append(fig(L, T, [('l', L + W / 8, T + (H - f) / 2), ('l', L, B - f), ('l', -cw, B - f),
                                      ('l', -cw, T + 3 * f / 4), ('a', -cw + W / 32, T + f / 2, r, True),
                                      ('l', -cw + W / 8 - W / 32, T + f / 2), ('a', -cw + W / 8, T + f / 4, r, False),
                                      ('a', -cw + W / 8 - W / 32, T, r, False)]))
        fig, _ = make(False)
        outline.append(fig(-cw, T + 3 * f / 4, [('a', -cw + W / 32, T + f, r, False), ('l', cw - W / 32, T + f),
                                                ('a', cw, T + 3 * f / 4, r, False), ('l', cw, B - f / 4),
                                                ('a', cw - W / 32, B, r, True), ('l', -cw + W / 32, B),
                                                ('a', -cw, B - f / 4, r, True)]))
        return [outline, folds]
    if f <= H / 3:
        for mirror in (False, True):
            _, poly = make(mirror)
            if folded:
                folds.append(poly([(-cw + W / 8, T), (-cw, T + f), (-cw + W / 8, T + f)]))
        for mirror in (False, True):
            _, poly = make(mirror)
            outline.append(poly([(L, T), (L + W / 8, T + (H - f) / 2), (L, T + H - f), (-cw, T + H - f), (-cw, T + f),
                                 (-cw + W / 8, T)]))
        outline.append(rect_fig(-cw, T if flip else T + f, 2 * cw, H - f))
        return [outline, folds]
    g = f - H / 3
    rx, ry = 0.642 * W, 4 * g
    D, Yt = 2 * H / 3 - g, T - 2.5 * g
    Ym = Yt + D / 2
    r = (rx, ry)

    def e(x):
        c = clamp(x / rx, -1, 1)
        return ry * math.sqrt(1 - c * c)
    fig, _ = make(False)
    outline.append(fig(-cw, Ym + e(cw), [('a', cw, Ym + e(cw), r, False), ('l', cw, B - 4 * g + e(cw)),
                                         ('a', -cw, B - 4 * g + e(cw), r, True)]))
    for mirror in (False, True):
        fig, _ = make(mirror)
        outline.append(fig(L, T, [('a', -cw + W / 8, Yt + e(-cw + W / 8), r, False), ('l', -cw, Ym + e(cw)),
                                  ('l', -cw, Yt + D + e(cw)), ('a', L, T + D, r, True), ('l', L + W / 8, Ym + e(3 * W / 8))]))
    for mirror in (False, True):
        fig, _ = make(mirror)
        folds.append(fig(-cw + W / 8, Yt + e(-cw + W / 8), [('l', -cw, Ym + e(cw)),
                                                              ('a', -cw + W / 8, Ym + e(-cw + W / 8), r, False)]))
    return [outline, folds]


BOX.update({104: rect_callout, 105: circle_callout})
CHILDREN = {111: ribbon, 106: legend, 108: folded, 110: scroll, 109: wave, 73: lambda W, H, p: cloud_children(W, H, p, False), 107: lambda W, H, p: cloud_children(W, H, p, True)}


def transform(fig, M, t, angle):
    def tp(v):
        return M @ v + t
    out = Fig(tp(fig.start), fig.closed, fig.filled)
    for s in fig.segs:
        if s[0] == 5:
            out.segs.append((5, s[1], [tp(s[2][0])], s[3], s[4]))
        else:
            out.segs.append((s[0], s[1], [tp(v) for v in s[2]]))
    return out


def emit(out, children):
    out.write('case\n')
    for i, figs in enumerate(children):
        out.write('child %d\n' % i)
        for f in figs:
            out.write('fig %d %d %.9g %.9g\n' % (f.closed, f.filled, f.start[0], f.start[1]))
            for s in f.segs:
                vals = [c for v in s[2] for c in v]
                if s[0] == 5:
                    vals += [s[3][0], s[3][1], 1 if s[4] else 0]
                out.write('seg %d %d %s\n' % (s[0], s[1], ' '.join('%.9g' % v for v in vals)))
    out.write('end\n')


def main():
    out = open(sys.argv[2], 'w')
    for line in open(sys.argv[1]):
        parts = line.split()
        if not parts:
            continue
        code, W, H, angle, lw = int(parts[0]), float(parts[1]), float(parts[2]), float(parts[3]), float(parts[4])
        p = {k: float(v) for k, v in (t.split('=') for t in parts[5:])}
        origin = np.array([-W / 2, -H / 2])
        if code in MULTI:
            children = MULTI[code](W, H, p)
            M, t = rot(angle), np.zeros(2)
        elif code in BOX:
            children = [BOX[code](W, H, p)]
            M, t = rot(angle), np.zeros(2)
        elif code in CHILDREN:
            children = CHILDREN[code](W, H, p)
            M, t = rot(angle), np.zeros(2)
        elif code == 1:
            children, direction = line_outline(W, H, p, lw)
            M, t = rot(direction), origin
        elif code == 4:
            children = elbow_outline(W, H, p, lw)
            M, t = rot(angle), origin
        else:
            children = [curve_outline(W, H, p)]
            M, t = np.eye(2), origin
        emit(out, [[transform(f, M, t, angle) for f in figs] for figs in children])


main()
