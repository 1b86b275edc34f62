#!/usr/bin/env python3
"""`orvane annots` against `qpdf --json=2` and `pdftk dump_data_annots`, and on hostile dictionaries.

  orvane_annots_vs_peers.py ORVANE

A `mutool run` script makes a page with every kind mutool creates, with the peer's own
appearances, non-ASCII contents and authors, a reply (IRT) and its popup. orvane's listing must
agree with qpdf's JSON on kind, flags, the normalised rectangle, colour, decoded Contents and T,
IRT, Popup and the point counts, and with pdftk on subtype, rectangle and page. Hostile files
(popups that are their own parent, IRT and state loops, Parent loops under DA, Q and
StructParent, MK R 1e30, AP N an image or a number, a million ink points) list within seconds;
--rebuild saves a file qpdf checks.
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "document"))
from orvane_dests_vs_pdfinfo import make_pdf  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from ppm_images import read_ppm, psnr  # noqa: E402

KINDS = ["Text", "FreeText", "Line", "Square", "Circle", "Polygon", "PolyLine", "Highlight", "Underline",
         "Squiggly", "StrikeOut", "Stamp", "Caret", "Ink", "FileAttachment", "Redact"]

# Coordinates of mutool run run y-down from the top of the page.
MUTOOL_SCRIPT = r"""
var doc = new PDFDocument();
doc.insertPage(-1, doc.addPage([0, 0, 600, 800], 0, null, ""));
var page = doc.loadPage(0);
var kinds = %s;
var made = [];
for (var i = 0; i < kinds.length; ++i) {
  var a = page.createAnnotation(kinds[i]);
  var x = 20 + (i %% 4) * 140, y = 20 + Math.floor(i / 4) * 150;
  try { a.setRect([x, y, x + 110, y + 60]); } catch (e) {}
  if (kinds[i] == "Line") a.setLine([x, y], [x + 100, y + 50]);
  if (kinds[i] == "Polygon" || kinds[i] == "PolyLine") {
    a.addVertex([x, y]); a.addVertex([x + 100, y + 10]); a.addVertex([x + 50, y + 60]);
  }
  if (kinds[i] == "Ink") a.setInkList([[[x, y], [x + 30, y + 40], [x + 60, y + 10]], [[x, y + 50], [x + 90, y + 55]]]);
  if (["Highlight", "Underline", "Squiggly", "StrikeOut"].indexOf(kinds[i]) >= 0)
    a.setQuadPoints([[x, y, x + 100, y, x, y + 20, x + 100, y + 20], [x, y + 30, x + 80, y + 30, x, y + 50, x + 80, y + 50]]);
  try { a.setInteriorColor([0, 0, 1]); } catch (e) {}
  a.setColor(i %% 2 ? [0.25, 0.5, 1] : [1, 0, 0]);
  a.setContents("Grüße " + kinds[i] + " €");
  a.setAuthor("Jörg Ærø 日本");
  a.update();
  made.push(a);
}
var reply = page.createAnnotation("Text");
reply.setRect([300, 700, 320, 720]);
reply.setContents("a reply");
reply.getObject().put("IRT", made[3].getObject());
reply.update();
doc.save(scriptArgs[0]);
"""


def run(args, timeout=300):
    return subprocess.run(args, capture_output=True, timeout=timeout)


def listing(orvane, path, *extra, timeout=300):
    started = time.monotonic()
    result = run([orvane, "annots", path, *extra], timeout=timeout)
    elapsed = time.monotonic() - started
    if result.returncode != 0:
        raise SystemExit("orvane annots %s failed (%d): %s" % (path, result.returncode, result.stderr.decode()))
    return [json.loads(line) for line in result.stdout.decode().splitlines()], elapsed


# What listing the hostile file may hold at its peak (resident, so that memory mapped by an
# arena counts as much as the heap), in every build: it holds a 100 MB Flate bomb and a stroke of
# a million points.
HOSTILE_MEMORY = 512 << 20

PEAK_RUNNER = """import resource, subprocess, sys
done = subprocess.run(sys.argv[1:], capture_output=True, timeout=300)
sys.stderr.buffer.write(done.stderr)
sys.stdout.buffer.write(done.stdout)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, file=sys.stderr)
sys.exit(done.returncode)
"""


def listing_peak(orvane, path, *extra):
    """The listing and the most memory (bytes) its process held: measured in a process of its own,
    whose only child is the listing."""
    result = run([sys.executable, "-c", PEAK_RUNNER, orvane, "annots", path, *extra], timeout=330)
    if result.returncode != 0:
        raise SystemExit("orvane annots %s failed (%d): %s" % (path, result.returncode, result.stderr.decode()))
    peak = int(result.stderr.decode().split()[-1]) << 10
    return [json.loads(line) for line in result.stdout.decode().splitlines()], peak


def qpdf_text(value):
    if value is None:
        return None
    if value.startswith("u:"):
        return value[2:]
    if value.startswith("b:"):
        return bytes.fromhex(value[2:]).decode("latin-1")
    return value


def number(ref):
    return int(ref.split()[0]) if isinstance(ref, str) else None


def qpdf_annotations(path):
    data = json.loads(run(["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf", path]).stdout)
    objects = data["qpdf"][1]
    out = []
    for p, page in enumerate(data["pages"]):
        annots = objects["obj:" + page["object"]]["value"].get("/Annots", [])
        if isinstance(annots, str):
            annots = objects["obj:" + annots]["value"]
        for i, ref in enumerate(annots):
            d = objects["obj:" + ref]["value"]
            rect = [float(v) for v in d.get("/Rect", [0, 0, 0, 0])]
            subtype = d.get("/Subtype", "")[1:]
            kind = "Reply" if number(d.get("/IRT")) else subtype
            counts = {}
            if "/QuadPoints" in d:
                counts["quads"] = len(d["/QuadPoints"]) // 8
            if "/Vertices" in d:
                counts["vertices"] = len(d["/Vertices"]) // 2
            if "/L" in d:
                counts["line"] = len(d["/L"]) // 2
            if "/InkList" in d:
                counts["strokes"] = len(d["/InkList"])
                counts["ink"] = sum(len(s) // 2 for s in d["/InkList"])
            out.append({
                "page": p + 1, "index": i, "object": number(ref), "kind": kind, "subtype": subtype,
                "flags": int(d.get("/F", 0)),
                "rect": [min(rect[0], rect[2]), min(rect[1], rect[3]), max(rect[0], rect[2]), max(rect[1], rect[3])],
                "color": d.get("/C"), "contents": qpdf_text(d.get("/Contents")), "title": qpdf_text(d.get("/T")),
                "irt": number(d.get("/IRT")), "popup": number(d.get("/Popup")), "points": counts,
            })
    return out


def close(a, b):
    if isinstance(a, list):
        return isinstance(b, list) and len(a) == len(b) and all(close(x, y) for x, y in zip(a, b))
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return abs(a - b) <= 1e-3 * max(1, abs(a))
    return a == b


def pdftk_annotations(path):
    out = run(["pdftk", path, "dump_data_annots"]).stdout.decode("utf-8", "replace")
    found, current = [], None
    for line in out.splitlines():
        if line == "---":
            current = {}
            found.append(current)
        elif current is not None and ": " in line:
            key, value = line.split(": ", 1)
            current[key] = value
    return [(int(a["AnnotPageNumber"]), a["AnnotSubtype"], [float(v) for v in a["AnnotRect"].split()])
            for a in found if "AnnotSubtype" in a]


def compare_with_peers(orvane, folder):
    script = os.path.join(folder, "make.js")
    with open(script, "w", encoding="utf-8") as f:
        f.write(MUTOOL_SCRIPT % json.dumps(KINDS))
    path = os.path.join(folder, "kinds.pdf")
    made = run(["mutool", "run", script, path])
    if made.returncode != 0:
        raise SystemExit("mutool run failed: " + made.stderr.decode())
    ours, _ = listing(orvane, path)
    theirs = qpdf_annotations(path)
    if len(ours) != len(theirs):
        raise SystemExit("orvane lists %d annotations, qpdf %d" % (len(ours), len(theirs)))
    for mine, peer in zip(ours, theirs):
        for key, value in peer.items():
            if not close(value, mine.get(key)):
                raise SystemExit("annotation %s: %s is %r, qpdf says %r" % (peer["object"], key, mine.get(key), value))
    kinds = {a["kind"] for a in ours}
    missing = set(KINDS + ["Reply", "Popup"]) - kinds
    if missing:
        raise SystemExit("kinds not listed: %s" % sorted(missing))
    tk = pdftk_annotations(path)
    mine = [(a["page"], a["subtype"], a["rect"]) for a in ours]
    if len(tk) != len(mine) or not all(a[0] == b[0] and a[1] == b[1] and close(sorted(a[2]), sorted(b[2]))
                                       for a, b in zip(tk, mine)):
        raise SystemExit("pdftk lists %r, orvane %r" % (tk, mine))
    out = os.path.join(folder, "rebuilt.pdf")
    rebuilt, _ = listing(orvane, path, "--rebuild", "all", "-o", out)
    for a in rebuilt:
        if a.get("rebuilt") is not (a["kind"] in BUILT_KINDS):
            raise SystemExit("%s reported rebuilt %r" % (a["kind"], a.get("rebuilt")))
    check = run(["qpdf", "--check", out])
    if check.returncode != 0:
        raise SystemExit("qpdf --check of the rebuilt file: " + check.stdout.decode())
    return len(ours)


BUILT_KINDS = {"Square", "Circle", "Text", "Stamp", "FileAttachment", "Redact"}

SHAPES_SCRIPT = r"""
var doc = new PDFDocument();
doc.insertPage(-1, doc.addPage([0, 0, 400, 300], 0, null, ""));
var page = doc.loadPage(0);
var shapes = [["Square", [20, 20, 180, 120], 1], ["Circle", [220, 20, 380, 120], 2], ["Square", [20, 160, 180, 280], 4],
              ["Circle", [220, 160, 380, 280], 3]];
