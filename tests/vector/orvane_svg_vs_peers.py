#!/usr/bin/python3
"""`orvane import` over SVG feature drawings this script writes, against rsvg-convert: each
feature (shapes, every path command, transforms, nested svg with every preserveAspectRatio,
use/symbol/switch, strokes, opacity, units) is written three times, with its paint as
presentation attributes, as style attributes and as a <style> sheet. Our form is rendered by
pdftoppm at 72 dpi, the reference by `rsvg-convert -d 72 -p 72`; the share of differing ink
pixels must stay within the limit (text blurred first). qpdf checks every file. With --icons N, N icons of the
installed Papirus and Breeze themes are compared too (--icons all: every one of them, --jobs J
of them at a time) and the share within 2 % is reported, not gated. Each icon outside is also
drawn by inkscape and compared with rsvg's PNG, which tells our faults from the peers' own
disagreements: an icon inkscape draws within 1 % of rsvg is listed as ours to mend.

usage: orvane_svg_vs_peers.py ORVANE WORK_FOLDER [--icons N|all] [--jobs J] [--only FEATURE_PREFIX]
       orvane_svg_vs_peers.py --seeds DIR   (the feature drawings and 200 icons, for the fuzzer)
"""

import base64
import glob
import io
import multiprocessing
import os
from xml.sax.saxutils import escape
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from bounded_run import run_bounded  # noqa: E402
from ink_compare import difference, on_white  # noqa: E402
from PIL import Image, ImageDraw  # noqa: E402

SEEDS = sys.argv[2] if sys.argv[1] == "--seeds" else None
ORVANE, WORK = (None, None) if SEEDS else sys.argv[1:3]
ICONS = sys.argv[sys.argv.index("--icons") + 1] if "--icons" in sys.argv else "0"
ICONS = None if ICONS == "all" else int(ICONS)
JOBS = int(sys.argv[sys.argv.index("--jobs") + 1]) if "--jobs" in sys.argv else 1
ONLY = sys.argv[sys.argv.index("--only") + 1] if "--only" in sys.argv else ""
LIMIT = 0.01
ICON_LIMIT = 0.02
# Inkscape within this of rsvg on an icon we draw outside ICON_LIMIT: the fault is ours.
PEER_AGREEMENT = 0.01

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def run(command, timeout=120):
    return subprocess.run(command, capture_output=True, timeout=timeout)


# A drawing is a tree of (tag, geometry attributes, paint properties, children).
def el(tag, geometry="", paint=None, kids=()):
    return (tag, geometry, paint or {}, list(kids))


def render(node, mode, rules):
    tag, geometry, paint, kids = node
    text = "<" + tag + (" " + geometry if geometry else "")
    if paint:
        if mode == "attr":
            text += "".join(' %s="%s"' % (k, v) for k, v in paint.items())
        elif mode == "style":
            text += ' style="%s"' % ";".join("%s:%s" % (k, v) for k, v in paint.items())
        else:
            name = "s%d" % len(rules)
            rules.append(".%s { %s }" % (name, "; ".join("%s: %s" % (k, v) for k, v in paint.items())))
            text += ' class="%s"' % name
    if not kids:
        return text + "/>"
    # Plain strings among the children are character data.
    return text + ">" + "".join(escape(k) if isinstance(k, str) else render(k, mode, rules)
                                for k in kids) + "</" + tag + ">"


def document(nodes, mode, size=(200, 200)):
    rules = []
    body = "".join(render(n, mode, rules) for n in nodes)
    sheet = "<style>%s</style>" % " ".join(rules) if rules else ""
    return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="%d" height="%d">%s%s</svg>' % (size[0], size[1], sheet, body))


FILL = {"fill": "#c83030", "stroke": "#102060", "stroke-width": "3"}
GREEN = {"fill": "#30a030"}
LINE = {"fill": "none", "stroke": "#802080", "stroke-width": "4"}


def path(d, paint=LINE):
    return el("path", 'd="%s"' % d, paint)


