#!/usr/bin/python3
"""Expected rows of tests/content/shapes/shape_handles_test.cpp, recomputed from the box editing
rules with numpy: a box grip dragged to a local point under the drag flags (constrain 0x100000,
from centre 0x200000), the rotation grip's turn, and the device points of the grips of a turned
box under a scaled view. Prints C++ initialisers to paste into the test."""
import numpy as np

C, F = 0x100000, 0x200000
POS = np.array([20.0, 10.0])
SIZE = np.array([100.0, 50.0])


def keep_aspect(size, r, left_moving, top_moving):
    x, y, w, h = r
    if abs(size[0]) < 1e-3 or abs(size[1]) < 1e-3:
        return r
    kx, ky = w / size[0], h / size[1]
    if kx > ky:
        nh = size[1] * kx
        if top_moving:
            y += h - nh
        h = nh
    else:
        nw = size[0] * ky
        if left_moving:
            x += w - nw
        w = nw
    return [x, y, w, h]


def drag(kind, p, flags, pos=POS, size=SIZE):
    r = [-size[0] / 2, -size[1] / 2, size[0], size[1]]
    t0 = np.array(r[:2])
    right, bottom = r[0] + r[2], r[1] + r[3]
    c = bool(flags & C)

    def left(v):
        r[0], r[2] = v, right - v

    def top(v):
        r[1], r[3] = v, bottom - v

    if kind == 3:
        left(min(p[0], right - 3)); top(min(p[1], bottom - 3))
        if c: r = keep_aspect(size, r, True, True)
    elif kind == 4:
        r[2] = max(p[0], r[0] + 3) - r[0]; top(min(p[1], bottom - 3))
        if c: r = keep_aspect(size, r, False, True)
    elif kind == 5:
        left(min(p[0], right - 3)); r[3] = max(p[1], r[1] + 3) - r[1]
        if c: r = keep_aspect(size, r, True, False)
    elif kind == 6:
        r[2] = max(p[0], r[0] + 3) - r[0]; r[3] = max(p[1], r[1] + 3) - r[1]
        if c: r = keep_aspect(size, r, False, False)
    elif kind in (7, 9):
        if kind == 7: left(min(p[0], right - 3))
        else: r[2] = max(p[0], r[0] + 3) - r[0]
        if c:
            r[3] = -1; r = keep_aspect(size, r, False, False)
    elif kind in (8, 10):
        if kind == 8: top(min(p[1], bottom - 3))
        else: r[3] = max(p[1], r[1] + 3) - r[1]
        if c:
            r[2] = -1; r = keep_aspect(size, r, False, False)
    if c or not (flags & F):
        new_pos = pos + (np.array(r[:2]) - t0)
        new_size = np.array(r[2:])
    else:
        # Shrinking about the centre stops at 3 by 3.
        d = np.maximum(np.array(r[2:]) - size, (3 - size) / 2)
        new_pos = pos - d
        new_size = size + 2 * d
    # The setters' minimum.
    new_size = np.where(new_size > 3, new_size, np.where(new_size < -3, -new_size, 3.0))
    return new_pos, new_size


TARGETS = {3: (-70, -45), 4: (65, -40), 5: (-58, 41), 6: (90, 37), 7: (-80, 5), 8: (3, -60), 9: (75, -4),
           10: (-6, 50)}
rows = []
for kind, target in TARGETS.items():
    for flags in (0, C, F, C | F):
        rows.append((kind, target, flags) + drag(kind, np.array(target, float), flags))
# Past the opposite corner; the right edge to width 200 under constrain; the bottom-right corner
# by (+10, +10) from the centre, and with both flags.
for kind, target, flags in ((3, (80, 40), 0), (9, (150, 0), C), (6, (60, 35), F), (6, (60, 35), C | F),
                            (3, (80, 40), F), (7, (45, 0), F)):
    rows.append((kind, target, flags) + drag(kind, np.array(target, float), flags))

names = {0: "0", C: "kC", F: "kF", C | F: "kC | kF"}
print("// kind, local target, flags, position, size")
for kind, t, flags, p, s in rows:
    print(f"      {{{kind}, {{{t[0]}, {t[1]}}}, {names[flags]}, {{{p[0]:.6f}, {p[1]:.6f}}}, {{{s[0]:.6f}, {s[1]:.6f}}}}},")