for (var i = 0; i < shapes.length; ++i) {
  var a = page.createAnnotation(shapes[i][0]);
  a.setRect(shapes[i][1]);
  a.setBorder(shapes[i][2]);
  a.setColor(i % 2 ? [0, 0, 1] : [1, 0, 0]);
  a.update();
}
doc.save(scriptArgs[0]);
"""


def render(tool, pdf, folder, name, dpi=72):
    out = os.path.join(folder, name)
    if tool == "mutool":
        run(["mutool", "draw", "-q", "-r", str(dpi), "-o", out + ".ppm", pdf, "1"])
        return read_ppm(out + ".ppm")
    run(["pdftoppm", "-r", str(dpi), "-singlefile", pdf, out])
    return read_ppm(out + ".ppm")


def ink(image):
    width, height, pixels = image
    return {(i % width, i // width) for i in range(width * height)
            if pixels[3 * i] + pixels[3 * i + 1] + pixels[3 * i + 2] < 600}


def near(a, b):
    """The share of a's inked pixels within one pixel of one of b's."""
    if not a:
        return 1.0 if not b else 0.0
    hits = sum(1 for (x, y) in a if any((x + dx, y + dy) in b for dx in (-1, 0, 1) for dy in (-1, 0, 1)))
    return hits / len(a)


def compare_shapes(orvane, folder):
    script = os.path.join(folder, "shapes.js")
    with open(script, "w") as f:
        f.write(SHAPES_SCRIPT)
    made = os.path.join(folder, "shapes.pdf")
    run(["mutool", "run", script, made])
    ours = os.path.join(folder, "shapes-ours.pdf")
    lines, _ = listing(orvane, made, "--rebuild", "Square,Circle", "-o", ours)
    if not all(a.get("rebuilt") for a in lines):
        raise SystemExit("shapes were not rebuilt: %r" % lines)
    check = run(["qpdf", "--check", ours])
    if check.returncode != 0:
        raise SystemExit("qpdf --check of the rebuilt shapes: " + check.stdout.decode())
    worst_peers, worst_share = 99, 1.0
    for dpi in (72, 150):
        ours_mutool = render("mutool", ours, folder, "ours-mu", dpi)
        peers = psnr(ours_mutool, render("poppler", ours, folder, "ours-pop", dpi))
        if peers < 30:
            raise SystemExit("mutool and pdftoppm disagree on our shapes at %d dpi: %.1f dB" % (dpi, peers))
        theirs = ink(render("mutool", made, folder, "theirs-mu", dpi))
        mine = ink(ours_mutool)
        if not mine or not theirs:
            raise SystemExit("a blank rendering at %d dpi" % dpi)
        share = min(near(mine, theirs), near(theirs, mine))
        if share < 0.8:
            raise SystemExit("our shapes cover %.0f %% of mutool's own at %d dpi" % (100 * share, dpi))
        worst_peers, worst_share = min(worst_peers, peers), min(worst_share, share)
    peers, share = worst_peers, worst_share
    return peers, share


# The geometric kinds: lines, polygons, polylines, text markup, carets and ink.
GEOMETRIC_KINDS = {"Line", "Polygon", "PolyLine", "Highlight", "Underline", "Squiggly", "StrikeOut", "Caret", "Ink"}
BUILT_KINDS |= GEOMETRIC_KINDS

# One kind a page (y-down coordinates), each with mutool's own appearance; a last page has black
# text under a highlight.
GEOMETRY_SCRIPT = r"""
var doc = new PDFDocument();
var font = doc.addSimpleFont(new Font("Helvetica"));
var kinds = ["Line", "Ink", "Polygon", "PolyLine", "StrikeOut", "Highlight", "Highlight"];
for (var i = 0; i < kinds.length; ++i) {
  var text = i == kinds.length - 1;
  var resources = doc.addObject({Font: {F1: font}});
  var contents = text ? "BT /F1 24 Tf 30 100 Td (Marked text here) Tj ET" : "";
  doc.insertPage(-1, doc.addPage([0, 0, 300, 200], 0, resources, contents));
  var page = doc.loadPage(i);
  var a = page.createAnnotation(kinds[i]);
  a.setColor(i % 2 ? [0, 0, 1] : [1, 0, 0]);
  if (kinds[i] == "Line") {
    a.setLine([40, 150], [260, 50]);
    a.setLineEndingStyles("None", "ClosedArrow");
    a.setBorder(3);
  }
  if (kinds[i] == "Ink") {
    a.setInkList([[[30, 30], [80, 120], [130, 40], [200, 160]], [[40, 170], [270, 150]]]);
    a.setBorder(3);
  }
  if (kinds[i] == "Polygon" || kinds[i] == "PolyLine") {
    a.addVertex([40, 40]); a.addVertex([250, 60]); a.addVertex([200, 170]); a.addVertex([60, 150]);
    a.setBorder(3);
    if (kinds[i] == "Polygon") a.setInteriorColor([1, 1, 0]);
    else a.setLineEndingStyles("None", "OpenArrow");
  }
  if (kinds[i] == "Highlight" || kinds[i] == "StrikeOut") a.setQuadPoints([[28, 86, 250, 86, 28, 96, 250, 96]]);
  if (kinds[i] == "Highlight") a.setColor([1, 1, 0]);
  a.update();
}
doc.save(scriptArgs[0]);
"""

GEOMETRY_SHARE = {"Line": 0.8, "Ink": 0.8, "Polygon": 0.8, "PolyLine": 0.8, "StrikeOut": 0.8, "Highlight": 0.7}

STRIP_AP = r"""
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for page in pdf.pages:
    for annot in page.get("/Annots", []):
        if "/AP" in annot:
            del annot["/AP"]