FEATURES = {
    "shapes": [
        el("rect", 'x="10" y="10" width="60" height="40"', FILL),
        el("rect", 'x="90" y="10" width="60" height="40" rx="10"', GREEN),
        el("rect", 'x="160" y="10" width="30" height="60" rx="6" ry="20"', FILL),
        el("circle", 'cx="40" cy="100" r="25"', GREEN),
        el("ellipse", 'cx="120" cy="100" rx="40" ry="20"', FILL),
        el("line", 'x1="10" y1="150" x2="90" y2="190"', LINE),
        el("polyline", 'points="100,150 120,190 140,150 160,190"', LINE),
        el("polygon", 'points="170,140 195,190 145,160 195,160 145,190"',
           {"fill": "#2060c0", "fill-rule": "evenodd"}),
    ],
    "paths_absolute": [
        path("M10 10 L60 10 H90 V40 L10 40 Z", FILL),
        path("M10 60 C30 40 60 90 90 60 S150 40 190 60"),
        path("M10 100 Q50 60 90 100 T170 100"),
        path("M20 150 A30 20 0 0 1 80 150 A30 20 0 1 0 140 150"),
        path("M150 130 A20 30 30 0 0 190 180 A20 30 30 1 1 150 130 Z", GREEN),
    ],
    "paths_relative": [
        path("m10 10 l50 0 h30 v30 l-80 0 z", FILL),
        path("m10 60 c20 -20 50 30 80 0 s60 -20 100 0"),
        path("m10 100 q40 -40 80 0 t80 0"),
        path("m20 150 a30 20 0 0 1 60 0 a30 20 0 1 0 60 0"),
        path("m150 130 a20 30 30 0 0 40 50 a20 30 30 1 1 -40 -50z", GREEN),
    ],
    "paths_implicit": [
        path("M10 10 60 10 60 40 10 40z M100 10 150 10 150 40z", FILL),
        path("M10 60 C20 40 40 40 50 60 60 80 80 80 90 60"),
        path("m10 120 20 0 0 20 -20 0z m40 0 l20 0 20 20", GREEN),
        path("M110 120 Q130 100 150 120 170 140 190 120"),
        path("M10 170 h20 10 v10 10 h-30z", FILL),
        path("M100,170L120,190,140,170,160,190"),
        path("M60.5.5.5 80e0 90.2-5"),
    ],
    "transforms": [
        el("g", 'transform="translate(30,20)"', None, [el("rect", 'width="40" height="30"', FILL)]),
        el("g", 'transform="translate(120 20) rotate(30)"', None, [el("rect", 'width="40" height="30"', GREEN)]),
        el("g", 'transform="rotate(-20 60 120)"', None, [el("rect", 'x="30" y="100" width="60" height="40"', FILL)]),
        el("g", 'transform="translate(120,100)scale(1.5,0.75)"', None, [el("circle", 'cx="20" cy="20" r="18"', GREEN)]),
        el("g", 'transform="translate(20 160) skewX(30)"', None, [el("rect", 'width="40" height="30"', FILL)]),
        el("g", 'transform="matrix(1 0.3 0 1 120 150) skewY(-10)"', None,
           [el("rect", 'width="50" height="30"', GREEN)]),
    ],
    "use_symbol_switch": [
        el("defs", "", None, [
            el("symbol", 'id="sym" viewBox="0 0 10 10"', None, [el("circle", 'cx="5" cy="5" r="4"')]),
            el("g", 'id="pair"', None, [el("rect", 'width="20" height="20"'),
                                        el("rect", 'x="25" width="20" height="20"', FILL)]),
        ]),
        el("use", 'xlink:href="#sym" x="10" y="10" width="60" height="60"', GREEN),
        el("use", 'xlink:href="#sym" x="80" y="10" width="40" height="80"', FILL),
        el("use", 'xlink:href="#pair" x="10" y="100" transform="rotate(10)"', {"fill": "#2060c0"}),
        el("switch", "", None, [el("rect", 'systemLanguage="xx-none" x="120" y="120" width="60" height="60"', FILL),
                                el("circle", 'cx="150" cy="150" r="30"', GREEN)]),
    ],
    "strokes": [
        path("M20 20 L180 20", {"fill": "none", "stroke": "#000", "stroke-width": "12", "stroke-linecap": "butt"}),
        path("M20 50 L180 50", {"fill": "none", "stroke": "#000", "stroke-width": "12", "stroke-linecap": "round"}),
        path("M20 80 L180 80", {"fill": "none", "stroke": "#000", "stroke-width": "12", "stroke-linecap": "square"}),
        path("M20 130 L60 100 L100 130", {"fill": "none", "stroke": "#a02020", "stroke-width": "10",
                                         "stroke-linejoin": "miter"}),
        path("M110 130 L150 100 L190 130", {"fill": "none", "stroke": "#a02020", "stroke-width": "10",
                                           "stroke-linejoin": "round"}),
        path("M20 160 L180 160", {"fill": "none", "stroke": "#2040a0", "stroke-width": "6",
                                  "stroke-dasharray": "12, 6 3"}),
        path("M20 185 L180 185", {"fill": "none", "stroke": "#2040a0", "stroke-width": "6",
                                  "stroke-dasharray": "10 5", "stroke-dashoffset": "4"}),
    ],
    "opacity": [
        el("g", "", {"opacity": "0.5"}, [el("rect", 'x="20" y="20" width="100" height="80"', {"fill": "#c02020"}),
                                          el("rect", 'x="70" y="60" width="100" height="80"', {"fill": "#c02020"})]),
        el("circle", 'cx="60" cy="160" r="30"', {"fill": "#2040c0", "fill-opacity": "0.5", "stroke": "#000",
                                                  "stroke-width": "6", "stroke-opacity": "0.3"}),
        el("rect", 'x="120" y="130" width="60" height="60"', {"fill": "#20a020", "opacity": "0.6"}),
    ],
    "units": [
        el("rect", 'x="0.5cm" y="5mm" width="1in" height="36pt"', FILL),
        el("rect", 'x="120" y="10" width="6pc" height="3pc"', GREEN),
        el("rect", 'x="10%" y="50%" width="30%" height="20%"', FILL),
        el("g", 'font-size="20"', None, [el("rect", 'x="6em" y="7em" width="2em" height="4ex"', GREEN)]),
    ],
}

def stop(offset, color, opacity=None):
    paint = {"stop-color": color}
    if opacity is not None:
        paint["stop-opacity"] = opacity
    return el("stop", 'offset="%s"' % offset, paint)


WARM = [stop("0", "#d02020"), stop("50%", "#f0c000"), stop("1", "#2040c0")]

