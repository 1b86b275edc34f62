#!/usr/bin/env python3
"""Live notes through `orvane view` over live.pdf (tests/data/make_viewer_fixtures.py): a rectangle
and a highlight are placed, the view is drawn and the document saved; a second run saves without
notes. Prints "live notes leave the file alone" when qpdf --json=2 reads the two saves as equal
(apart from /ID and /ModDate, which every save renews), the rectangle's outline shows in its stroke
colour at its edge and the highlight is yellow at 0.4 over the page.

  orvane_notes_vs_qpdf.py ORVANE
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def objects(path):
    done = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", path], check=True, capture_output=True, text=True)
    objs = json.loads(done.stdout)["qpdf"][1]
    for value in objs.values():
        for part in (value.get("value"), value.get("stream", {}).get("dict")):
            if isinstance(part, dict):
                part.pop("/ID", None)
                part.pop("/ModDate", None)
                # An object stream's objects are compared one by one; its compressed length
                # follows the /ModDate it may hold.
                if part.get("/Type") == "/ObjStm":
                    part.pop("/Length", None)
    return objs


def pixels(path):
    data = open(path, "rb").read()
    magic, size, depth, rest = data.split(b"\n", 3)
    width, _ = map(int, size.split())
    return lambda x, y: tuple(rest[(y * width + x) * 3:(y * width + x) * 3 + 3])


def run(orvane, source, tmp, name, lines):
    script = os.path.join(tmp, name + ".txt")
    with open(script, "w") as f:
        f.write("\n".join(lines + ["draw", "save " + os.path.join(tmp, name + ".pdf")]) + "\n")
    out = subprocess.run([orvane, "view", source, "--zoom", "0.75", "--size", "700x900", "--script", script, "-o",
                          os.path.join(tmp, name + ".ppm")], check=True, capture_output=True, text=True).stdout
    rect = next(json.loads(l)["rect"] for l in out.splitlines() if '"rect"' in l and json.loads(l)["page"] == 1)
    return rect, pixels(os.path.join(tmp, name + ".ppm"))


def main():
    orvane = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, os.path.join(HERE, "..", "data", "make_viewer_fixtures.py"), tmp], check=True,
                       capture_output=True)
        source = os.path.join(tmp, "live.pdf")
        rect, plain = run(orvane, source, tmp, "plain", [])
        _, noted = run(orvane, source, tmp, "noted", ["note square 100 100 200 100", "note highlight 100 300 200 40"])
        if objects(os.path.join(tmp, "plain.pdf")) != objects(os.path.join(tmp, "noted.pdf")):
            failures.append("the saved file changed with live notes")
        x0, y0 = rect[0], rect[1]
        edge = noted(x0 + 100, y0 + 150)
        if not (edge[0] > edge[1] + 60 and edge[0] > edge[2] + 60):
            failures.append("no red outline at the rectangle's edge: %s" % (edge,))
        under, over = plain(x0 + 200, y0 + 320), noted(x0 + 200, y0 + 320)
        want = tuple(round(c * 0.6 + y * 0.4) for c, y in zip(under, (255, 255, 0)))
        if any(abs(a - b) > 2 for a, b in zip(over, want)):
            failures.append("highlight %s, want %s over %s" % (over, want, under))
    for f in failures:
        print(f)
    if not failures:
        print("live notes leave the file alone")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
