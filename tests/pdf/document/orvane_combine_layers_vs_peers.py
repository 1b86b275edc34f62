#!/usr/bin/env python3
"""`orvane combine` of two documents with nested, labelled, hidden and locked layers, read back
by qpdf and drawn by pdftoppm and mutool.

  orvane_combine_layers_vs_peers.py ORVANE

T has the layers "Shared" and, below it, "T only". S has "Shared" too, with "Child" and
"Inner" nested below it, a labelled group "Panel" of two layers, a hidden layer, a locked one
and one that its order does not show. Combining T and S: qpdf --json reads one "Shared" whose
children are T's and then S's, the nesting and the label kept, the hidden layer in OFF, the
locked one in Locked, the unlisted one out of the order; with every layer new there are two
"Shared". Each combined page draws as its input page with pdftoppm (hidden layer off), and as
it with mutool when the hidden layer is shown and when "Shared" is hidden. Prints "layers
agree with the peers" when every check holds.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

ORVANE = sys.argv[1]
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def run(*args, ok=True):
    result = subprocess.run(args, capture_output=True)
    if ok and result.returncode != 0:
        raise SystemExit("%s failed (%d): %s" % (args[0], result.returncode, result.stderr.decode()))
    return result


def pdf(objs):
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for i, body in enumerate(objs):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (i + 1, body.encode("latin-1"))
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    return bytes(out)


def layered(names, order, config, colours):
    """One page whose content paints a square in each layer; groups are objects 5 onwards."""
    groups = " ".join("%d 0 R" % (5 + i) for i in range(len(names)))
    props = " ".join("/L%d %d 0 R" % (i, 5 + i) for i in range(len(names)))
    content = "".join("/OC /L%d BDC %s rg %d 20 30 30 re f EMC\n" % (i, colours[i], 10 + 35 * i)
                      for i in range(len(names)))
    objs = [
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [%s] /D << /Order %s %s >> >> >>"
        % (groups, order, config),
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 80] /Contents 4 0 R"
        " /Resources << /Properties << %s >> >> >>" % props,
        "<< /Length %d >>\nstream\n%sendstream" % (len(content), content),
    ]
    objs += ["<< /Type /OCG /Name (%s) >>" % name for name in names]
    return pdf(objs)


T = layered(["Shared", "T only"], "[5 0 R [6 0 R]]", "", ["1 0 0", "0 1 0"])
S_NAMES = ["Shared", "Child", "Inner", "Panel one", "Panel two", "Hidden", "Fixed", "Unlisted"]
S_ORDER = "[5 0 R [6 0 R [7 0 R]] [(Panel) 8 0 R 9 0 R] 10 0 R 11 0 R]"
S = layered(S_NAMES, S_ORDER, "/OFF [10 0 R] /Locked [11 0 R]",
            ["0 0 1", "1 1 0", "0 1 1", "1 0 1", "0.5 0 0", "0 0.5 0", "0 0 0.5", "0.5 0.5 0.5"])


def resolver(path):
    data = json.loads(run("qpdf", "--json=2", "--json-key=qpdf", path).stdout)
    objects = data["qpdf"][1]

    def value(v):
        if isinstance(v, str) and re.fullmatch(r"\d+ \d+ R", v):
            return objects["obj:" + v]["value"]
        return v

    def text(v):
        v = value(v)
        return v[2:] if isinstance(v, str) and v.startswith("u:") else v

    return objects, value, text


def order_tree(path):
    """The order as nested lists: group names, "label:TEXT" and sub-lists; plus the config."""
    objects, value, text = resolver(path)
    trailer = objects["trailer"]["value"]
    catalog = value(trailer["/Root"])
    props = value(catalog["/OCProperties"])
    config = value(props["/D"])
    names = {ref: text(value(ref)["/Name"]) for ref in value(props["/OCGs"])}

    def tree(array):
        out = []
        for i, element in enumerate(value(array)):
            element_value = value(element)
            if isinstance(element_value, list):
                out.append(tree(element))
            elif isinstance(element, str) and element in names:
                out.append(names[element])
            elif i == 0:
                out.append("label:" + text(element))
        return out

    def listed(key):
        return sorted(names[r] for r in value(config.get(key, [])))

    return tree(config["/Order"]), sorted(names.values()), {
        "OFF": listed("/OFF"), "Locked": listed("/Locked"), "ON": listed("/ON"),
        "BaseState": config.get("/BaseState", "/ON")}


def pdftoppm(path, folder, stem):
    run("pdftoppm", "-r", "72", path, os.path.join(folder, stem))
    files = sorted(f for f in os.listdir(folder) if f.startswith(stem + "-") and f.endswith(".ppm"))
    return [open(os.path.join(folder, f), "rb").read() for f in files]


def mutool_layers(path):
    """Layer numbers by name as `mutool draw -Y` lists them."""
    listing = run("mutool", "draw", "-Y", "-o", "/dev/null", path).stderr.decode()
    layers = {}
    for line in listing.splitlines():
        match = re.match(r"layer (\d+) \((?:on|off)\): (.*)$", line)
        if match:
            layers.setdefault(match.group(2).strip(), []).append(int(match.group(1)))
    return layers


def mutool_page(path, page, folder, stem, option, names):
    layers = mutool_layers(path)
    args = []
    for name in names:
        for number in layers.get(name, []):
            args += [option, str(number)]
    out = os.path.join(folder, stem + ".ppm")
    run("mutool", "draw", "-r", "72", *args, "-o", out, path, str(page))
    return open(out, "rb").read()


def main():
    with tempfile.TemporaryDirectory() as folder:
        t = os.path.join(folder, "T.pdf")
        s = os.path.join(folder, "S.pdf")
        open(t, "wb").write(T)
        open(s, "wb").write(S)
        out = os.path.join(folder, "out.pdf")
        run(ORVANE, "combine", out, t, s)
        check(run("qpdf", "--check", out, ok=False).returncode == 0, "qpdf --check is clean")

        order, names, config = order_tree(out)
        expected = ["Shared", ["T only", "Child", ["Inner"]], ["label:Panel", "Panel one", "Panel two"],
                    "Hidden", "Fixed"]
        check(order == expected, "order tree %s, expected %s" % (order, expected))
        check(names == sorted(set(S_NAMES + ["T only"])), "groups %s" % names)
        check(config["OFF"] == ["Hidden"], "OFF %s" % config["OFF"])
        check(config["Locked"] == ["Fixed"], "Locked %s" % config["Locked"])

        fresh = os.path.join(folder, "new.pdf")
        run(ORVANE, "combine", fresh, t, s, "--flags", str(0x3F | 0x8000))
        order, names, config = order_tree(fresh)
        check(names.count("Shared") == 2 and order[0] == "Shared" and order[2] == "Shared",
              "every layer new: two 'Shared' at the top, got %s" % order)
        check(config["OFF"] == ["Hidden"] and config["Locked"] == ["Fixed"],
              "every layer new keeps the states: %s" % config)

        ours = pdftoppm(out, folder, "ours")
        inputs = pdftoppm(t, folder, "t") + pdftoppm(s, folder, "s")
        check(len(ours) == 2 and ours == inputs, "pdftoppm renders equal the inputs' pages")
        for option, layer, what in (("-Z", "Hidden", "hidden layer shown"),
                                    ("-z", "Shared", "shared layer hidden")):
            combined = [mutool_page(out, p, folder, "o%d" % p, option, [layer]) for p in (1, 2)]
            source = [mutool_page(t, 1, folder, "t", option, [layer]), mutool_page(s, 1, folder, "s", option, [layer])]
            check(combined == source, "mutool with the %s draws the input pages" % what)
        plain = [mutool_page(s, 1, folder, "plain", "-z", [])]
        shown = [mutool_page(s, 1, folder, "shown", "-Z", ["Hidden"])]
        check(plain != shown, "showing the hidden layer changes the page (the check can fail)")

    if FAILURES:
        print("%d failure(s)" % len(FAILURES))
        return 1
    print("layers agree with the peers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