FEATURES.update({
    "gradients_linear": [
        el("defs", "", None, [
            el("linearGradient", 'id="box"', None, WARM),
            el("linearGradient", 'id="user" gradientUnits="userSpaceOnUse" x1="110" y1="10" x2="190" y2="70"', None,
               [stop("0.2", "#20a040"), stop("0.8", "#202020")]),
            el("linearGradient", 'id="turned" gradientTransform="rotate(45 0.5 0.5)"', None, WARM),
            el("linearGradient", 'id="padded" x1="30%" x2="70%" spreadMethod="pad"', None,
               [stop("0", "#000"), stop("1", "#fff")]),
            el("linearGradient", 'id="inherits" xlink:href="#box" x1="0" y1="0" x2="0" y2="1"'),
            el("linearGradient", 'id="clamped"', None,
               [stop("-1", "#a000a0"), stop("150%", "#00a0a0"), stop("0.5", "#fff")]),
        ]),
        el("rect", 'x="10" y="10" width="90" height="60"', {"fill": "url(#box)"}),
        el("rect", 'x="110" y="10" width="80" height="60"', {"fill": "url(#user)"}),
        el("rect", 'x="10" y="80" width="90" height="50"', {"fill": "url(#turned)"}),
        el("rect", 'x="110" y="80" width="80" height="50"', {"fill": "url(#padded)"}),
        el("circle", 'cx="55" cy="165" r="28"', {"fill": "url(#inherits)"}),
        el("rect", 'x="110" y="140" width="80" height="50"',
           {"fill": "url(#clamped)", "stroke": "url(#box)", "stroke-width": "6"}),
    ],
    "gradients_radial": [
        el("defs", "", None, [
            el("radialGradient", 'id="plain"', None, WARM),
            el("radialGradient", 'id="focal" fx="30%" fy="30%"', None, WARM),
            el("radialGradient", 'id="near" cx="50%" cy="50%" r="40%" fx="25%" fy="40%"', None, WARM),
            el("radialGradient", 'id="user" gradientUnits="userSpaceOnUse" cx="150" cy="140" r="40" fx="140"',
               None, [stop("0", "#fff"), stop("1", "#208040")]),
            el("radialGradient", 'id="centre" cx="30%"', None, WARM),
            el("radialGradient", 'id="squeezed" gradientTransform="translate(0.5 0.5) scale(0.5 1) '
               'translate(-0.5 -0.5)" xlink:href="#plain"'),
        ]),
        el("rect", 'x="10" y="10" width="80" height="60"', {"fill": "url(#plain)"}),
        el("circle", 'cx="145" cy="40" r="30"', {"fill": "url(#focal)"}),
        el("rect", 'x="10" y="80" width="80" height="50"', {"fill": "url(#near)"}),
        el("rect", 'x="100" y="100" width="90" height="90"', {"fill": "url(#user)"}),
        el("ellipse", 'cx="50" cy="165" rx="40" ry="25"', {"fill": "url(#centre)"}),
        el("rect", 'x="110" y="10" width="0" height="0"', {"fill": "url(#squeezed)"}),
        el("rect", 'x="60" y="140" width="30" height="50"', {"fill": "url(#squeezed)"}),
    ],
    "gradients_opacity": [
        el("rect", 'x="0" y="90" width="200" height="20"', {"fill": "#303030"}),
        el("defs", "", None, [
            el("linearGradient", 'id="fade"', None, [stop("0", "#2040c0", "1"), stop("1", "#2040c0", "0")]),
            el("linearGradient", 'id="half"', None, [stop("0", "#c02020", "0.5"), stop("1", "#20c020", "0.5")]),
            el("radialGradient", 'id="glow"', None, [stop("0", "#f0a000", "1"), stop("0.7", "#f0a000", "0.4"),
                                                      stop("1", "#f0a000", "0")]),
            el("linearGradient", 'id="one"', None, [stop("0.3", "#208080", "0.6")]),
        ]),
        el("rect", 'x="10" y="10" width="180" height="80"', {"fill": "url(#fade)"}),
        el("rect", 'x="10" y="100" width="80" height="90"', {"fill": "url(#half)"}),
        el("circle", 'cx="145" cy="145" r="45"', {"fill": "url(#glow)"}),
        el("rect", 'x="60" y="120" width="60" height="30"', {"fill": "url(#one)", "stroke": "url(#missing) #000"}),
        el("rect", 'x="100" y="4" width="40" height="20" transform="matrix(1.5 0 0 1.5 -60 -2)"',
           {"fill": "url(#fade)"}),
        # Strokes in a fading gradient, at their own opacity: a level line (no box height of its
        # own) and a mitred frame reaching past its box.
        el("defs", "", None, [
            el("linearGradient", 'id="ufade" gradientUnits="userSpaceOnUse" x1="10" y1="0" x2="190" y2="0"', None,
               [stop("0", "#101010", "1"), stop("1", "#101010", "0.3")]),
        ]),
        el("path", 'd="M15 196 L185 196"', {"fill": "none", "stroke": "url(#ufade)", "stroke-width": "6",
                                            "stroke-opacity": "0.5"}),
        el("rect", 'x="130" y="30" width="50" height="40"',
           {"fill": "none", "stroke": "url(#ufade)", "stroke-width": "8", "stroke-opacity": "0.4"}),
    ],
    "patterns": [
        el("defs", "", None, [
            el("pattern", 'id="dots" patternUnits="userSpaceOnUse" width="20" height="20"', None,
               [el("circle", 'cx="10" cy="10" r="6"', {"fill": "#c02020"})]),
            el("pattern", 'id="cells" width="0.25" height="0.5" patternContentUnits="objectBoundingBox"', None,
               [el("rect", 'width="0.125" height="0.25"', {"fill": "#2040c0"})]),
            el("pattern", 'id="boxed" patternUnits="userSpaceOnUse" width="25" height="25" viewBox="0 0 10 10"',
               None, [el("path", 'd="M0 0 L10 10 M10 0 L0 10"', {"stroke": "#208020", "stroke-width": "2"})]),
            el("pattern", 'id="turned" xlink:href="#dots" patternTransform="rotate(30) scale(0.8)"'),
            el("pattern", 'id="wide" xlink:href="#dots" width="30"'),
        ]),
        el("rect", 'x="10" y="10" width="80" height="80"', {"fill": "url(#dots)", "stroke": "#000"}),
        el("rect", 'x="110" y="10" width="80" height="80"', {"fill": "url(#cells)"}),
        el("circle", 'cx="50" cy="145" r="40"', {"fill": "url(#boxed)"}),
        el("rect", 'x="110" y="110" width="80" height="35"', {"fill": "url(#turned)"}),
        el("rect", 'x="110" y="155" width="80" height="35"', {"fill": "url(#wide)"}),
    ],
    # Patterns under a paint's or a shape's opacity, their cells overlapping themselves: the cell
    # is composed whole, then made transparent. The level line keeps the default black fill,
    # which has no area to fill.
    "patterns_opacity": [
        el("rect", 'x="0" y="90" width="200" height="20"', {"fill": "#303030"}),
        el("defs", "", None, [
            el("pattern", 'id="pair" patternUnits="userSpaceOnUse" width="20" height="20"', None,
               [el("rect", 'width="14" height="14"', {"fill": "#2040c0"}),
                el("rect", 'x="6" y="6" width="14" height="14"', {"fill": "#c02020"})]),
        ]),
        el("rect", 'x="10" y="10" width="180" height="70"', {"fill": "url(#pair)", "fill-opacity": "0.4"}),
        el("path", 'd="M10 100 L190 100"', {"stroke": "url(#pair)", "stroke-width": "16",
                                             "stroke-opacity": "0.5"}),
        el("rect", 'x="20" y="125" width="70" height="60"',
           {"fill": "none", "stroke": "url(#pair)", "stroke-width": "12", "opacity": "0.6"}),
        el("line", 'x1="110" y1="130" x2="190" y2="180"', {"stroke": "url(#pair)", "stroke-width": "14",
                                                           "opacity": "0.5"}),
    ],
})
# Gradients and patterns meet rsvg's anti-aliasing along every colour step.
LIMITS = {"gradients": 0.02, "patterns": 0.02, "patterns_opacity": 0.02}


