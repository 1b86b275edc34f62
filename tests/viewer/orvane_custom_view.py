#!/usr/bin/env python3
"""`orvane view --custom N`: the built-in document shown through the custom controller, its links
tried from a script.

  orvane_custom_view.py ORVANE

Each page of the built-in document carries a link to the next page over (72, 72)-(272, 112) and
one to https://example.org/page/N over (72, 144)-(272, 184), in points. At zoom 0.75 a point is a
pixel: the script moves onto the external link, clicks it, moves onto the local one and clicks it.
Prints "custom view agrees" when the link events come as entered, pressed, released and left with
the address, the local click ends on page 2 with the page's point (0, 100) at the top of the view,
the drawn view shows the page's two link bars, and bad arguments and PDF-only verbs exit 2.
"""
import json
import os
import subprocess
import sys
import tempfile


def run(orvane, args):
    return subprocess.run([orvane, "view"] + args, capture_output=True, text=False)


def lines(done):
    return [json.loads(line) for line in done.stdout.decode().splitlines() if line.strip()]


def main():
    orvane = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "script-%d.txt" % os.getpid())
        with open(script, "w") as f:
            f.write("draw\n")
        first = lines(run(orvane, ["--custom", "3", "--zoom", "0.75", "--script", script]))
        left, top = [e for e in first if "rect" in e][0]["rect"][:2]
        with open(script, "w") as f:
            for verb, (x, y) in [("move", (150, 160)), ("press", (150, 160)), ("release", (150, 160)),
                                 ("move", (150, 90)), ("press", (150, 90)), ("release", (150, 90)),
                                 ("move", (560, 700))]:
                f.write("%s %d %d\n" % (verb, left + x, top + y))
        out = os.path.join(tmp, "view.ppm")
        done = run(orvane, ["--custom", "3", "--zoom", "0.75", "--script", script, "-o", out])
        if done.returncode != 0:
            failures.append("exit %d: %s" % (done.returncode, done.stderr.decode()))
        events = lines(done)
        links = [(e["activity"], e["link"]) for e in events if e.get("event") == 15]
        uri = {"uri": "https://example.org/page/1"}
        expected = [(4, uri), (2, uri), (1, uri), (8, uri), (4, {"page": 2}), (2, {"page": 2}), (1, {"page": 2}),
                    (8, {"page": 2})]
        if links != expected:
            failures.append("link events %s, expected %s" % (links, expected))
        rects = [e for e in events if "rect" in e]
        if not rects or rects[0]["page"] != 2:
            failures.append("visible pages after the click: %s" % rects)
        else:
            # The point (0, 100) sits at the view's top, less the smaller of margin and page gap.
            y = rects[0]["rect"][1] + 100
            if not 0 <= y <= 12:
                failures.append("page 2's point (0, 100) is %d pixels below the view's top" % y)
        if os.path.exists(out):
            with open(out, "rb") as f:
                data = f.read()
            header = data.split(b"\n", 3)
            width = int(header[1].split()[0])
            pixels = header[3]
            rect = rects[0]["rect"] if rects else [0, 0]

            def at(x, y):
                i = (y * width + x) * 3
                return tuple(pixels[i:i + 3])

            # The bars of page 2 at y 72-112 and 144-184 of the page, shifted up by the scroll.
            for name, (x, y), colour in [("local bar", (150, 108), (40, 90, 200)),
                                         ("address bar", (150, 164), (200, 60, 40))]:
                vx, vy = rect[0] + x, rect[1] + y
                if not 0 <= vy or at(vx, vy) != colour:
                    failures.append("%s at (%d, %d) is %s" % (name, vx, vy, at(vx, vy)))
        for args in (["--custom"], ["--custom", "0"], ["--custom", "x"], ["--custom", "100001"]):
            code = run(orvane, args).returncode
            if code != 2:
                failures.append("%s exits %d" % (" ".join(args), code))
        for verb in ("save %s" % os.path.join(tmp, "out.pdf"), "select-annot 1", "attach-annot ink", "open-popup 0"):
            with open(script, "w") as f:
                f.write(verb + "\n")
            code = run(orvane, ["--custom", "2", "--script", script]).returncode
            if code != 2:
                failures.append("%s exits %d" % (verb, code))
    if failures:
        print("\n".join(failures))
        return 1
    print("custom view agrees")
    return 0


if __name__ == "__main__":
    sys.exit(main())
