#!/usr/bin/env python3
"""`orvane view` scripts that drive the annotation, ink and eraser tools over tools.pdf, each
save read back by qpdf: a pen stroke lands where the pointer went, a selected square moves by
the drag, an undo takes the move back, the eraser cuts the ink it was given, and rectangle
marks keep the dragged rectangles without touching the file.

  orvane_tools_vs_qpdf.py ORVANE FIXTURE_DIR
"""
import json
import os
import subprocess
import sys
import tempfile

ORVANE, FIXTURES = sys.argv[1], sys.argv[2]
FILE = os.path.join(FIXTURES, "tools.pdf")
SIZE = "900x1100"
SCALE = 72 / 96


def run(script, folder):
    path = os.path.join(folder, "script.txt")
    with open(path, "w") as f:
        f.write(script)
    done = subprocess.run([ORVANE, "view", FILE, "--size", SIZE, "--script", path],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise SystemExit("orvane view failed: %s" % done.stderr.decode(errors="replace"))
    return [json.loads(line) for line in done.stdout.decode().splitlines() if line.startswith("{")]


def annot(path, name):
    out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", path], stdout=subprocess.PIPE, check=True)
    for value in json.loads(out.stdout)["qpdf"][1].values():
        v = value.get("value")
        if isinstance(v, dict) and v.get("/NM") == "u:" + name:
            return v
    raise SystemExit("no annotation %s in %s" % (name, path))


def main():
    failures = []

    def check(what, ok):
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory() as folder:
        page = [e for e in run("", folder) if "rect" in e][0]["rect"]
        view = lambda x, y: (round(page[0] + x / SCALE), round(page[1] + (792 - y) / SCALE))
        out = [os.path.join(folder, "out%d.pdf" % i) for i in range(4)]
        # A pen stroke into the Ink (the page's sixth annotation).
        p = [view(420, 330), view(450, 372), view(483, 327)]
        events = run("tool 66\nselect-annot 6\npen press %d %d 0.5\npen %d %d 0.6\npen %d %d 0.7\n"
                     "pen release %d %d 0\nsave %s\n" % (p[0] + p[1] + p[2] + p[2] + (out[0],)), folder)
        states = [e["state"] for e in events if e.get("event") == 4102]
        check("ink states %s" % states, states == [1, 2, 75, 3])
        stroke = annot(out[0], "a511")["/InkList"][-1]
        want = [c for x, y in p for c in ((x - page[0]) * SCALE, 792 - (y - page[1]) * SCALE)]
        check("stroke %s, wanted %s" % (stroke, want),
              len(stroke) == 6 and all(abs(a - b) < 0.01 for a, b in zip(stroke, want)))
        # The square (first annotation) selected and moved by (30, -18); undone after a save.
        a, b = view(120, 645), view(150, 627)
        run("tool 64\nselect-annot 1\ndraw\nlimit 50\npress %d %d\nmove %d %d\nmove %d %d\nrelease %d %d\n"
            "save %s\nundo\nsave %s\n" % (a + a + b + b + (out[1], out[2])), folder)
        check("moved square", annot(out[1], "a501")["/Rect"] == [90, 582, 210, 672])
        check("undone square", annot(out[2], "a501")["/Rect"] == [60, 600, 180, 690])
        # The eraser cuts the ink's straight stroke in two.
        a, b = view(486, 495), view(486, 465)
        run("tool 67\nselect-annot 6\npress %d %d\nmove %d %d\nrelease %d %d\nsave %s\n"
            % (a + b + b + (out[3],)), folder)
        check("erased ink", len(annot(out[3], "a511")["/InkList"]) == 4)
        # Rectangle marks: a dragged view rectangle is kept in page points (y down), one smaller
        # than the tracker's 12 x 6 minimum is not, and the file is left as it was.
        x, y = view(300, 500)
        marked = os.path.join(folder, "marked.pdf")
        events = run("mark %d %d 80 40\nmark %d %d 8 40\nsave %s\n" % (x, y, x + 200, y, marked), folder)
        marks = [e for e in events if "marks" in e]
        want = [(x - page[0]) * SCALE, (y - page[1]) * SCALE, (x + 80 - page[0]) * SCALE, (y + 40 - page[1]) * SCALE]
        check("marks %s, wanted one of %s" % (marks, want),
              len(marks) == 2 and len(marks[1]["marks"]) == 1
              and all(abs(a - b) < 0.01 for a, b in zip(marks[0]["marks"][0], want)))
        check("marking leaves the square", annot(marked, "a501")["/Rect"] == [60, 600, 180, 690])
    if failures:
        raise SystemExit("tools disagree with qpdf: " + "; ".join(failures))
    print("tools agree with qpdf")


if __name__ == "__main__":
    main()
