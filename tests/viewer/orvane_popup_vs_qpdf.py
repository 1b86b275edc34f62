#!/usr/bin/env python3
"""A popup note edited through `orvane view` over popup.pdf (tests/data/make_viewer_fixtures.py):
`open-popup 0` shows the Text note's popup, a press in its contents starts editing, typed text goes
in, a drag of its title bar moves it, and a press outside writes the edit. Prints "popup edits
agree with qpdf" when qpdf --json=2 reads the typed text in the note's /Contents, the popup's
/Rect moved by the drag (±1 point) at its size, /Open still true, and the drawn view shows the
popup's lightened red background where the popup lies.

  orvane_popup_vs_qpdf.py ORVANE
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def objects(path):
    done = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", path], check=True, capture_output=True, text=True)
    return json.loads(done.stdout)["qpdf"][1]


def pixels(path):
    data = open(path, "rb").read()
    magic, size, depth, rest = data.split(b"\n", 3)
    width, _ = map(int, size.split())
    return lambda x, y: tuple(rest[(y * width + x) * 3:(y * width + x) * 3 + 3])


def run(orvane, source, tmp, name, lines):
    script = os.path.join(tmp, name + ".txt")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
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
        source = os.path.join(tmp, "popup.pdf")
        (x0, y0, _, _), plain = run(orvane, source, tmp, "plain", ["draw"])
        # At zoom 0.75 a point is a pixel. The popup [150 500 350 620] keeps its size in screen
        # units (4/3 pixels a point): 267 by 160 pixels around the centre (250, 560).
        left, top = round(x0 + 250 - 400 / 3), round(y0 + 792 - 560 - 80)
        contents = (left + 100, top + 87)
        title = (left + 100, top + 19)
        dx, dy = 40, 30
        saved = os.path.join(tmp, "edited.pdf")
        _, view = run(orvane, source, tmp, "edited", [
            "open-popup 0", "draw",
            "press %d %d" % contents, "release %d %d" % contents,
            "type  edited",
            "press %d %d" % title, "move %d %d" % (title[0] + dx, title[1] + dy),
            "release %d %d" % (title[0] + dx, title[1] + dy),
            "press 690 890", "release 690 890", "draw",
            "save " + saved])
        objs = objects(saved)
        # A whole save numbers the objects afresh: they are found by their kinds.
        kinds = {v.get("value", {}).get("/Subtype"): v["value"] for v in objs.values() if isinstance(v.get("value"), dict)}
        note, popup = kinds.get("/Text", {}), kinds.get("/Popup", {})
        text = note.get("/Contents", "")
        if "edited" not in text or "note" not in text:
            failures.append("the note's /Contents is %r" % text)
        want = [150 + dx, 500 - dy, 350 + dx, 620 - dy]
        got = popup.get("/Rect", [])
        # The popup is shown at whole pixels (267 for 266.7): its size comes back within a point.
        if len(got) != 4 or any(abs(a - b) > 1 for a, b in zip(got, want)):
            failures.append("the popup's /Rect is %r, not %r" % (got, want))
        if popup.get("/Open") is not True:
            failures.append("the popup is no longer open")
        # Inside the moved popup's outline, its lightened red background (1, 0.894, 0.894) at the
        # half opacity of a popup that no longer edits, over the page.
        at = (left + dx + 2, top + dy + 80)
        under, shown = plain(*at), view(*at)
        expect = [(c * 255 + u) / 2 for c, u in zip((1, 0.894, 0.894), under)]
        if any(abs(s - e) > 3 for s, e in zip(shown, expect)):
            failures.append("the popup's background is %r over %r, not %r" % (shown, under, expect))
    if failures:
        print("\n".join(failures))
        return 1
    print("popup edits agree with qpdf")
    return 0


if __name__ == "__main__":
    sys.exit(main())