pdf.save(sys.argv[2])
"""


def render_page(tool, pdf, folder, name, page, dpi):
    out = os.path.join(folder, name)
    if tool == "mutool":
        run(["mutool", "draw", "-q", "-r", str(dpi), "-o", out + ".ppm", pdf, str(page)])
    else:
        run(["pdftoppm", "-r", str(dpi), "-f", str(page), "-l", str(page), "-singlefile", pdf, out])
    return read_ppm(out + ".ppm")


def dark_under(image, box, dpi):
    """The darkest pixel (sum of RGB) inside a box given in points from the page's top left."""
    width, height, pixels = image
    scale = dpi / 72.0
    x0, y0, x1, y1 = [int(v * scale) for v in box]
    return min(sum(pixels[3 * (y * width + x):3 * (y * width + x) + 3])
               for y in range(max(0, y0), min(height, y1)) for x in range(max(0, x0), min(width, x1)))


def compare_geometry(orvane, folder):
    script = os.path.join(folder, "geometry.js")
    with open(script, "w") as f:
        f.write(GEOMETRY_SCRIPT)
    made = os.path.join(folder, "geometry.pdf")
    result = run(["mutool", "run", script, made])
    if result.returncode != 0:
        raise SystemExit("mutool run (geometry) failed: " + result.stderr.decode())
    stripped = os.path.join(folder, "geometry-stripped.pdf")
    with open(os.path.join(folder, "strip.py"), "w") as f:
        f.write(STRIP_AP)
    # pikepdf is the distribution's, beside its own interpreter.
    result = run(["/usr/bin/python3", os.path.join(folder, "strip.py"), made, stripped])
    if result.returncode != 0:
        raise SystemExit("pikepdf could not strip AP: " + result.stderr.decode())
    ours = os.path.join(folder, "geometry-ours.pdf")
    lines, _ = listing(orvane, made, "--rebuild", ",".join(sorted(GEOMETRY_SHARE)), "-o", ours)
    if len(lines) != len(GEOMETRY_SHARE) + 1 or not all(a.get("rebuilt") for a in lines):
        raise SystemExit("geometric kinds were not rebuilt: %r" % lines)
    check = run(["qpdf", "--check", ours])
    if check.returncode != 0:
        raise SystemExit("qpdf --check of the rebuilt geometry: " + check.stdout.decode())
    worst = {}
    for dpi in (72, 150):
        # The text under the band still reads dark: the band multiplies, it does not cover.
        page = len(lines)
        for tool in ("mutool", "poppler"):
            image = render_page(tool, ours, folder, "g-text-%s-%d" % (tool, dpi), page, dpi)
            if dark_under(image, (30, 86, 250, 96), dpi) > 200:
                raise SystemExit("the highlight hides the text under it (%s, %d dpi)" % (tool, dpi))
    for page, a in enumerate(lines[:-1], 1):
        kind = a["kind"]
        for dpi in (72, 150):
            tag = "%s-%d" % (kind, dpi)
            mu = render_page("mutool", ours, folder, "g-mu-" + tag, page, dpi)
            pop = render_page("poppler", ours, folder, "g-pop-" + tag, page, dpi)
            peers = psnr(mu, pop)
            if peers < 30:
                raise SystemExit("%s at %d dpi: mutool and pdftoppm disagree on our stream: %.1f dB" % (kind, dpi, peers))
            agree = min(near(ink(mu), ink(pop)), near(ink(pop), ink(mu)))
            theirs_mu = ink(render_page("mutool", made, folder, "g-theirs-mu-" + tag, page, dpi))
            theirs_pop = ink(render_page("poppler", stripped, folder, "g-theirs-pop-" + tag, page, dpi))
            mine_mu, mine_pop = ink(mu), ink(pop)
            if not mine_mu or not theirs_mu or not theirs_pop:
                raise SystemExit("%s at %d dpi: a blank rendering" % (kind, dpi))
            share = min(near(mine_mu, theirs_mu), near(theirs_mu, mine_mu),
                        near(mine_pop, theirs_pop), near(theirs_pop, mine_pop))
            if share < GEOMETRY_SHARE[kind]:
                raise SystemExit("%s at %d dpi: our ink covers %.0f %% of the peers' own" % (kind, dpi, 100 * share))
            low = worst.get(kind, (99, 1.0, 1.0))
            worst[kind] = (min(low[0], peers), min(low[1], share), min(low[2], agree))
    return worst


