#!/usr/bin/python3
"""Compares `orvane style` with a computation of its own: a generated page of 40 nested elements,
each with a class whose rule sets font sizes, line heights, margins and colours in every unit,
read with tinycss2 and resolved at 96 pixels per inch with pixels truncated to whole ones.
Usage: orvane_style_vs_script.py ORVANE. Exit status 1 when a value differs."""
import json
import math
import os
import random
import subprocess
import sys
import tempfile

import tinycss2

FONT_SIZES = ["1.5em", "80%", "14px", "10pt", "2ex", "larger", "smaller", "12.7px", "0.5in", None]
LINE_HEIGHTS = ["1.5", "150%", "2em", "18px", "normal", "13pt", None]
MARGINS = ["1em 2px", "3pt 1em 2pt", "auto 10px", "0.5em 1.5em 2pt 7px", "2mm", None]
COLORS = ["red", "#00f", "#a0b", "rgb(10,20,30)", "olive", None]


def px(value):
    return max(math.trunc(value), 0) * 72 / 96


def tokens(value_text):
    return [t for t in tinycss2.parse_component_value_list(value_text) if t.type not in ("whitespace", "comment")]


def length(token, em):
    """A margin length in points; None when the token is none."""
    if token.type == "dimension":
        unit = token.unit.lower()
        v = token.value
        return {"px": px(v), "pt": v, "em": v * em, "ex": v * em / 2, "mm": v * 72 / 25.4, "cm": v * 72 / 2.54,
                "in": v * 72, "pc": v * 12}[unit]
    if token.type == "number":
        return px(token.value) if token.value else 0.0
    return None


def font_size(value_text, parent):
    t = tokens(value_text)[0]
    if t.type == "ident":
        return {"larger": parent * 1.2, "smaller": parent / 1.2}[t.lower_value]
    if t.type == "percentage":
        return t.value / 100 * parent
    unit = t.unit.lower()
    return {"em": t.value * parent, "ex": t.value / 2 * parent, "px": px(t.value), "pt": t.value,
            "in": t.value * 72}[unit]


def line_height(spec, size):
    t = tokens(spec)[0]
    if t.type == "ident":
        return 1.2 * size
    if t.type == "number":
        return t.value * size
    if t.type == "percentage":
        return t.value / 100 * size
    return {"em": t.value * size, "px": px(t.value), "pt": t.value}[t.unit.lower()]


def margins(value_text, em):
    values = [v for v in (length(t, em) for t in tokens(value_text)[:4]) if v is not None]
    if not values:
        return None
    top = values[0]
    right = values[1] if len(values) > 1 else top
    bottom = values[2] if len(values) > 2 else top
    left = values[3] if len(values) > 3 else right
    return [top, right, bottom, left]


def color(value_text):
    named = {"red": (255, 0, 0), "olive": (128, 128, 0)}
    t = tokens(value_text)[0]
    if t.type == "ident":
        rgb = named[t.lower_value]
    elif t.type == "hash":
        h = t.value
        rgb = tuple(int(h[i] * 2, 16) for i in range(3)) if len(h) == 3 else tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))
    else:
        rgb = tuple(int(a.value) for a in t.arguments if a.type == "number")
    return [c / 255 for c in rgb] + [1]


def build(seed=7, count=40):
    rng = random.Random(seed)
    rules, html, elements = [], [], []
    # Each element: (class, parent index or None).
    parents = []
    open_stack = []
    for i in range(count):
        while open_stack and rng.random() < 0.35:
            open_stack.pop()
        parent = open_stack[-1] if open_stack else None
        parents.append(parent)
        decls = {"font-size": rng.choice(FONT_SIZES), "line-height": rng.choice(LINE_HEIGHTS),
                 "margin": rng.choice(MARGINS), "color": rng.choice(COLORS)}
        elements.append(decls)
        if len(open_stack) < 6:
            open_stack.append(i)
    for i, decls in enumerate(elements):
        body = "; ".join(f"{k}: {v}" for k, v in decls.items() if v)
        rules.append(f".c{i} {{{body}}}")
    # A type rule the class rules override, and later rules that win ties.
    rules.insert(0, "div { margin: 4pt; color: teal }")
    for i in range(0, count, 7):
        rules.append(f"div.c{i} {{font-size: 9pt}}")
        elements[i]["font-size"] = "9pt"
        elements[i]["margin"] = elements[i]["margin"] or "4pt"
    # The page: children nested in their parents in document order.
    children = {i: [] for i in range(count)}
    roots = []
    for i, p in enumerate(parents):
        (children[p] if p is not None else roots).append(i)

    def emit(i):
        return f'<div class="c{i}">' + "".join(emit(c) for c in children[i]) + "</div>"

    page = "<!DOCTYPE html><html><head><style>" + "\n".join(rules) + "</style></head><body>" + \
        "".join(emit(r) for r in roots) + "</body></html>"
    order = []

    def walk(i):
        order.append(i)
        for c in children[i]:
            walk(c)

    for r in roots:
        walk(r)
    return page, elements, parents, order


def expected(elements, parents):
    out = {}
    for i, decls in enumerate(elements):
        p = parents[i]
        parent = out[p] if p is not None else {"size": 12.0, "lh": "normal", "color": [0, 0, 0, 1]}
        size = font_size(decls["font-size"], parent["size"]) if decls["font-size"] else parent["size"]
        lh = decls["line-height"] or parent["lh"]
        m = margins(decls["margin"], size) if decls["margin"] else None
        if m is None:
            m = [4.0] * 4  # the div rule
        col = color(decls["color"]) if decls["color"] else [0, 128 / 255, 128 / 255, 1]
        out[i] = {"size": size, "lh": lh, "lineHeight": line_height(lh, size), "margin": m, "color": col}
    return out


def main():
    orvane = sys.argv[1]
    page, elements, parents, order = build()
    want = expected(elements, parents)
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "page.html")
        with open(path, "w") as f:
            f.write(page)
        run = subprocess.run([orvane, "style", path], capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stderr)
        return 1
    lines = [json.loads(l) for l in run.stdout.splitlines()]
    divs = [l for l in lines if l["path"].split("/")[-1].startswith("div[")]
    if len(divs) != len(order):
        print(f"{len(divs)} divs styled, {len(order)} expected")
        return 1
    bad = 0
    for line, i in zip(divs, order):
        w = want[i]
        got = {"size": line["size"], "lineHeight": line["lineHeight"], "margin": line["margin"], "color": line["color"]}
        for key in got:
            a = got[key] if isinstance(got[key], list) else [got[key]]
            b = w[key] if isinstance(w[key], list) else [w[key]]
            if any(abs(x - y) > 2e-3 for x, y in zip(a, b)):
                bad += 1
                print(f"c{i} {key}: orvane {got[key]}, script {w[key]} ({elements[i]})")
    print(f"{len(divs)} elements compared, {bad} differences")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