ALIGNMENTS = ["xMinYMin", "xMidYMin", "xMaxYMin", "xMinYMid", "xMidYMid", "xMaxYMid", "xMinYMax", "xMidYMax",
              "xMaxYMax", "none"]
for kind in ("meet", "slice"):
    cells = []
    for i, a in enumerate(ALIGNMENTS):
        x, y = 10 + (i % 4) * 60, 10 + (i // 4) * 60
        value = a if a == "none" else a + " " + kind
        cells.append(el("rect", 'x="%d" y="%d" width="50" height="40"' % (x, y),
                        {"fill": "none", "stroke": "#888", "stroke-width": "1"}))
        cells.append(el("svg", 'x="%d" y="%d" width="50" height="40" viewBox="0 0 20 30" preserveAspectRatio="%s"'
                        % (x, y, value), None,
                        [el("rect", 'width="20" height="30"', {"fill": "#3060c0"}),
                         el("circle", 'cx="10" cy="15" r="8"', {"fill": "#e0a000"})]))
    FEATURES["viewbox_" + kind] = cells

# Clip paths and masks: the clip-path, mask and clip-rule properties go through the three
# styling forms with the paint.
STAR = 'points="50,5 80,95 5,40 95,40 20,95"'
CLIP_FEATURES = {
    "clip_rule": [
        el("defs", "", None, [
            el("clipPath", 'id="union"', None, [el("rect", 'x="10" y="10" width="50" height="50"'),
                                                el("rect", 'x="35" y="35" width="50" height="50"')]),
            el("clipPath", 'id="star" transform="translate(100 0)"', None,
               [el("polygon", STAR, {"clip-rule": "evenodd"})]),
            el("clipPath", 'id="nonzero" transform="translate(0 100)"', None, [el("polygon", STAR)]),
            el("clipPath", 'id="empty"', None, [el("g", "", None, [el("rect", 'width="200" height="200"')])]),
        ]),
        el("rect", 'width="100" height="100"', {"fill": "#c83030", "clip-path": "url(#union)"}),
        el("rect", 'x="100" width="100" height="100"', {"fill": "#2060c0", "clip-path": "url(#star)"}),
        el("rect", 'y="100" width="100" height="100"', {"fill": "#30a030", "clip-path": "url(#nonzero)"}),
        el("rect", 'x="100" y="100" width="100" height="100"', {"fill": "#802080", "clip-path": "url(#empty)"}),
        el("rect", 'x="150" y="150" width="40" height="40"', {"fill": "#e0a000", "clip-path": "url(#missing)"}),
    ],
    # A clip path on a clipPath and on one of its children: rsvg 2.54 (and inkscape 1.2 for the
    # first) leave these out, so the file is reported, not gated; the vector tests check it.
    "clip_nested": [
        el("defs", "", None, [
            el("clipPath", 'id="disc"', None, [el("circle", 'cx="50" cy="150" r="40"')]),
            el("clipPath", 'id="own"', {"clip-path": "url(#disc)"},
               [el("rect", 'x="20" y="100" width="40" height="90"')]),
            el("clipPath", 'id="child"', None,
               [el("rect", 'x="110" y="100" width="80" height="40"', {"clip-path": "url(#ball)"})]),
            el("clipPath", 'id="ball"', None, [el("circle", 'cx="150" cy="140" r="35"')]),
        ]),
        el("rect", 'y="100" width="100" height="100"', {"fill": "#30a030", "clip-path": "url(#own)"}),
        el("rect", 'x="100" y="100" width="100" height="100"', {"fill": "#802080", "clip-path": "url(#child)"}),
    ],
    "clip_units_use": [
        el("defs", "", None, [
            el("clipPath", 'id="box" clipPathUnits="objectBoundingBox"', None,
               [el("circle", 'cx="0.5" cy="0.5" r="0.5"')]),
            el("rect", 'id="tile" width="40" height="40"'),
            el("clipPath", 'id="moved" transform="rotate(15 150 50)"', None,
               [el("use", 'xlink:href="#tile" x="125" y="25"')]),
            el("clipPath", 'id="half"', None, [el("rect", 'x="0" y="100" width="60" height="100"')]),
            el("g", 'id="pair"', None, [el("circle", 'cx="140" cy="140" r="30"'),
                                        el("circle", 'cx="170" cy="170" r="25"')]),
            el("clipPath", 'id="band"', None, [el("rect", 'x="100" y="120" width="100" height="40"')]),
        ]),
        el("rect", 'x="10" y="20" width="80" height="50"', {"fill": "#c83030", "clip-path": "url(#box)"}),
        el("rect", 'x="100" width="100" height="100"', {"fill": "#2060c0", "clip-path": "url(#moved)"}),
        el("g", "", {"clip-path": "url(#half)"},
           [el("circle", 'cx="50" cy="150" r="40"', GREEN),
            el("rect", 'x="10" y="180" width="80" height="15"', {"fill": "#102060"})]),
        el("use", 'xlink:href="#pair"', {"fill": "#802080", "clip-path": "url(#band)"}),
        el("use", 'xlink:href="#pair" x="-100" y="-100"', {"fill": "#e0a000", "clip-path": "url(#box)"}),
    ],
    "masks": [
        el("defs", "", None, [
            el("mask", 'id="fade"', None,
               [el("rect", 'x="0" y="0" width="100" height="50"', {"fill": "#ffffff"}),
                el("rect", 'x="0" y="50" width="100" height="50"', {"fill": "#606060"})]),
            el("mask", 'id="window" maskUnits="userSpaceOnUse" x="120" y="10" width="60" height="60"', None,
               [el("rect", 'width="200" height="200"', {"fill": "#ffffff"})]),
            el("mask", 'id="spot" maskContentUnits="objectBoundingBox"', None,
               [el("circle", 'cx="0.5" cy="0.5" r="0.4"', {"fill": "#ffffff"})]),
            el("mask", 'id="stripes" maskUnits="userSpaceOnUse" x="0" y="0" width="200" height="200"', None,
               [el("rect", 'x="100" y="100" width="100" height="20"', {"fill": "#ffffff"}),
                el("rect", 'x="100" y="140" width="100" height="20"', {"fill": "#c0c0c0"}),
                el("rect", 'x="100" y="180" width="100" height="20"', {"fill": "#404040"})]),
        ]),
        el("rect", 'x="10" y="10" width="80" height="80"', {"fill": "#c83030", "mask": "url(#fade)"}),
        el("circle", 'cx="150" cy="50" r="45"', {"fill": "#2060c0", "mask": "url(#window)"}),
        el("rect", 'x="10" y="110" width="80" height="80"', {"fill": "#30a030", "stroke": "#102060",
                                                            "stroke-width": "4", "mask": "url(#spot)"}),
        el("g", "", {"mask": "url(#stripes)", "opacity": "0.8"},
           [el("rect", 'x="100" y="100" width="100" height="100"', {"fill": "#802080"}),
            el("circle", 'cx="150" cy="150" r="40"', {"fill": "#e0a000"})]),
    ],
}
FEATURES.update(CLIP_FEATURES)
# Feature limits above the shapes' 1 %.
LIMITS.update(dict.fromkeys(CLIP_FEATURES, 0.02))
LIMITS["clip_nested"] = None

# Markers: the marker properties go through the three styling forms with the paint; start, mid
# and end markers, orient auto and fixed, both markerUnits and a viewBox.
ARROW = {"fill": "#c02020"}
MARKER_FEATURES = {
    "markers": [
        el("defs", "", None, [
            el("marker", 'id="arrow" viewBox="0 0 10 10" refX="5" refY="5" markerWidth="4" markerHeight="4" '
               'orient="auto"', None, [el("path", 'd="M0 0 L10 5 L0 10 z"', ARROW)]),
            el("marker", 'id="dot" markerWidth="8" markerHeight="8" refX="4" refY="4" markerUnits="userSpaceOnUse"',
               None, [el("circle", 'cx="4" cy="4" r="3"', {"fill": "#2040c0"})]),
            el("marker", 'id="box" markerWidth="6" markerHeight="6" refX="3" refY="3" orient="30"', None,
               [el("rect", 'x="1" y="1" width="4" height="4"', {"fill": "#30a030"})]),
        ]),
        el("polyline", 'points="20,30 70,70 120,30 170,70"',
           {"fill": "none", "stroke": "#000", "stroke-width": "3", "marker-start": "url(#dot)",
            "marker-mid": "url(#arrow)", "marker-end": "url(#arrow)"}),
        el("path", 'd="M20 110 C50 80 80 140 110 110 A25 25 0 0 1 170 120"',
           {"fill": "none", "stroke": "#303030", "stroke-width": "2", "marker-start": "url(#dot)",
            "marker-mid": "url(#box)", "marker-end": "url(#arrow)"}),
        el("polygon", 'points="30,150 80,150 80,190 30,190"',
           {"fill": "#e0e0a0", "stroke": "#208020", "stroke-width": "2", "marker-mid": "url(#dot)",
            "marker-end": "url(#box)"}),
        el("line", 'x1="110" y1="160" x2="180" y2="190"',
           {"stroke": "#802080", "stroke-width": "4", "marker-start": "url(#arrow)", "marker-end": "url(#arrow)"}),
    ],
}
FEATURES.update(MARKER_FEATURES)
LIMITS["markers"] = 0.02


# Images: PNG and JPEG as data: URIs and as files beside the drawing, and an SVG drawing; the
# frame, the images' opacity and visibility go through the three styling forms.
def picture():
    image = Image.new("RGB", (64, 48), "#f0f0f0")
    draw = ImageDraw.Draw(image)
    for x in range(64):
        draw.line([(x, 0), (x, 23)], fill=(40 + 3 * x, 60, 200 - 2 * x))
    draw.rectangle([0, 24, 63, 47], fill="#c83030")
    draw.ellipse([20, 16, 44, 40], fill="#30a030")
    return image


def encoded(kind):
    data = io.BytesIO()
    picture().save(data, kind, **({"quality": 92} if kind == "JPEG" else {}))
    return data.getvalue()


def data_uri(media, data):
    return "data:%s;base64,%s" % (media, base64.b64encode(data).decode())


IMAGE_FILES = {
    "pic.png": lambda: encoded("PNG"),
    "pic.jpg": lambda: encoded("JPEG"),
    "inner.svg": lambda: (b'<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30" viewBox="0 0 40 30">'
                          b'<rect width="40" height="30" fill="#2060c0"/><circle cx="20" cy="15" r="12" '
                          b'fill="#e0a000"/></svg>'),
}


def image_features():
    png, jpeg = data_uri("image/png", encoded("PNG")), data_uri("image/jpeg", encoded("JPEG"))
    frame = {"fill": "none", "stroke": "#404040", "stroke-width": "1"}
    return {
        "images": [
            el("rect", 'x="7.5" y="7.5" width="69" height="53"', frame),
            el("image", 'x="10" y="10" width="64" height="48" xlink:href="%s"' % png),
            el("image", 'x="110" y="10" width="64" height="48" xlink:href="%s"' % jpeg, {"opacity": "0.7"}),
            el("image", 'x="10" y="80" width="64" height="48" xlink:href="pic.png"'),
            el("image", 'x="110" y="80" width="64" height="48" href="pic.jpg"', {"visibility": "visible"}),
            el("image", 'x="10" y="140" width="80" height="50" xlink:href="inner.svg"'),
            el("image", 'x="110" y="140" width="80" height="50" xlink:href="inner.svg" preserveAspectRatio="none"'),
            el("image", 'x="200" y="10" width="64" height="48" xlink:href="missing.png"'),
            el("image", 'x="10" y="10" width="64" height="48" xlink:href="pic.png"', {"visibility": "hidden"}),
        ],
    }


FEATURES.update(image_features())
LIMITS["images"] = 0.03


def write_image_files(folder):
    for name, make in IMAGE_FILES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(make())

# Text: runs with anchors, tspans, trefs and decorations. The family and size go through the
# three styling forms with the paint. rsvg 2.54 draws no textPath, so that file is compared with
# inkscape's rendering instead.
SANS = {"font-family": "DejaVu Sans", "font-size": "18"}


def text(geometry, paint, kids):
    return el("text", geometry, dict(SANS, **paint), kids)


TEXT_FEATURES = {
    "text_anchors": [
        el("line", 'x1="100" y1="0" x2="100" y2="200"', {"stroke": "#bbb"}),
        text('x="100" y="30"', {"fill": "#c83030"}, ["Start here"]),
        text('x="100" y="70"', {"fill": "#2060c0", "text-anchor": "middle"}, ["Middle one"]),
        text('x="190" y="110"', {"text-anchor": "end", "font-size": "24"}, ["At the end"]),
        text('x="100" y="150"', {"fill": "none", "stroke": "#102060", "stroke-width": "1",
                                 "text-anchor": "middle", "font-size": "28"}, ["Outline"]),
        text('x="10" y="185"', {"fill": "#30a030", "stroke": "#000", "stroke-width": "0.5",
                                "font-weight": "bold"}, ["Bold & both"]),
        text('x="150" y="185"', {"text-anchor": "middle", "font-size": "12"},
             ["one ", el("tspan", "", {"fill": "#c83030"}, ["chunk"])]),
    ],
    "text_tspan": [
        text('x="10" y="30"', {}, ["Plain ", el("tspan", "", {"fill": "#c83030"}, ["red"]), " text"]),
        text('x="10" y="70"', {"fill": "#2060c0"},
             ["Up ", el("tspan", 'dy="-8"', {"font-size": "12"}, ["high"]), el("tspan", 'dy="8"', {}, [" down"])]),
        text('x="10" y="110"', {}, ["Left", el("tspan", 'x="120"', {"font-style": "italic"}, ["moved"])]),
        text('x="10" y="150"', {"font-size": "14"},
             [el("tspan", 'x="10" dy="0"', {"font-weight": "bold"}, ["First line"]),
              el("tspan", 'x="10" dy="20"', {"fill": "#30a030"}, ["Second line"])]),
    ],
    "text_tref": [
        el("defs", "", None, [el("text", 'id="words"', None, ["Referenced words"]),
                              el("text", 'id="rich"', None, ["Nested ", el("tspan", "", None, ["parts"])])]),
        text('x="10" y="40"', {"fill": "#c83030"}, [el("tref", 'xlink:href="#words"')]),
        text('x="10" y="90"', {}, ["Before ", el("tref", 'xlink:href="#rich"', {"fill": "#2060c0"})]),
        text('x="190" y="140"', {"text-anchor": "end"}, [el("tref", 'xlink:href="#words"')]),
    ],
    "text_decorations": [
        text('x="10" y="30"', {"text-decoration": "underline"}, ["Underlined"]),
        text('x="10" y="70"', {"text-decoration": "line-through", "fill": "#c83030"}, ["Struck out"]),
        text('x="10" y="110"', {"text-decoration": "overline", "fill": "#2060c0"}, ["Overlined"]),
        text('x="190" y="150"', {"text-decoration": "underline line-through", "text-anchor": "end"},
             ["Both lines"]),
        text('x="100" y="190"', {"text-decoration": "underline", "text-anchor": "middle", "fill": "none",
                                 "stroke": "#30a030"}, ["Stroked"]),
    ],
    "text_paint_clip": [
        el("defs", "", None, [
            el("linearGradient", 'id="lg"', None, [stop("0", "#d02020"), stop("1", "#2040c0")]),
            el("clipPath", 'id="cp"', None, [text('x="10" y="150"', {"font-size": "60", "font-weight": "bold"},
                                                  ["Clip"])]),
        ]),
        text('x="10" y="60"', {"font-size": "40", "font-weight": "bold", "fill": "url(#lg)"}, ["Gradient"]),
        el("rect", 'x="0" y="90" width="200" height="80"', {"fill": "#30a030", "clip-path": "url(#cp)"}),
    ],
    "text_path": [
        el("defs", "", None, [el("path", 'id="arc" d="M20 150 Q100 80 180 150"'),
                              el("path", 'id="over" d="M30 60 A60 40 0 0 1 170 60"')]),
        text("", {}, [el("textPath", 'xlink:href="#arc"', {}, ["Along the curve"])]),
        text("", {"fill": "#c83030", "font-size": "14"},
             [el("textPath", 'xlink:href="#over"', {}, ["Over ", el("tspan", "", {"fill": "#2060c0"}, ["an arc"]),
                                                        " too"])]),
    ],
}
# What pdftotext reads back from each file, text element after text element.
TEXT_READ = {
    "text_anchors": "Start here Middle one At the end Outline Bold & both one chunk",
    "text_tspan": "Plain red text Up high down Left moved First line Second line",
    "text_tref": "Referenced words Before Nested parts Referenced words",
    "text_decorations": "Underlined Struck out Overlined Both lines Stroked",
}
FEATURES.update(TEXT_FEATURES)
LIMITS.update(dict.fromkeys(TEXT_FEATURES, 0.06))
# Compared with inkscape's rendering (user units at 96 dpi are pixels).
INKSCAPE = {"text_path"}


# How long one feature file's import may take (under the sanitizers too).
IMPORT_SECONDS = 2 * 3


def compare(source, stem, out_dir, quiet=False, blur=False, inkscape=False):
    """Imports `source` and renders it; (ours against rsvg's PDF through the same rasterizer,
    ours against rsvg's PNG, rsvg's PDF against its PNG), or None when something failed, with
    the import's JSON line and its run (its times). Text is compared blurred (sigma 1); with
    `inkscape` inkscape's PNG stands for both of rsvg's."""
    pdf = os.path.join(out_dir, stem + ".pdf")
    result = run_bounded([ORVANE, "import", source, "-o", pdf], IMPORT_SECONDS)
    line = result.stdout.decode(errors="replace")
    if result.returncode != 0:
        if not quiet:
            fail("%s: import failed: %s" % (stem, line + result.stderr.decode(errors="replace")))
        return None, line, result
    check = run(["qpdf", "--check", pdf])
    if check.returncode != 0:
        fail("%s: qpdf --check: %s" % (stem, check.stdout[-300:]))
    ours_png = os.path.join(out_dir, stem + "_ours")
    run(["pdftoppm", "-r", "72", "-singlefile", "-png", pdf, ours_png])
    if inkscape:
        peer_png = os.path.join(out_dir, stem + "_inkscape.png")
        env = dict(os.environ, HOME=out_dir)
        subprocess.run(["inkscape", source, "--export-type=png", "--export-dpi=96", "--export-filename=" + peer_png],
                       capture_output=True, timeout=180, env=env)
        if not os.path.exists(ours_png + ".png") or not os.path.exists(peer_png):
            return None, line, result
        ours, png = on_white(ours_png + ".png"), on_white(peer_png)
        figure = difference(ours, png, blur, align=False)
        return (figure, figure, 0.0), line, result
    peer_png = os.path.join(out_dir, stem + "_rsvg.png")
    run(["rsvg-convert", "-d", "72", "-p", "72", source, "-o", peer_png])
    peer_pdf = os.path.join(out_dir, stem + "_rsvg.pdf")
    run(["rsvg-convert", "-d", "72", "-p", "72", "-f", "pdf", source, "-o", peer_pdf])
    peer_pdf_png = os.path.join(out_dir, stem + "_rsvgpdf")
    run(["pdftoppm", "-r", "72", "-singlefile", "-png", peer_pdf, peer_pdf_png])
    pictures = [ours_png + ".png", peer_png, peer_pdf_png + ".png"]
    if not all(os.path.exists(p) for p in pictures):
        return None, line, result
    ours, png, pdf_png = (on_white(p) for p in pictures)
    return (difference(ours, pdf_png, blur, align=False), difference(ours, png, blur, align=False),
            difference(pdf_png, png, blur, align=False)), line, result


def verdict(figures, limit):
    """Within the limit against rsvg's PDF in the same rasterizer, and against rsvg's own PNG
    no further than the limit beyond the two rasterizers' disagreement on rsvg's PDF."""
    same, png, floor = figures
    return same <= limit and png <= floor + limit


def icon_files():
    # Papirus's 48 x 48 applications and every Breeze icon, links (other names of one file) left
    # out: a linked file and a file in a linked folder (breeze's 16@2x is 16) are kept once.
    icons = sorted(glob.glob("/usr/share/icons/Papirus/48x48/apps/*.svg"))
    icons += sorted(glob.glob("/usr/share/icons/breeze/*/*/*.svg"))
    seen, files = set(), []
    for p in icons:
        if os.path.isfile(p) and not os.path.islink(p) and os.path.realpath(p) not in seen:
            seen.add(os.path.realpath(p))
            files.append(p)
    return files


def write_seeds(folder):
    os.makedirs(folder, exist_ok=True)
    write_image_files(folder)
    for name, nodes in FEATURES.items():
        for mode in ("attr", "style", "sheet"):
            with open(os.path.join(folder, "%s_%s.svg" % (name, mode)), "w") as f:
                f.write(document(nodes, mode))
    icons = icon_files()
    for n, icon in enumerate(icons[::max(1, len(icons) // 200)][:200]):
        if os.path.getsize(icon) < 65536:
            shutil.copy(icon, os.path.join(folder, "icon%03d.svg" % n))


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    features = os.path.join(WORK, "features")
    out = os.path.join(WORK, "out")
    os.makedirs(features)
    os.makedirs(out)
    write_image_files(features)
    for name, nodes in FEATURES.items():
        if not name.startswith(ONLY):
            continue
        for mode in ("attr", "style", "sheet"):
            stem = "%s_%s" % (name, mode)
            source = os.path.join(features, stem + ".svg")
            with open(source, "w") as f:
                f.write(document(nodes, mode, (260, 200) if name.startswith("viewbox") else (200, 200)))
            figures, line, timing = compare(source, stem, out, blur=name.startswith("text"),
                                            inkscape=name in INKSCAPE)
            if figures is None:
                continue
            if name in TEXT_READ:
                read = run(["pdftotext", "-raw", os.path.join(out, stem + ".pdf"), "-"]).stdout.decode(errors="replace")
                if " ".join(read.split()) != TEXT_READ[name]:
                    fail("%s: pdftotext reads %r" % (stem, " ".join(read.split())))
            limit = LIMITS[name] if name in LIMITS else next((v for k, v in LIMITS.items() if name.startswith(k)), LIMIT)
            if limit is None:
                print("%-24s same rasterizer %.4f, rsvg png %.4f (floor %.4f) reported" % ((stem,) + figures))
                continue
            good = verdict(figures, limit)
            print("%-24s same rasterizer %.4f, rsvg png %.4f (floor %.4f) %s" %
                  ((stem,) + figures + ("ok" if good else "too far",)))
            if not good:
                fail("%s: differs from rsvg (%.4f, %.4f against a floor of %.4f; limit %.2f)" %
                     ((stem,) + figures + (limit,)))
            if not timing.within(IMPORT_SECONDS):
                fail("%s: %s" % (stem, timing.describe()))

    if ICONS != 0:
        compare_icons(os.path.join(WORK, "icons"))


def inkscape_png(source, png, out_dir, size=None):
    """Inkscape's rendering at 72 dpi, or at `size` pixels (rsvg's, whose 72 dpi leaves px
    as they are where inkscape's scales them to 3/4); None when it drew nothing."""
    home = tempfile.mkdtemp(dir=out_dir)
    command = ["inkscape", source, "--export-type=png", "--export-filename=" + png]
    command += ["--export-width=%d" % size[0], "--export-height=%d" % size[1]] if size else ["--export-dpi=72"]
    try:
        subprocess.run(command, capture_output=True, timeout=180, env=dict(os.environ, HOME=home))
    except subprocess.TimeoutExpired:
        pass
    shutil.rmtree(home, ignore_errors=True)
    return on_white(png) if os.path.exists(png) else None


def compare_icon(task):
    """One icon: (index, path, our figures or None, import line, inkscape's figures against
    rsvg's PNG at 72 dpi and at rsvg's size (only for icons outside), failures noted)."""
    n, icon, out_dir = task
    stem = "icon%05d" % n
    noted = len(failures)
    figures, line, _ = compare(icon, stem, out_dir, quiet=True)
    peers = None
    if figures is not None and not verdict(figures, ICON_LIMIT):
        rsvg = on_white(os.path.join(out_dir, stem + "_rsvg.png"))
        peers = tuple(None if ink is None else difference(ink, rsvg, False, align=False)
                      for ink in (inkscape_png(icon, os.path.join(out_dir, stem + "_inkscape72.png"), out_dir),
                                  inkscape_png(icon, os.path.join(out_dir, stem + "_inkscape.png"), out_dir,
                                               rsvg.size)))
    return n, icon, figures, line.strip(), peers, failures[noted:]


def compare_icons(icon_dir):
    icons = icon_files()
    sample = icons if ICONS is None else icons[::max(1, len(icons) // ICONS)][:ICONS]
    os.makedirs(icon_dir)
    tasks = [(n, icon, icon_dir) for n, icon in enumerate(sample)]
    start = time.monotonic()
    if JOBS > 1:
        with multiprocessing.Pool(JOBS) as pool:
            results = list(pool.imap_unordered(compare_icon, tasks, chunksize=4))
    else:
        results = [compare_icon(task) for task in tasks]
    elapsed = time.monotonic() - start
    within = 0
    outside, refused = [], []
    for n, icon, figures, line, peers, noted in sorted(results):
        for message in noted:
            if message not in failures:
                failures.append(message)
                print("FAIL: " + message)
        if figures is None:
            refused.append((icon, line))
        elif verdict(figures, ICON_LIMIT):
            within += 1
        else:
            outside.append((figures, peers, icon, line))
    total = max(len(sample), 1)
    print("icons: %d of %d within %.0f %% (%.1f %%), %d outside, %d not imported; %.0f s, %d at a time" %
          (within, len(sample), ICON_LIMIT * 100, 100.0 * within / total, len(outside), len(refused),
           elapsed, JOBS))

    def shown(figure):
        return "  -   " if figure is None else "%.4f" % figure

    ours = []
    if outside:
        print("  same   png    floor  | inkscape: 72dpi fitted | icon")
    for figures, peers, icon, line in sorted(outside, key=lambda o: o[0][0], reverse=True):
        agreeing = [p for p in peers if p is not None and p <= PEER_AGREEMENT]
        if agreeing:
            ours.append(icon)
        print("  %.4f %.4f %.4f |          %s %s %s %s" %
              (figures + (shown(peers[0]), shown(peers[1]), "OURS" if agreeing else "    ", icon)))
    for icon, line in refused:
        print("  not imported: %s %s" % (icon, line[-160:]))
    print("icons outside where inkscape agrees with rsvg within %.0f %%: %d" % (PEER_AGREEMENT * 100, len(ours)))

if SEEDS:
    write_seeds(SEEDS)
    sys.exit(0)
main()
if failures:
    sys.exit(1)
print("svg imports agree with rsvg")
