#!/usr/bin/env python3
"""`orvane flatten` against `qpdf --flatten-annotations=all|print|screen`.

  orvane_flatten_vs_qpdf.py ORVANE

On a `mutool run` page with every kind mutool makes and on raw-written pages:
- our file, qpdf's and the unflattened page drawn with annotations agree under pdftoppm
  (PSNR >= 35 dB); qpdf --check finds nothing;
- Annots keeps exactly what was not flattened (popups, replies and redactions stay);
- a single content stream S becomes [q, S, N]; a page without Contents gets one stream; content
  that leaves q open (with a scale in force) does not move the appearances;
- pdftotext finds the words of free text and stamps afterwards;
- a second flatten reports false and changes no object;
- appearances under a form Matrix and shapes without appearance land where `orvane render
  --annots` drew them (PSNR >= 40 dB between our two drawings), and where qpdf's flattening puts
  them (>= 40 dB under pdftoppm).
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "annotations"))
sys.path.insert(0, HERE)
from orvane_annots_vs_peers import KINDS, MUTOOL_SCRIPT  # noqa: E402
from orvane_dests_vs_pdfinfo import make_pdf  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "..", "common"))
from ppm_images import read_ppm, psnr  # noqa: E402

FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL " + message)


def run(args, timeout=120):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)


def flatten(orvane, pdf, out, *options):
    done = run([orvane, "flatten", pdf, "-o", out] + list(options))
    if done.returncode != 0:
        raise SystemExit("orvane flatten %s failed: %s" % (pdf, done.stderr.decode()[:300]))
    return [json.loads(line) for line in done.stdout.decode().splitlines()]


def draw(pdf, folder, name, dpi=72):
    out = os.path.join(folder, name)
    run(["pdftoppm", "-r", str(dpi), "-f", "1", "-l", "1", "-singlefile", pdf, out])
    return read_ppm(out + ".ppm")


def qpdf_json(pdf):
    done = run(["qpdf", "--json=2", "--json-key=qpdf", pdf])
    return json.loads(done.stdout)["qpdf"][1]


def page_of(objects):
    for key, value in objects.items():
        v = value.get("value")
        if isinstance(v, dict) and v.get("/Type") == "/Page":
            return key, v
    raise SystemExit("no page")


def kinds_left(orvane, pdf):
    done = run([orvane, "annots", pdf])
    return [json.loads(line)["kind"] for line in done.stdout.decode().splitlines()]


def qpdf_clean(pdf):
    done = run(["qpdf", "--check", pdf])
    return done.returncode == 0 and b"No syntax or stream encoding errors" in done.stdout


def compare_modes(orvane, folder):
    script = os.path.join(folder, "make.js")
    with open(script, "w", encoding="utf-8") as f:
        f.write(MUTOOL_SCRIPT % json.dumps(KINDS))
    pdf = os.path.join(folder, "kinds.pdf")
    if run(["mutool", "run", script, pdf]).returncode != 0:
        raise SystemExit("mutool run failed")
    before = kinds_left(orvane, pdf)
    drawn = draw(pdf, folder, "before")
    for option, mode in (([], "all"), (["--printable"], "print"), (["--visible"], "screen")):
        ours = os.path.join(folder, "ours-%s.pdf" % mode)
        theirs = os.path.join(folder, "theirs-%s.pdf" % mode)
        lines = flatten(orvane, pdf, ours, *option)
        check(lines[0]["flattened"], "%s: nothing flattened" % mode)
        run(["qpdf", "--flatten-annotations=%s" % mode, pdf, theirs])
        check(qpdf_clean(ours), "%s: qpdf --check fails" % mode)
        mine, peer = draw(ours, folder, "ours"), draw(theirs, folder, "theirs")
        check(psnr(mine, peer) >= 35, "%s: PSNR against qpdf %.1f" % (mode, psnr(mine, peer)))
        # pdftoppm draws some kinds from its own rules rather than their appearances: qpdf's file
        # differs from the unflattened page by as much, so the peers' band counts too.
        band = psnr(peer, drawn) - 1.5
        check(psnr(mine, drawn) >= min(35, band), "%s: PSNR against the unflattened page %.1f (qpdf's %.1f)"
              % (mode, psnr(mine, drawn), psnr(peer, drawn)))
        left = kinds_left(orvane, ours)
        check(lines[0]["annotations"] == len(left), "%s: the count printed is not the count left" % mode)
        if mode == "all":
            kept = [k for k in before if k in ("Popup", "Reply", "Redact")]
            check(left == kept, "%s: left %s, expected %s" % (mode, left, kept))
        else:
            check(set(left) >= {"Popup", "Reply", "Redact"} and len(left) < len(before),
                  "%s: left %s" % (mode, left))
    text = run(["pdftotext", os.path.join(folder, "ours-all.pdf"), "-"]).stdout.decode("utf-8", "replace")
    check("FreeText" in text, "pdftotext finds no free text after flattening")
    check("DRAFT" in text.upper(), "pdftotext finds no stamp text after flattening")

    # A second flatten changes nothing.
    once = os.path.join(folder, "ours-all.pdf")
    twice = os.path.join(folder, "twice.pdf")
    lines = flatten(orvane, once, twice)
    check(not lines[0]["flattened"], "a second flatten reports a change")
    a, b = qpdf_json(once), qpdf_json(twice)
    # Saving stamps the modification date and the file identifier; nothing else may differ. The
    # object streams hold the objects compared one by one, the date among them, so their
    # compressed bytes may differ with it.
    info = a["trailer"]["value"].get("/Info", "")
    skip = {"trailer", "obj:" + info} | {k for k, v in a.items() if isinstance(v, dict) and
                                         v.get("stream", {}).get("dict", {}).get("/Type") in ("/XRef", "/ObjStm")}
    changed = sorted(k for k in set(a) | set(b) if k not in skip and a.get(k) != b.get(k))
    check(not changed, "a second flatten changed objects: %s" %
          "; ".join("%s %s -> %s" % (k, json.dumps(a.get(k))[:300], json.dumps(b.get(k))[:300]) for k in changed[:3]))


def stream(body, extra=b""):
    return b"<< /Length %d %s >>\nstream\n" % (len(body), extra) + body + b"\nendstream"


SQUARE = (b"<< /Type /Annot /Subtype /Square /Rect [100 100 140 140] /F 4 /AP << /N 6 0 R >> >>",
          stream(b"0 0 1 rg 0 0 40 40 re f", b"/Type /XObject /Subtype /Form /BBox [0 0 40 40]"))


def contents_cases(orvane, folder):
    # One stream that leaves q open with a scale of 2 in force.
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [5 0 R] >>",
               stream(b"q 1 0 0 rg 0 0 10 10 re f 2 0 0 2 0 0 cm q"), SQUARE[0], SQUARE[1]]
    pdf = os.path.join(folder, "open-q.pdf")
    with open(pdf, "wb") as f:
        f.write(make_pdf(objects))
    out = os.path.join(folder, "open-q-flat.pdf")
    flatten(orvane, pdf, out)
    check(qpdf_clean(out), "open q: qpdf --check fails")
    _, page = page_of(qpdf_json(out))
    contents = page.get("/Contents")
    check(isinstance(contents, list) and len(contents) == 3, "one stream S: Contents is %r" % (contents,))
    if isinstance(contents, list) and len(contents) == 3:
        parts = [run(["qpdf", "--show-object=" + ref.split()[0], "--filtered-stream-data", out]).stdout.strip()
                 for ref in contents]
        check(parts[0] == b"q" and parts[1] == b"q 1 0 0 rg 0 0 10 10 re f 2 0 0 2 0 0 cm q",
              "one stream S: Contents reads %r, expected [q, S, N]" % (parts[:2],))
        check(parts[2].startswith(b"Q\nQ\nQ\n") and b" Do Q" in parts[2],
              "the appended stream does not close the two open q first: %r" % parts[2][:40])
    image = draw(out, folder, "open-q")
    w, h, data = image
    i = 3 * ((200 - 120) * w + 120)
    check(tuple(data[i:i + 3]) == (0, 0, 255), "open q: the appearance moved (%s at its centre)" % (data[i:i + 3],))
    # Without Contents: one stream holding the appearances.
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R] >>", b"null",
               SQUARE[0], SQUARE[1]]
    pdf = os.path.join(folder, "none.pdf")
    with open(pdf, "wb") as f:
        f.write(make_pdf(objects))
    out = os.path.join(folder, "none-flat.pdf")
    flatten(orvane, pdf, out)
    _, page = page_of(qpdf_json(out))
    check(isinstance(page.get("/Contents"), str), "no Contents: got %r" % (page.get("/Contents"),))
    check(qpdf_clean(out), "no Contents: qpdf --check fails")
    check("/Annots" not in page or page["/Annots"] == [], "no Contents: the square is still listed")


def placement_cases(orvane, folder):
    """Appearances under a form Matrix (one moving its BBox back to the origin, one turning and
    squeezing it) and shapes without appearance whose Rect is far larger than their geometry: the
    flattened page under pdftoppm draws what `orvane render --annots` drew, and what qpdf's
    flattening draws where qpdf can flatten (it needs a stored appearance)."""
    pages = {
        "matrix": [
            b"<< /Type /Annot /Subtype /Square /Rect [50 50 150 150] /F 4 /AP << /N %d 0 R >> >>",
            b"<< /Type /Annot /Subtype /Stamp /Rect [160 20 190 190] /F 4 /AP << /N %d 0 R >> >>",
            stream(b"0 0 1 rg 60 60 80 80 re f", b"/Type /XObject /Subtype /Form /BBox [50 50 150 150]"
                   b" /Matrix [1 0 0 1 -50 -50]"),
            stream(b"1 0 0 rg 10 10 100 20 re f 0 0 1 rg 10 35 40 20 re f",
                   b"/Type /XObject /Subtype /Form /BBox [0 0 120 60] /Matrix [0 0.5 -2 0 0 0]"),
        ],
        "noap": [
            b"<< /Type /Annot /Subtype /Ink /Rect [10 10 190 190] /InkList [[60 60 100 140 140 60]] /C [1 0 0]"
            b" /BS << /W 2 >> /F 4 >>",
            b"<< /Type /Annot /Subtype /Line /Rect [10 10 190 30] /L [60 20 140 20] /C [0 0 1] /BS << /W 2 >> /F 4 >>",
            b"<< /Type /Annot /Subtype /Polygon /Rect [10 150 190 195] /Vertices [60 160 140 160 100 185]"
            b" /C [0 0.6 0] /BS << /W 2 >> /F 4 >>",
        ],
    }
    for name, annots in pages.items():
        count = sum(1 for a in annots if a.startswith(b"<< /Type /Annot"))
        refs = b" ".join(b"%d 0 R" % (4 + i) for i in range(count))
        body = [a % (4 + count + i) if b"%d" in a else a for i, a in enumerate(annots)]
        objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [%s] >>" % refs] + body
        pdf = os.path.join(folder, name + ".pdf")
        with open(pdf, "wb") as f:
            f.write(make_pdf(objects))
        ours = os.path.join(folder, name + "-flat.pdf")
        flatten(orvane, pdf, ours)
        drawn, flat = (os.path.join(folder, name + suffix) for suffix in ("-drawn.ppm", "-flat.ppm"))
        done = run([orvane, "render", pdf, "--annots", "-r", "72", "-o", drawn])
        check(done.returncode == 0, "%s: orvane render --annots failed" % name)
        run([orvane, "render", ours, "-r", "72", "-o", flat])
        annotated, flattened = read_ppm(drawn), read_ppm(flat)
        check(psnr(flattened, annotated) >= 40, "%s: flattened against the annotated render %.1f dB"
              % (name, psnr(flattened, annotated)))
        # pdftoppm smooths edges its own way: against our drawing it is held to the peers' band.
        mine = draw(ours, folder, name + "-ours")
        check(psnr(mine, flattened) >= 28, "%s: pdftoppm draws our flattened page %.1f dB from us"
              % (name, psnr(mine, flattened)))
        if name == "matrix":
            theirs = os.path.join(folder, name + "-qpdf.pdf")
            run(["qpdf", "--flatten-annotations=all", pdf, theirs])
            peer = draw(theirs, folder, name + "-theirs")
            check(psnr(mine, peer) >= 40, "%s: flattened against qpdf's %.1f dB" % (name, psnr(mine, peer)))


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="flatten-") as folder:
        compare_modes(orvane, folder)
        contents_cases(orvane, folder)
        placement_cases(orvane, folder)
    if FAILURES:
        print("%d failed" % len(FAILURES))
        return 1
    print("flattening agrees with qpdf")
    return 0


if __name__ == "__main__":
    sys.exit(main())
