#!/usr/bin/env python3
"""`orvane view` editing a form field of live.pdf (tests/data/make_viewer_fixtures.py) through its
in-page control, then undoing and redoing the edit, each state saved and read back by
`qpdf --json=2 --json-key=acroform`.

  orvane_undo_vs_qpdf.py ORVANE

The script clicks into field a, types, tabs away (which commits the text as one undo step) and
saves; undoes and saves; redoes and saves. Prints "undo agrees with qpdf" when qpdf reads the typed
value, the original value and the typed value again, and the undo events come as action 1 then 0
for the undo and 2 then 0 for the redo.
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def field_values(path):
    done = subprocess.run(["qpdf", "--json=2", "--json-key=acroform", path], check=True, capture_output=True,
                          text=True)
    return {f["fullname"]: f["value"] for f in json.loads(done.stdout)["acroform"]["fields"]}


def main():
    orvane = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, os.path.join(HERE, "..", "data", "make_viewer_fixtures.py"), tmp],
                       check=True, capture_output=True)
        source = os.path.join(tmp, "live.pdf")
        # The first pass reports where page 1 lies in the view.
        script = os.path.join(tmp, "script.txt")
        with open(script, "w") as f:
            f.write("draw\n")
        view = ["--zoom", "0.75", "--size", "800x1700"]
        out = subprocess.run([orvane, "view", source] + view + ["--script", script], check=True,
                             capture_output=True, text=True).stdout
        rect = next(json.loads(l)["rect"] for l in out.splitlines() if l.startswith('{"page": 1, "rect"'))
        # Field a's rectangle is [60 480 220 510] on a 792-point page; one point is one pixel.
        x, y = rect[0] + 140, rect[1] + 792 - 495
        saved = [os.path.join(tmp, "saved%d.pdf" % i) for i in range(3)]
        with open(script, "w") as f:
            f.write("limit 50\ndraw\npress %d %d\nrelease %d %d\ndraw\ntype \"h\u00e9llo\"\ntab\ndraw\n" % (x, y, x, y))
            f.write("save %s\nundo\nsave %s\nredo\nsave %s\n" % tuple(saved))
        done = subprocess.run([orvane, "view", source] + view + ["--script", script], capture_output=True,
                              text=True)
        if done.returncode != 0:
            failures.append("orvane view exited %d: %s" % (done.returncode, done.stderr.strip()))
        else:
            lines = [json.loads(l) for l in done.stdout.splitlines() if l.startswith("{")]
            actions = [l["action"] for l in lines if l.get("event") == 16 and "action" in l]
            # One push for the commit, then undo (1, 0), redo (2, 0), and the clear of the detach.
            if actions[:5] != [0, 1, 0, 2, 0]:
                failures.append("undo events %s" % actions)
            # The click leaves the caret after the field's text "a".
            expected = ["u:ah\u00e9llo", "u:a", "u:ah\u00e9llo"]
            for path, want in zip(saved, expected):
                got = field_values(path).get("a")
                print("%s: a = %s" % (os.path.basename(path), got))
                if got != want:
                    failures.append("%s: a is %r, not %r" % (os.path.basename(path), got, want))
    if failures:
        print("\n".join(failures))
        return 1
    print("undo agrees with qpdf")
    return 0


if __name__ == "__main__":
    sys.exit(main())