def vec_angle(v):
    n = np.hypot(*v)
    if n < 1e-3:
        return 0.0
    a = np.degrees(np.arccos(np.clip(v[0] / n, -1, 1)))
    return -a if v[1] < 0 else a


def add360(a, b):
    f = lambda v: (v % 360) - 360 if (v % 360) > 180 else (v % 360)
    return (f(a) + f(b)) % 360


print("// rotation: grip at (0, -25 - d), target at angle of the turn; expected angle")
for turn, constrain in ((90, False), (52, True), (53, True), (37, False), (-20, False), (-20, True)):
    a1 = vec_angle((0, -40))
    target = 80 * np.array([np.cos(np.radians(-90 + turn)), np.sin(np.radians(-90 + turn))])
    ang = add360(0, -add360(a1, -vec_angle(target)))
    if constrain:
        ang = np.floor((ang + 7.5) / 15) * 15
    print(f"      {{{turn}, {'true' if constrain else 'false'}, {ang % 360:.6f}}},")

# Grips in device space: box at POS, SIZE, turned by 30 degrees, view x2 moved by (40, 60); the
# rotation grip sits (distance 20 + size 7) device units, 13.5 content units, above the top edge.
a = np.radians(30)
R = np.array([[np.cos(a), -np.sin(a)], [np.sin(a), np.cos(a)]])
centre = POS + SIZE / 2
d = (20 + 7) / 2
local = {"rotation": (0, -25 - d), "top-left": (-50, -25), "top-right": (50, -25), "bottom-right": (50, 25),
         "bottom-left": (-50, 25), "left": (-50, 0), "top": (0, -25), "right": (50, 0), "bottom": (0, 25)}
print("// device points of the grips")
for name, (u, v) in local.items():
    c = R @ np.array([u, v]) + centre
    dev = 2 * c + np.array([40, 60])
    print(f"      {{\"{name}\", {{{dev[0]:.4f}, {dev[1]:.4f}}}}},")

# Hit tests of the box turned by 37 degrees under the view (2, 0, 0, 3, -15, 40): device points
# and quadrilaterals against the box's device outline, by shapely.
from shapely.geometry import Point, Polygon

a = np.radians(37)
R = np.array([[np.cos(a), -np.sin(a)], [np.sin(a), np.cos(a)]])
V = np.array([2.0, 3.0])
T = np.array([-15.0, 40.0])


def device(u, v):
    return (R @ np.array([u, v]) + centre) * V + T


box = Polygon([device(*c) for c in ((-50, -25), (50, -25), (50, 25), (-50, 25))])
rng = np.random.default_rng(83)
print("// device points, inside")
lo, hi = np.array(box.bounds[:2]) - 20, np.array(box.bounds[2:]) + 20
points = []
while len(points) < 12:
    p = rng.uniform(lo, hi)
    if box.exterior.distance(Point(p)) > 0.05:
        points.append(p)
for p in points:
    print(f"      {{{{{p[0]:.4f}, {p[1]:.4f}}}, {'true' if box.contains(Point(p)) else 'false'}}},")
print("// quadrilaterals (corners 1, 2, 4, 3 go round), intersects")
quads = []
while len(quads) < 10:
    c = rng.uniform(lo, hi)
    pts = c + rng.uniform(-30, 30, size=(4, 2))
    ring = Polygon([pts[0], pts[1], pts[3], pts[2]])
    # Quadrilaterals of the viewer are convex.
    if not ring.is_valid or abs(ring.convex_hull.area - ring.area) > 1e-9:
        continue
    # Clear answers only: far from touching.
    if ring.distance(box) < 0.05 and not ring.intersects(box.buffer(-0.05)):
        continue
    quads.append((pts, ring.intersects(box)))
# One quadrilateral that holds the whole box, one inside it.
big = np.array([lo, [hi[0], lo[1]], [lo[0], hi[1]], hi])
quads.append((big, True))
inner = np.array([device(-5, -5), device(5, -5), device(-5, 5), device(5, 5)])
quads.append((inner, True))
for pts, hit in quads:
    body = ", ".join(f"{{{x:.4f}, {y:.4f}}}" for x, y in pts)
    print(f"      {{{{{body}}}, {'true' if hit else 'false'}}},")
