#!/usr/bin/env python3
"""Redaction annotations: their mark (N) and overlay (D, R) built by `orvane annots --rebuild`,
read back with pikepdf, the overlay flattened by qpdf and checked with pdftoppm and pdftotext.

  orvane_redaction_vs_peers.py ORVANE

- Two quads with IC red and OverlayText: the overlay fills both quads and draws the text once,
  in the first quad; Repeat repeats it over the area, clipped to it.
- The mark: only OC strokes each quad 1.5 wide (S); AFC and OC paint both (B); CA 0.5 puts a
  graphics state with ca and CA 0.5 into it. The outline lies half its width inside each area.
- A DA without a colour gives black overlay text.
- `orvane flatten` keeps redactions listed (their content is not removed yet).
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "document"))
from orvane_dests_vs_pdfinfo import make_pdf  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from ppm_images import read_ppm  # noqa: E402

FAILURES = []

# pikepdf is Debian's, for the system interpreter.
READ_BACK = r"""
import json, sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
out = []
for a in pdf.pages[0].Annots:
    ap = a.get("/AP")
    entry = {"keys": sorted(str(k) for k in ap.keys()) if ap is not None else []}
    if ap is not None:
        entry["N"] = ap.N.read_bytes().decode("latin-1")
        entry["D"] = ap.D.read_bytes().decode("latin-1")
        entry["same"] = ap.D.objgen == ap.R.objgen
        resources = ap.N.get("/Resources")
        states = resources.get("/ExtGState") if resources is not None else None
        entry["alpha"] = [[float(states[k].get("/ca", 1)), float(states[k].get("/CA", 1))]
                          for k in (states.keys() if states is not None else [])]
        ap.N = ap.D
    out.append(entry)
pdf.save(sys.argv[2])
print(json.dumps(out))
"""


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL " + message)


def run(args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)


def pixel(image, x, y):
    w, h, data = image
    i = 3 * ((h - 1 - y) * w + x)
    return tuple(data[i:i + 3])


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="redact-") as folder:
        src = os.path.join(folder, "redact.pdf")
        annots = [
            # Two quads, IC red, the mark filled green and outlined blue at half opacity.
            b"<< /Type /Annot /Subtype /Redact /Rect [20 40 200 120] /QuadPoints [20 120 120 120 20 100 120 100 "
            b"20 60 200 60 20 40 200 40] /IC [1 0 0] /OC [0 0 1] /AFC [0 1 0] /CA 0.5 /OverlayText (SECRET) "
            b"/DA (/Helv 10 Tf 0 0 1 rg) >>",
            # Repeated white text on black over the rectangle.
            b"<< /Type /Annot /Subtype /Redact /Rect [20 200 280 280] /IC [0 0 0] /OverlayText (XX) /Repeat true "
            b"/DA (/Helv 12 Tf 1 1 1 rg) >>",
            # Only the outline; DA without a colour.
            b"<< /Type /Annot /Subtype /Redact /Rect [220 20 290 50] /OC [1 0 0] /OverlayText (ink) /DA (/Helv 9 Tf) >>",
        ]
        objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R 6 0 R] >>"] + annots
        with open(src, "wb") as f:
            f.write(make_pdf(objects))
        built = os.path.join(folder, "built.pdf")
        done = run([orvane, "annots", src, "--rebuild", "Redact", "-o", built])
        check(done.returncode == 0 and all(json.loads(l).get("rebuilt") for l in done.stdout.decode().splitlines()),
              "rebuild failed: %s" % done.stdout.decode()[:300])
        swapped = os.path.join(folder, "overlay.pdf")
        read = run(["/usr/bin/python3", "-c", READ_BACK, built, swapped])
        if read.returncode != 0:
            raise SystemExit("pikepdf: " + read.stderr.decode()[:300])
        entries = json.loads(read.stdout)
        for i, e in enumerate(entries):
            check(e["keys"] == ["/D", "/N", "/R"] and e.get("same"), "redaction %d: AP %s" % (i, e["keys"]))
        first, second, third = entries
        check(first["N"].count("\nB\n") == 2, "fill and outline: the mark paints %d quads with B" %
              first["N"].count("\nB\n"))
        check("1.5 w" in first["N"], "the mark's line is not 1.5 wide")
        check([0.5, 0.5] in first["alpha"], "CA 0.5: mark states %s" % first["alpha"])
        check(third["N"].count("\nS\n") == 1 and "\nf\n" not in third["N"], "outline only: the mark is %r" % third["N"])
        # The outline runs inside each quad and the rectangle, where the mark's box keeps all of it.
        check("20.75 100.75 m" in first["N"] and "20.75 40.75 m" in first["N"],
              "the outline is not inset into the quads: %r" % first["N"])
        check("220.75 20.75 m" in third["N"] and "289.25 49.25 l" in third["N"],
              "the outline is not inset into the rectangle: %r" % third["N"])
        check(first["D"].count("(SECRET)Tj") == 1, "the overlay text is not drawn once")
        check("W\nn" in second["D"] and second["D"].count("XX") > 10, "Repeat: the text is not repeated and clipped")
        check(" rg" not in third["D"].split("BT", 1)[-1].split("ET")[0] or "0 g" in third["D"],
              "a DA without a colour: the overlay text is not black")

        # qpdf burns the overlays in; pdftoppm and pdftotext read the result.
        flat = os.path.join(folder, "flat.pdf")
        run(["qpdf", "--flatten-annotations=all", swapped, flat])
        run(["pdftoppm", "-r", "72", "-singlefile", flat, os.path.join(folder, "flat")])
        image = read_ppm(os.path.join(folder, "flat.ppm"))
        for x, y in ((100, 103), (190, 43), (25, 50)):
            p = pixel(image, x, y)
            check(p[0] > 200 and p[1] < 60 and p[2] < 60, "IC not filled at (%d, %d): %s" % (x, y, p))
        check(pixel(image, 275, 205)[0] < 60, "the rectangle's overlay is not filled")
        text = run(["pdftotext", flat, "-"]).stdout.decode()
        check(text.count("SECRET") == 1, "pdftotext finds SECRET %d times" % text.count("SECRET"))
        check(text.count("XX") > 10, "pdftotext finds the repeated text %d times" % text.count("XX"))

        # Flattening leaves redactions alone.
        out = os.path.join(folder, "kept.pdf")
        done = run([orvane, "flatten", built, "-o", out])
        line = json.loads(done.stdout.decode().splitlines()[0])
        check(line == {"page": 1, "flattened": False, "annotations": 3}, "flatten: %s" % line)
    if FAILURES:
        print("%d failed" % len(FAILURES))
        return 1
    print("redactions agree with qpdf and poppler")
    return 0


if __name__ == "__main__":
    sys.exit(main())