def hostile_geometry():
    """Geometry no reader should choke on: huge, out of the float range, degenerate, with entries that are
    no numbers (NaN cannot be written in a file; the unit tests give it through the objects)."""
    million = b" 1 2" * 1000000
    big = b"1" + b"0" * 39  # 1e39, past the float range; PDF numbers have no exponents
    annots = [
        b"<< /Type /Annot /Subtype /Squiggly /QuadPoints [0 10 100 10 0 10 100 10] /C [1 0 0] /Rect [0 0 1 1] >>",
        b"<< /Type /Annot /Subtype /Highlight /QuadPoints [null 0 %s 0 0 -%s 5 5] /C [1 1 0] /Rect [0 0 1 1] >>" % (big, big),
        b"<< /Type /Annot /Subtype /Underline /QuadPoints [" + b" 0 1" * 2000000 + b"] /C [0 0 1] /Rect [0 0 1 1] >>",
        b"<< /Type /Annot /Subtype /Polygon /Vertices [0 0 %s 0 600 null 0 600 7] /C [0 0 0] /Rect [0 0 1 1] >>" % big,
        b"<< /Type /Annot /Subtype /Polygon /Vertices [0 0 600 0 600 600 0 600] /C [0 0 0] /IC [1 0 0]"
        b" /BS << /W 0.000001 >> /BE << /S /C /I 0 >> /Rect [0 0 600 600] >>",
        b"<< /Type /Annot /Subtype /Polygon /Vertices [0 0 600 0 600 600 0 600] /C [0 0 0]"
        b" /BS << /W 0 >> /BE << /S /C /I 0 >> /Rect [0 0 600 600] >>",
        b"<< /Type /Annot /Subtype /PolyLine /Vertices [" + million + b"] /C [0 0 0] /LE [/Circle /Slash] >>",
        b"<< /Type /Annot /Subtype /Ink /InkList [[null 1 %s 2 3] [] 4 [%s -%s]] /C [0 0 0] /Rect [0 0 1 1] >>" % (big, big, big),
        b"<< /Type /Annot /Subtype /Line /L [0 0 %s null] /LE [/OpenArrow /Square] /C [0 0 0] /Rect [0 0 1 1] >>" % big,
        b"<< /Type /Annot /Subtype /Line /L [5] /C [0 0 0] /Rect [0 0 1 1] >>",
        b"<< /Type /Annot /Subtype /Caret /MK << /R 1000000000000000000000000000000 >> /RD [-5 %s 0 0]" % big +
        b" /C [1 0 0] /Rect [0 0 10 10] >>",
        # Text: a font size past the float range, a long text in a small box, a caption of the same.
        b"<< /Type /Annot /Subtype /FreeText /DA (/Helv %s Tf 0 g) /Contents (%s) /Rect [0 0 50 20] >>"
        % (big, b"word " * 10000),
        b"<< /Type /Annot /Subtype /Line /L [0 0 100 0] /Cap true /Contents (%s) /C [0 0 0] /Rect [0 0 1 1] >>"
        % (b"w" * 50000),
    ]
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Annots [%s] >>"
               % b" ".join(b"%d 0 R" % n for n in range(4, 4 + len(annots)))] + annots
    return make_pdf(objects), len(annots)


