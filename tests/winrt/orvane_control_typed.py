#!/usr/bin/env python3
"""`orvane control --typed`: the host reads the control's Events, and each engine event of a run
over the rectangles fixture arrives as its one typed event with the argument class of its kind
(document attached, pages, layout, scrolls, pointer and a tool switch of a script), while the
control's untyped event keeps only the control's own events; without the flag no typed event is
printed and the engine's events arrive untyped.

  orvane_control_typed.py ORVANE

Prints "typed events arrive as their classes" when every check passes.
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# The typed event and argument class of each engine kind the run raises.
EXPECTED = {
    1: ("EAttachDoc", "ViewerEvent_Doc"),
    4: ("EInvalidate", "ViewerEvent"),
    5: ("EChangedActPage", "ViewerEvent_Page"),
    6: ("EChangedPageVisibility", "ViewerEvent_Page"),
    7: ("EChangedLayout", "ViewerEvent"),
    8: ("EScrolledCanvas", "ViewerEvent"),
    12: ("EPDFEvent", "ViewerEvent_PDF_Page"),
    4099: ("EScrollCanvas", "ViewerEvent_ScrollCanvas"),
    4100: ("EMouse", "ViewerEvent_MouseActivity"),
    4102: ("ETool", "ViewerEvent_ToolActivity"),
}


def lines(orvane, pdf, script, typed):
    args = [orvane, "control", pdf, "--size", "600x500", "--script", script] + (["--typed"] if typed else [])
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    return [json.loads(line) for line in out.splitlines() if line.startswith("{")]


def main():
    orvane = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory(prefix="typed-%d-" % os.getpid()) as tmp:
        subprocess.run([sys.executable, os.path.join(HERE, "..", "data", "make_control_fixtures.py"), tmp],
                       check=True, capture_output=True)
        pdf = os.path.join(tmp, "rects.pdf")
        script = os.path.join(tmp, "typed.txt")
        with open(script, "w") as f:
            f.write("move 100 100\nwheel -120 300 250\nkey PageDown\ntool 5\n")
        typed = lines(orvane, pdf, script, True)
        seen = {}
        for entry in typed:
            if "typed" in entry:
                seen.setdefault(entry["kind"], set()).add((entry["typed"], entry["class"]))
        for kind, pair in EXPECTED.items():
            if seen.get(kind) != {pair}:
                failures.append("kind %d: %s, expected %s" % (kind, sorted(seen.get(kind, [])), pair))
        untyped = sorted({e["kind"] for e in typed if "name" in e})
        if not set(untyped) <= {257, 258, 259, 260}:
            failures.append("untyped kinds with --typed: %s" % untyped)
        if 260 not in untyped:
            failures.append("no finished picture reported with --typed")
        plain = lines(orvane, pdf, script, False)
        if any("typed" in e for e in plain):
            failures.append("typed events without --typed")
        if not {1, 4100, 4102} <= {e["kind"] for e in plain if "name" in e}:
            failures.append("engine events missing from the untyped event without --typed")
    for failure in failures:
        print(failure)
    if not failures:
        print("typed events arrive as their classes")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
