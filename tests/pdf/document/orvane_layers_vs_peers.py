#!/usr/bin/env python3
"""`orvane layers` and `orvane render` against pdftoppm, mutool and qpdf.

  orvane_layers_vs_peers.py ORVANE

The file made here has four optional content groups A, B, C and D, each drawing one square of its
own, and membership dictionaries whose visibility expressions nest And, Or and Not three deep,
each drawing a square too. Checks:
- hiding B and saving: pdftoppm and mutool each differ from their own render of the original
  exactly inside B's square; the saved "D" holds BaseState /Unchanged, ON [A C D] and OFF [B];
- every expression square is shown or hidden alike by pdftoppm and orvane render, and as the
  expression says, before and after the edit (mutool shows every membership dictionary that has a
  visibility expression, so it is no peer for them);
- removing B leaves no reference to it in OCGs, Order, ON, OFF, Locked, RBGroups or any
  membership dictionary, and qpdf --check is clean;
- a file made with ps2pdf and /BDC /OC pdfmarks lists its groups as qpdf does;
- hostile layer data (Order arrays that hold themselves, Order 10,000 deep, a membership
  dictionary whose VE names itself, an unknown P) ends within seconds.
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from bounded_run import run_bounded  # noqa: E402
from tagged_fixture import make_pdf, stream  # noqa: E402

# Group squares (x, y, size) in points on a 300 x 200 page, and the expression squares.
GROUPS = {"A": (10, 110, 60), "B": (80, 110, 60), "C": (150, 110, 60), "D": (220, 110, 60)}
COLOURS = {"A": b"1 0 0", "B": b"0 0.6 0", "C": b"0 0 1", "D": b"0.5 0 0.5"}
# (expression over group object numbers, resource name, square)
EXPRESSIONS = [
    (b"[/And 3 0 R [/Or 4 0 R [/Not 5 0 R]]]", b"e1", (10, 20, 60)),
    (b"[/Or [/And 4 0 R [/Or 6 0 R 5 0 R]] [/Not 3 0 R]]", b"e2", (80, 20, 60)),
    (b"[/And [/Or [/Not 4 0 R] 5 0 R] [/And 3 0 R 6 0 R]]", b"e3", (150, 20, 60)),
]


def layer_file():
    # 1 catalog, 2 pages, 3..6 groups A..D, 7 page, 8 contents, 9.. membership dictionaries.
    names = list(GROUPS)
    groups = [b"<< /Type /OCG /Name (%s) >>" % n.encode() for n in names]
    ops = b""
    props = []
    for i, name in enumerate(names):
        x, y, s = GROUPS[name]
        ops += b"/OC /g%d BDC %s rg %d %d %d %d re f EMC\n" % (i, COLOURS[name], x, y, s, s)
        props.append(b"/g%d %d 0 R" % (i, 3 + i))
    mds = []
    for k, (ve, res, (x, y, s)) in enumerate(EXPRESSIONS):
        ops += b"/OC /%s BDC 0 0 0 rg %d %d %d %d re f EMC\n" % (res, x, y, s, s)
        props.append(b"/%s %d 0 R" % (res, 9 + k))
        mds.append(b"<< /Type /OCMD /VE %s /OCGs [3 0 R 4 0 R] /P /AllOff >>" % ve)
    catalog = (b"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [3 0 R 4 0 R 5 0 R 6 0 R]"
               b" /D << /Order [3 0 R [4 0 R 5 0 R] 6 0 R] /OFF [5 0 R] /Locked [6 0 R]"
               b" /RBGroups [[3 0 R 4 0 R]] >> >> >>")
    page = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 8 0 R"
            b" /Resources << /Properties << %s >> >> >>" % b" ".join(props))
    return make_pdf([catalog, b"<< /Type /Pages /Kids [7 0 R] /Count 1 >>"] + groups +
                    [page, stream(b"", ops)] + mds)


def evaluate(ve, states):
    """The value of an expression text over the states of objects 3..6."""
    tokens = ve.replace(b"[", b" [ ").replace(b"]", b" ] ").split()
    pos = 0

    def parse():
        nonlocal pos
        if tokens[pos] == b"[":
            pos += 1
            op = tokens[pos].decode()
            pos += 1
            args = []
            while tokens[pos] != b"]":
                args.append(parse())
            pos += 1
            if op == "/And":
                return all(args)
            if op == "/Or":
                return any(args)
            return not args[0]
        number = int(tokens[pos])
        pos += 3
        return states[number]
    return parse()


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    return width, height, parts[4][-width * height * 3:]


def render(tool, orvane, path, out):
    if tool == "pdftoppm":
        subprocess.run(["pdftoppm", "-r", "72", "-singlefile", path, out[:-4]], check=True)
    elif tool == "mutool":
        subprocess.run(["mutool", "draw", "-q", "-r", "72", "-o", out, path], check=True, capture_output=True)
    else:
        subprocess.run([orvane, "render", path, "-r", "72", "-o", out], check=True, capture_output=True)
    return read_ppm(out)


def inside(square, x, y, height, margin):
    sx, sy, s = square
    top = height - (sy + s)
    return sx - margin <= x < sx + s + margin and top - margin <= y < top + s + margin


def inked(image, square):
    """Share of non-white pixels in the middle of a square."""
    width, height, pixels = image
    sx, sy, s = square
    top = height - (sy + s)
    total = dark = 0
    for y in range(top + 5, top + s - 5):
        for x in range(sx + 5, sx + s - 5):
            i = (y * width + x) * 3
            total += 1
            dark += pixels[i:i + 3] != b"\xff\xff\xff"
    return dark / total


def qpdf_json(path):
    out = subprocess.run(["qpdf", "--json=2", path], capture_output=True, text=True, check=True).stdout
    return json.loads(out)["qpdf"][1]


def resolve(objects, value):
    while isinstance(value, str) and value.endswith(" R"):
        value = objects.get("obj:" + value, {}).get("value")
    return value


def properties_of(objects):
    trailer = objects["trailer"]["value"]
    catalog = resolve(objects, trailer["/Root"])
    return resolve(objects, catalog["/OCProperties"])


def group_refs(objects):
    """Object reference of each group name."""
    props = properties_of(objects)
    refs = {}
    for ref in props["/OCGs"]:
        refs[resolve(objects, ref)["/Name"][2:]] = ref
    return refs


def flatten(value):
    if isinstance(value, list):
        for item in value:
            yield from flatten(item)
    elif isinstance(value, dict):
        for item in value.values():
            yield from flatten(item)
    else:
        yield value


def check_hide(orvane, folder, failures):
    original = os.path.join(folder, "layers.pdf")
    hidden = os.path.join(folder, "hidden.pdf")
    listing = subprocess.run([orvane, "layers", original], check=True, capture_output=True, text=True).stdout
    paths = [json.loads(line)["path"] for line in listing.splitlines()]
    if paths != [["A"], ["A", "B"], ["A", "C"], ["D"]]:
        failures.append("paths of the order tree [A [B C] D]: %r" % paths)
    # B by its path.
    subprocess.run([orvane, "layers", original, "--hide", "\ue000A\ue000B", "-o", hidden], check=True,
                   capture_output=True)
    out = subprocess.run(["qpdf", "--check", hidden], capture_output=True, text=True)
    if out.returncode != 0:
        failures.append("qpdf --check after hiding B: " + out.stdout + out.stderr)
    objects = qpdf_json(hidden)
    refs = group_refs(objects)
    config = resolve(objects, properties_of(objects)["/D"])
    names = {ref: name for name, ref in refs.items()}
    got = (config.get("/BaseState"), sorted(names[r] for r in config.get("/ON", [])),
           sorted(names[r] for r in config.get("/OFF", [])), sorted(names[r] for r in config.get("/Locked", [])))
    want = ("/Unchanged", ["A", "D"], ["B", "C"], ["D"])
    if got != want:
        failures.append("D after hiding B: %r, expected %r" % (got, want))

    # Hiding B changes B's square and the squares of the expressions that B decides, nothing else.
    before_states = {3: True, 4: True, 5: False, 6: True}
    after_states = {3: True, 4: False, 5: False, 6: True}
    allowed = [GROUPS["B"]] + [square for ve, _, square in EXPRESSIONS
                               if evaluate(ve, before_states) != evaluate(ve, after_states)]
    for tool in ("pdftoppm", "mutool"):
        before = render(tool, orvane, original, os.path.join(folder, tool + "-before.ppm"))
        after = render(tool, orvane, hidden, os.path.join(folder, tool + "-after.ppm"))
        width, height, a = before
        b = after[2]
        changed = outside = 0
        for y in range(height):
            for x in range(width):
                i = (y * width + x) * 3
                if a[i:i + 3] != b[i:i + 3]:
                    changed += 1
                    if not any(inside(square, x, y, height, 1) for square in allowed):
                        outside += 1
        if outside or changed < 50 * 50:
            failures.append("%s: %d pixels changed, %d of them outside the squares B decides" %
                            (tool, changed, outside))

    # The expression squares: the same answer from every renderer, before and after the edit.
    for path, states in ((original, before_states), (hidden, after_states)):
        # mutool shows every membership dictionary that has a VE, whatever it says ([/Not G] with G
        # on included), so pdftoppm is the peer for expressions.
        images = {tool: render(tool, orvane, path, os.path.join(folder, tool + "-ve.ppm"))
                  for tool in ("pdftoppm", "orvane")}
        for ve, res, square in EXPRESSIONS:
            shown = {tool: inked(image, square) > 0.5 for tool, image in images.items()}
            expected = evaluate(ve, states)
            if set(shown.values()) != {expected}:
                failures.append("%s %s: %r, expected %s" % (os.path.basename(path), res.decode(), shown, expected))
        # The group squares too, through orvane render.
        for name, square in GROUPS.items():
            if (inked(images["orvane"], square) > 0.5) != states[3 + list(GROUPS).index(name)]:
                failures.append("orvane render of %s: group %s" % (os.path.basename(path), name))


def check_remove(orvane, folder, failures):
    original = os.path.join(folder, "layers.pdf")
    removed = os.path.join(folder, "removed.pdf")
    listing = subprocess.run([orvane, "layers", original, "--remove", "B", "-o", removed], check=True,
                             capture_output=True, text=True).stdout
    names = [json.loads(line)["name"] for line in listing.splitlines()]
    if names != ["A", "C", "D"]:
        failures.append("groups after removing B: %r" % names)
    out = subprocess.run(["qpdf", "--check", removed], capture_output=True, text=True)
    if out.returncode != 0:
        failures.append("qpdf --check after removing B: " + out.stdout + out.stderr)
    objects = qpdf_json(removed)
    props = properties_of(objects)
    config = resolve(objects, props["/D"])
    left = set(props["/OCGs"])
    for key in ("/Order", "/ON", "/OFF", "/Locked", "/RBGroups"):
        for ref in flatten(config.get(key, [])):
            if isinstance(ref, str) and ref.endswith(" R") and ref not in left:
                failures.append("%s names a group not in OCGs: %s" % (key, ref))
    for key, value in objects.items():
        entry = value.get("value") if isinstance(value, dict) else None
        if isinstance(entry, dict) and entry.get("/Type") == "/OCMD":
            for ref in flatten([entry.get("/OCGs", []), entry.get("/VE", [])]):
                if isinstance(ref, str) and ref.endswith(" R") and ref not in left:
                    failures.append("membership %s names a removed group: %s" % (key, ref))


def check_pdfmark(orvane, folder, failures):
    ps = os.path.join(folder, "marks.ps")
    pdf = os.path.join(folder, "marks.pdf")
    with open(ps, "w") as f:
        f.write("%!PS\n"
                "[/_objdef {ocgA} /type /dict /OBJ pdfmark\n"
                "[{ocgA} << /Type /OCG /Name (Layer One) >> /PUT pdfmark\n"
                "[/_objdef {ocgB} /type /dict /OBJ pdfmark\n"
                "[{ocgB} << /Type /OCG /Name (Caf\\351 deux) >> /PUT pdfmark\n"
                "[{Catalog} << /OCProperties << /OCGs [{ocgA} {ocgB}] /D << /OFF [{ocgB}] /Order [{ocgA} {ocgB}] >> >> >>"
                " /PUT pdfmark\n"
                "[/OC {ocgA} /BDC pdfmark 1 0 0 setrgbcolor 100 100 100 100 rectfill [/EMC pdfmark\n"
                "[/OC {ocgB} /BDC pdfmark 0 0 1 setrgbcolor 300 100 100 100 rectfill [/EMC pdfmark\n"
                "showpage\n")
    subprocess.run(["ps2pdf", ps, pdf], check=True, capture_output=True)
    listing = subprocess.run([orvane, "layers", pdf], check=True, capture_output=True, text=True).stdout
    ours = [(e["name"], e["visible"]) for e in map(json.loads, listing.splitlines())]
    objects = qpdf_json(pdf)
    props = properties_of(objects)
    off = set(resolve(objects, props["/D"]).get("/OFF", []))
    theirs = []
    for ref in props["/OCGs"]:
        name = resolve(objects, ref)["/Name"]
        text = name[2:] if name.startswith("u:") else bytes.fromhex(name[2:]).decode("latin-1")
        theirs.append((text, ref not in off))
    if ours != theirs:
        failures.append("ps2pdf groups: ours %r, qpdf %r" % (ours, theirs))


def hostile_files():
    base = [b"<< /Type /Catalog /Pages 2 0 R /OCProperties 4 0 R >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Properties << /m 7 0 R >> >>"
            b" /Contents 8 0 R >>"]
    draw = stream(b"", b"/OC /m BDC 0 0 0 rg 10 10 50 50 re f EMC\n")
    files = {}
    files["order_holds_itself"] = make_pdf(base + [
        b"<< /OCGs [5 0 R 6 0 R] /D << /Order 9 0 R >> >>", b"<< /Type /OCG /Name (a) >>",
        b"<< /Type /OCG /Name (b) >>", b"<< /Type /OCMD /OCGs [5 0 R] /P /Unknown >>", draw,
        b"[5 0 R 9 0 R [6 0 R 9 0 R] 10 0 R]", b"[6 0 R 10 0 R 9 0 R]"])
    # Order arrays 9 ... 10008, each holding a group and the next array.
    chain = [b"[5 0 R %d 0 R]" % (10 + i) for i in range(10000)] + [b"[6 0 R]"]
    files["order_10000_deep"] = make_pdf(base + [
        b"<< /OCGs [5 0 R 6 0 R] /D << /Order 9 0 R >> >>", b"<< /Type /OCG /Name (a) >>",
        b"<< /Type /OCG /Name (b) >>", b"<< /Type /OCMD /OCGs 5 0 R /P /AllOf >>", draw] + chain)
    files["ve_names_itself"] = make_pdf(base + [
        b"<< /OCGs [5 0 R 6 0 R] /D << /OFF [6 0 R] >> >>", b"<< /Type /OCG /Name (a) >>",
        b"<< /Type /OCG /Name (b) >>", b"<< /Type /OCMD /VE [/And 7 0 R [/Or 7 0 R 9 0 R] 5 0 R] >>", draw,
        b"[/Not 9 0 R]"])
    return files


def check_hostile(orvane, folder, failures):
    for name, data in hostile_files().items():
        path = os.path.join(folder, name + ".pdf")
        with open(path, "wb") as f:
            f.write(data)
        for args in (["layers", path, "--hide", "a", "--remove", "b", "-o", path + ".out.pdf"],
                     ["render", path, "-r", "36", "-o", path + ".ppm"]):
            result = run_bounded([orvane] + args, 10, text=True)
            if not result.ended:
                failures.append("%s %s did not end" % (name, args[0]))
                continue
            if result.returncode not in (0, 1) or "Sanitizer" in result.stderr or not result.within(10):
                failures.append("%s %s: status %d, %s: %s" % (name, args[0], result.returncode, result.describe(),
                                                             result.stderr[-400:]))


def main():
    orvane = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "layers.pdf"), "wb") as f:
            f.write(layer_file())
        check_hide(orvane, folder, failures)
        check_remove(orvane, folder, failures)
        check_pdfmark(orvane, folder, failures)
        check_hostile(orvane, folder, failures)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print("orvane layers agrees with pdftoppm, mutool and qpdf")
    return 0


if __name__ == "__main__":
    sys.exit(main())