def check_hostile_geometry(orvane, folder):
    data, expected = hostile_geometry()
    path = os.path.join(folder, "hostile-geometry.pdf")
    with open(path, "wb") as f:
        f.write(data)
    out = os.path.join(folder, "hostile-geometry-rebuilt.pdf")
    lines, elapsed = listing(orvane, path, "--rebuild", "all", "-o", out, timeout=300)
    if len(lines) != expected:
        raise SystemExit("hostile geometry: %d lines for %d annotations" % (len(lines), expected))
    check = run(["qpdf", "--check", out])
    if check.returncode not in (0, 3):
        raise SystemExit("qpdf --check of the rebuilt hostile geometry: " + check.stdout.decode())
    return elapsed


def check_rebuild_keeps_art(orvane, folder):
    """`--rebuild all` keeps the pictures the producer drew (a stamp without Name, a screen, a sound)
    and says so, builds what has no appearance (a note) and the widgets, and lists what it built."""
    art = b"0 0.6 0 rg 50 50 m 90 50 l 50 90 l h f"
    form = b"<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length %d >>\nstream\n%s\nendstream" % (len(art), art)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [8 0 R 9 0 R] /DR << /Font << /Helv 10 0 R >> >> >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] >>",
        b"<< /Type /Annot /Subtype /Stamp /Rect [20 20 120 120] /F 4 /AP << /N 11 0 R >> >>",
        b"<< /Type /Annot /Subtype /Screen /Rect [140 20 240 120] /F 4 /AP << /N 11 0 R >> >>",
        b"<< /Type /Annot /Subtype /Sound /Rect [260 20 360 120] /F 4 /AP << /N 11 0 R >> /Sound 12 0 R >>",
        b"<< /Type /Annot /Subtype /Text /Rect [20 300 40 320] /F 4 /C [1 1 0] >>",
        b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Alice) /Rect [20 200 200 230] /DA (/Helv 12 Tf 0 g)"
        b" /F 4 /P 3 0 R >>",
        b"<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Yes /AS /Yes /Rect [220 200 240 220] /F 4 /P 3 0 R"
        b" /MK << /CA (4) >> >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        form,
        b"<< /Type /Sound /R 8000 /Length 4 >>\nstream\n\x80\x80\x80\x80\nendstream",
    ]
    pdf, out = os.path.join(folder, "art.pdf"), os.path.join(folder, "art-rebuilt.pdf")
    with open(pdf, "wb") as f:
        f.write(make_pdf(objects))
    lines, _ = listing(orvane, pdf, "--rebuild", "all", "-o", out)
    rebuilt = {a["kind"]: a.get("rebuilt") for a in lines}
    expected = {"Stamp": False, "Screen": False, "Sound": False, "Text": True, "Widget": True}
    if rebuilt != expected:
        raise SystemExit("rebuild of producer art: %r, expected %r" % (rebuilt, expected))
    again, _ = listing(orvane, out)
    if [a["ap"] for a in again] != [a["ap"] for a in lines]:
        raise SystemExit("the rebuild listing shows other appearances than the file has")
    if not all(a["ap"] for a in again):
        raise SystemExit("an annotation has no appearance after the rebuild: %r" % again)
    # The producer's green triangle is still what pdftoppm draws in each of the three.
    w, h, data = render("poppler", out, folder, "art", 72)
    for x0 in (20, 140, 260):
        green = sum(1 for y in range(400 - 120, 400 - 20) for x in range(x0, x0 + 100)
                    if data[3 * (y * w + x)] < 60 and data[3 * (y * w + x) + 1] > 100 and data[3 * (y * w + x) + 2] < 60)
        if green < 600:
            raise SystemExit("the picture at x=%d was replaced (%d green pixels)" % (x0, green))


