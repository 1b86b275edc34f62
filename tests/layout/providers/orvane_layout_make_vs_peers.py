#!/usr/bin/env python3
"""`orvane layout-doc make` over the script's mixed source: the placements it prints for a booklet
and a table against the same geometry worked out here from the page sizes pikepdf reads, the
package it writes listed by zipinfo, tested by unzip and its XML parts accepted by xmllint, and
usage errors and hostile settings ending with their exit codes.

orvane_layout_make_vs_peers.py ORVANE
"""
import json
import os
import subprocess
import sys
import tempfile

import pikepdf

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "make_layout_fixtures.py")


def shown_sizes(path):
    sizes = []
    with pikepdf.open(path) as pdf:
        for page in pdf.pages:
            x0, y0, x1, y1 = [float(v) for v in page.MediaBox]
            w, h = abs(x1 - x0), abs(y1 - y0)
            if int(page.get("/Rotate", 0)) % 180:
                w, h = h, w
            sizes.append((w, h))
    return sizes


def fit2(w, h, bw, bh, halign, valign):
    s = min(bw / w, bh / h)
    dx = {1: 0, 2: (bw - w * s) / 2, 3: bw - w * s}[halign]
    dy = {1: 0, 2: (bh - h * s) / 2, 3: bh - h * s}[valign]
    return s, dx, dy


def expected_booklet(sizes):
    n = len(sizes)
    sheets = 2 * ((n + 3) // 4)
    half = 841.9 / 2
    pages = []
    for i in range(sheets):
        t = 2 * sheets - 1 - i
        slots = (t, i) if i % 2 == 0 else (i, t)
        placed = []
        for side, slot in enumerate(slots):
            if slot >= n:
                continue
            w, h = sizes[slot]
            box = (0, 0, half, 595.3) if side == 0 else (half, 0, half, 595.3)
            s, dx, dy = fit2(w, h, half, 595.3, 1 if side == 0 else 3, 1)
            placed.append((slot, box, (s, 0, 0, s, dx, dy)))
        pages.append(placed)
    return pages


def expected_table(sizes, order):
    # 2 × 2 cells of an A4 sheet, the i-th filled position by the order's row and column.
    cw, ch = 595.3 / 2, 841.9 / 2
    pages = []
    for first in range(0, len(sizes), 4):
        placed = []
        for i, slot in enumerate(range(first, min(first + 4, len(sizes)))):
            row, column = {1: (i // 2, i % 2), 5: (i % 2, i // 2), 8: (1 - i % 2, 1 - i // 2)}[order]
            w, h = sizes[slot]
            s, dx, dy = fit2(w, h, cw, ch, 1, 1)
            placed.append((slot, (column * cw, row * ch, cw, ch), (s, 0, 0, s, dx, dy)))
        pages.append(placed)
    return pages


def close(a, b):
    return all(abs(x - y) < 0.01 for x, y in zip(a, b)) and len(a) == len(b)


def compare(name, lines, expected):
    failures = 0
    if len(lines) != len(expected):
        print(f"{name}: {len(lines)} pages, expected {len(expected)}")
        return 1
    for page, (line, placed) in enumerate(zip(lines, expected)):
        got = [(p["pg"], p["rc"], p["mx"]) for p in line["placeholders"]]
        ok = len(got) == len(placed) and all(
            g[0] == e[0] and close(g[1], e[1]) and close(g[2], e[2]) for g, e in zip(got, placed))
        if not ok:
            print(f"{name}: page {page + 1} shows {got}, expected {placed}")
            failures += 1
    return failures


def run(orvane, *args):
    return subprocess.run([orvane, "layout-doc", "make", *args], capture_output=True, text=True)


def main():
    orvane = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([sys.executable, SCRIPT, "sources", work], check=True)
        source = os.path.join(work, "pages.pdf")
        sizes = shown_sizes(source)
        out = os.path.join(work, "out.lpk")

        made = run(orvane, source, "--provider", "booklet", "--set", "Order=2", "-o", out)
        if made.returncode != 0:
            print("booklet:", made.returncode, made.stderr)
            return 1
        failures += compare("booklet", [json.loads(l) for l in made.stdout.splitlines()], expected_booklet(sizes))
        listed = subprocess.run(["zipinfo", "-1", out], capture_output=True, text=True, check=True).stdout.split()
        if sorted(listed) != ["layout.xml", "package.xml", "provider.xml", "source.pdf"]:
            print("booklet package lists", listed)
            failures += 1
        if subprocess.run(["unzip", "-tq", out], capture_output=True).returncode != 0:
            print("unzip -t refuses the package")
            failures += 1
        for part in ("package.xml", "layout.xml", "provider.xml"):
            xml = subprocess.run(["unzip", "-p", out, part], capture_output=True, check=True).stdout
            if subprocess.run(["xmllint", "--noout", "-"], input=xml, capture_output=True).returncode != 0:
                print("xmllint refuses", part)
                failures += 1

        # A referenced document is one entry of the package, shared by the ref member and the
        # placeholders that show it, and it reads back.
        made = run(orvane, source, "--provider", "basic", "--ref", source, "-o", out)
        listed = subprocess.run(["zipinfo", "-1", out], capture_output=True, text=True).stdout.split()
        extra = sorted(set(listed) - {"layout.xml", "package.xml", "provider.xml", "source.pdf"})
        if made.returncode != 0 or len(extra) != 1 or len(listed) != 5:
            print("ref package:", made.returncode, made.stderr[-200:], "lists", listed)
            failures += 1
        elif subprocess.run([orvane, "layout-doc", "show", out], capture_output=True).returncode != 0:
            print("the ref package does not open again")
            failures += 1

        for order in (1, 5, 8):
            made = run(orvane, source, "--provider", "table", "--set", f"Order={order}", "-o", out)
            if made.returncode != 0:
                print("table:", made.returncode, made.stderr)
                failures += 1
                continue
            failures += compare(f"table order {order}", [json.loads(l) for l in made.stdout.splitlines()],
                                expected_table(sizes, order))

        # Usage errors exit 2, engine errors 1, and a runaway poster adds nothing.
        for args, code in (((source, "--provider", "nothing", "-o", out), 2),
                           ((source, "--provider", "basic"), 2),
                           ((source, "--provider", "basic", "--page-set", "10", "-o", out), 2),
                           ((source, "--provider", "poster", "--set", "Sz=1e9,1e9", "-o", out), 1),
                           ((source, "--provider", "booklet", "--set", "ShSz=1e12,500", "-o", out), 1),
                           ((os.path.join(work, "missing.pdf"), "--provider", "basic", "-o", out), 1)):
            made = run(orvane, *args)
            if made.returncode != code:
                print(args, "exits", made.returncode, "not", code)
                failures += 1
            elif code == 1 and made.stdout:
                print(args, "printed pages before failing")
                failures += 1
    if failures:
        print(failures, "failures")
        return 1
    print("layout-doc make agrees with the geometry and the peers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