def hostile_files():
    page = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Annots [%s] >>"
    annots = [
        b"<< /Type /Annot /Subtype /Popup /Parent 4 0 R /Popup 4 0 R /Rect [0 0 10 10] >>",
        b"<< /Type /Annot /Subtype /Popup /Parent 4 0 R /Rect [0 0 10 10] >>",
        b"<< /Type /Annot /Subtype /Text /IRT 7 0 R /Rect [0 0 10 10] /T (A) >>",
        b"<< /Type /Annot /Subtype /Text /IRT 6 0 R /Rect [0 0 10 10] /T (B) >>",
        b"<< /Type /Annot /Subtype /Text /IRT 9 0 R /StateModel (Marked) /State (Marked) >>",
        b"<< /Type /Annot /Subtype /Text /IRT 8 0 R /StateModel (Marked) /State (Marked) >>",
        b"<< /Type /Annot /Subtype /Widget /Parent 11 0 R /Rect [0 0 10 10] >>",
        b"<< /Parent 10 0 R /FT /Tx >>",
        b"<< /Type /Annot /Subtype /FreeText /Parent 12 0 R /Rect [0 0 10 10] >>",
        b"<< /Type /Annot /Subtype /Square /MK << /R 1000000000000000000000000000000 >> /Rect [0 0 10 10]"
        b" /BS << /W 0 /S /D /D [] >> /BE << /S /C /I 0 >> >>",
        b"<< /Type /Annot /Subtype /Square /AP << /N 15 0 R >> /Rect [0 0 10 10] >>",
        b"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray"
        b" /Length 1 >>\nstream\n\x80\nendstream",
        b"<< /Type /Annot /Subtype /Circle /AP << /N 12 /D << /On 3 >> >> /AS /On /Rect [0 0 10 10] >>",
        b"<< /Type /Annot /Subtype /Highlight /QuadPoints [0 0 1000000000000000000000000000000000000000 0 0 0 0 0]"
        b" /Rect [0 0 10 10] >>",
        b"<< /Type /Annot /Subtype /Ink /InkList [[" + b" 1 2" * 1000000 + b"] [] 5] /Rect [0 0 10 10] >>",
    ]
    bomb = zlib.compress(b"<p>" + b"a" * (100 << 20), 9)
    annots.append(b"<< /Type /Annot /Subtype /FreeText /Rect [0 0 10 10] /RC %d 0 R >>" % (4 + len(annots) + 1))
    annots.append(b"<< /Filter /FlateDecode /Length %d >>\nstream\n" % len(bomb) + bomb + b"\nendstream")
    listed = [n for n in range(4, 4 + len(annots)) if n not in (11, 15, 4 + len(annots) - 1)]
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               page % b" ".join(b"%d 0 R" % n for n in listed)] + annots
    return make_pdf(objects), len(listed)


# Text in appearances: free texts (left, centred, right, a border and fill, letters outside ASCII)
# and lines with an inline and a top caption, made by mutool, rebuilt by orvane; every word lands
# inside its annotation's rectangle for pdftotext, and mutool and pdftoppm draw our text alike.
BUILT_KINDS |= {"FreeText"}

TEXT_SCRIPT = r"""
var doc = new PDFDocument();
doc.insertPage(-1, doc.addPage([0, 0, 400, 300], 0, null, ""));
var page = doc.loadPage(0);
var texts = [["Left aligned words", 0, [20, 20, 200, 80]], ["Centred words here", 1, [210, 20, 390, 80]],
             ["Right words", 2, [20, 100, 200, 160]], ["Boxed Grüße café €", 0, [210, 100, 390, 160]]];
for (var i = 0; i < texts.length; ++i) {
  var a = page.createAnnotation("FreeText");
  a.setRect(texts[i][2]);
  a.setContents(texts[i][0]);
  a.setDefaultAppearance("Helv", 14, i % 2 ? [0, 0, 1] : [0, 0, 0]);
  a.getObject().put("Q", texts[i][1]);
  if (i == 3) { a.setBorder(2); a.setColor([1, 1, 0.6]); }
  a.update();
}
var captions = [["Inline span", "Inline", [40, 200], [360, 200]], ["Top span", "Top", [40, 260], [360, 280]]];
for (var i = 0; i < captions.length; ++i) {
  var l = page.createAnnotation("Line");
  l.setLine(captions[i][2], captions[i][3]);
  l.setContents(captions[i][0]);
  l.getObject().put("Cap", true);
  l.getObject().put("CP", captions[i][1]);
  l.setColor([1, 0, 0]);
  l.update();
}
doc.save(scriptArgs[0]);
"""


def words_in_rectangles(pdf, annotations, height):
    """Every word pdftotext finds, with the rectangle (y-down) of the annotation it lies in."""
    import re
    out = run(["pdftotext", "-bbox", pdf, "-"]).stdout.decode()
    found = []
    for m in re.finditer(r'<word xMin="([^"]+)" yMin="([^"]+)" xMax="([^"]+)" yMax="([^"]+)">([^<]*)</word>', out):
        x0, y0, x1, y1 = (float(m.group(i)) for i in range(1, 5))
        inside = None
        for a in annotations:
            rx0, ry0, rx1, ry1 = a["rect"]
            top, bottom = height - ry1, height - ry0
            if rx0 - 0.5 <= x0 and x1 <= rx1 + 0.5 and top - 0.5 <= y0 and y1 <= bottom + 0.5:
                inside = a
        found.append((m.group(5), inside))
    return found


def compare_text(orvane, folder):
    script = os.path.join(folder, "text.js")
    with open(script, "w", encoding="utf-8") as f:
        f.write(TEXT_SCRIPT)
    made = os.path.join(folder, "text.pdf")
    result = run(["mutool", "run", script, made])
    if result.returncode != 0:
        raise SystemExit("mutool run (text) failed: " + result.stderr.decode())
    ours = os.path.join(folder, "text-ours.pdf")
    lines, _ = listing(orvane, made, "--rebuild", "FreeText,Line", "-o", ours)
    if len(lines) != 6 or not all(a.get("rebuilt") for a in lines):
        raise SystemExit("texts were not rebuilt: %r" % lines)
    check = run(["qpdf", "--check", ours])
    if check.returncode != 0:
        raise SystemExit("qpdf --check of the rebuilt texts: " + check.stdout.decode())
    rebuilt, _ = listing(orvane, ours)
    found = words_in_rectangles(ours, rebuilt, 300)
    for a in rebuilt:
        expected = a["contents"].split()
        mine = [w for w, inside in found if inside is a]
        if mine != expected:
            raise SystemExit("%s %r: pdftotext reads %r inside its rectangle" % (a["kind"], a["contents"], mine))
    # Glyph edges are smoothed differently by the two renderers (they reach under 30 dB on
    # mutool's own text too): the inked pixels must agree within a pixel, the images broadly.
    worst, worst_agree = 99, 1.0
    for dpi in (72, 150):
        mu, pop = render("mutool", ours, folder, "text-mu", dpi), render("poppler", ours, folder, "text-pop", dpi)
        peers = psnr(mu, pop)
        agree = min(near(ink(mu), ink(pop)), near(ink(pop), ink(mu)))
        if peers < 20 or agree < 0.99:
            raise SystemExit("mutool and pdftoppm disagree on our text at %d dpi: %.1f dB, %.1f %% of the ink"
                             % (dpi, peers, 100 * agree))
        worst, worst_agree = min(worst, peers), min(worst_agree, agree)
    return worst, worst_agree


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        count = compare_with_peers(orvane, folder)
        peers, share = compare_shapes(orvane, folder)
        data, expected = hostile_files()
        path = os.path.join(folder, "hostile.pdf")
        with open(path, "wb") as f:
            f.write(data)
        # The time it takes is measured by bench/annots_hostile_bench.sh; here the listing must end
        # (the timeout) and stay within its memory in any build.
        lines, peak = listing_peak(orvane, path)
        if len(lines) != expected:
            raise SystemExit("hostile file: %d lines for %d annotations" % (len(lines), expected))
        if peak > HOSTILE_MEMORY:
            raise SystemExit("hostile file: the listing held %d MB" % (peak >> 20))
        rebuilt, _ = listing(orvane, path, "--rebuild", "all", "-o", os.path.join(folder, "h.pdf"), timeout=300)
        if len(rebuilt) != expected:
            raise SystemExit("hostile rebuild listed %d" % len(rebuilt))
        check_rebuild_keeps_art(orvane, folder)
        geometry = compare_geometry(orvane, folder)
        hostile_seconds = check_hostile_geometry(orvane, folder)
        text_peers, text_agree = compare_text(orvane, folder)
    for kind, (kind_psnr, kind_share, kind_agree) in sorted(geometry.items()):
        print("%s: peers agree on our stream at %.1f dB and %.1f %% of its ink; %.0f %% of the peers' own ink"
              % (kind, kind_psnr, 100 * kind_agree, 100 * kind_share))
    print("hostile geometry rebuilt in %.1f s" % hostile_seconds)
    print("free texts and line captions read inside their rectangles; peers agree at %.1f dB and %.1f %% of the ink"
          % (text_peers, 100 * text_agree))
    print("squares and circles: peers agree at %.1f dB, %.0f %% of mutool's ink" % (peers, 100 * share))
    print("%d annotations agree with qpdf and pdftk; hostile dictionaries list" % count)


if __name__ == "__main__":
    main()
