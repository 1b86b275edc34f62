#!/usr/bin/env python3
"""`orvane xps links` on the generated links package: every NavigateUri rectangle and target as the
generator wrote it, named targets on the pages the generator put them on and the pages `mutool run`
resolves them to, the outline with its levels and targets, and no connection to a loopback listener
named by a link.

orvane_xps_links_vs_mutool.py ORVANE
"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))

RESOLVE = """var d = new Document(scriptArgs[0]);
var names = JSON.parse(scriptArgs[1]);
for (var i = 0; i < names.length; ++i) print(names[i] + "=" + d.resolveLink("#" + names[i]).page);
function walk(items, level) {
  for (var i = 0; i < items.length; ++i) {
    print(JSON.stringify({level: level, title: items[i].title, uri: items[i].uri}));
    if (items[i].down) walk(items[i].down, level + 1);
  }
}
walk(d.loadOutline() || [], 1);
"""


def with_port(source, target, port):
    # The same package with its loopback link pointing at the listener.
    with zipfile.ZipFile(source) as z, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as out:
        for info in z.infolist():
            data = z.read(info.filename)
            if info.filename.endswith(".fpage"):
                data = data.replace(b"127.0.0.1:9/", b"127.0.0.1:%d/" % port)
            out.writestr(info.filename, data)


def main():
    orvane = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        fixtures = os.path.join(work, "fixtures")
        subprocess.run([sys.executable, os.path.join(HERE, "make_xps_fixtures.py"), fixtures], check=True)
        with open(os.path.join(fixtures, "links_expected.json"), encoding="utf-8") as f:
            expected = json.load(f)
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(4)
        listener.setblocking(False)
        port = listener.getsockname()[1]
        path = os.path.join(work, "links.xps")
        with_port(os.path.join(fixtures, "links.xps"), path, port)
        for link in expected["links"]:
            for key in ("target", "uri"):
                if link[key]:
                    link[key] = link[key].replace("127.0.0.1:9/", "127.0.0.1:%d/" % port)

        out = subprocess.run([orvane, "xps", "links", path], capture_output=True, text=True)
        if out.returncode != 0:
            failures.append("exit %d: %s" % (out.returncode, out.stderr))
        rows = [json.loads(line) for line in out.stdout.splitlines()]
        links = [r for r in rows if "rect" in r]
        outline = [r for r in rows if "outline" in r]
        # The Glyphs run is measured, not written with a rectangle: it is matched by its target.
        written = [e["rect"] for e in expected["links"]]
        glyphs = [l for l in links if l["target"] == expected["glyphs"]["target"] and l["rect"] not in written]
        paths = [l for l in links if l not in glyphs]
        if len(paths) != len(expected["links"]) or len(glyphs) != 1:
            failures.append("links: %d paths and %d runs, expected %d and 1" %
                            (len(paths), len(glyphs), len(expected["links"])))
        for mine, want in zip(paths, expected["links"]):
            for key in ("page", "rect", "target", "targetPage", "name", "uri", "offered"):
                if mine[key] != want[key]:
                    failures.append("link %s: %s %r, expected %r" % (want["target"], key, mine[key], want[key]))
        for run in glyphs:
            if run["targetPage"] != expected["glyphs"]["targetPage"] or run["page"] != expected["glyphs"]["page"]:
                failures.append("glyphs link: %r" % run)

        names = sorted(expected["targets"])
        script = os.path.join(work, "resolve.js")
        with open(script, "w", encoding="utf-8") as f:
            f.write(RESOLVE)
        peer = subprocess.run(["mutool", "run", script, path, json.dumps(names)], capture_output=True, text=True,
                              check=True).stdout.splitlines()
        resolved = dict(line.split("=", 1) for line in peer if "=" in line)
        for name in names:
            # The generator's page counts from 1, the peer's from 0.
            if int(resolved.get(name, -2)) != expected["targets"][name] - 1:
                failures.append("target %s: mutool page %s, generator %d" % (name, resolved.get(name),
                                                                               expected["targets"][name]))
        pointing = {l["name"]: l["targetPage"] for l in links if l["name"]}
        for name, page in pointing.items():
            if name in expected["targets"] and page != expected["targets"][name]:
                failures.append("link to %s resolves to page %s" % (name, page))

        peer_outline = [json.loads(line) for line in peer if line.startswith("{")]
        want_outline = expected["outline"]
        if len(outline) != len(want_outline):
            failures.append("outline: %d items, expected %d" % (len(outline), len(want_outline)))
        for mine, want, theirs in zip(outline, want_outline, peer_outline):
            # An entry without a level sits at the top, as the peer reads it too.
            if mine["level"] != want["depth"] or mine["title"] != want["title"] or mine["targetPage"] != want["targetPage"]:
                failures.append("outline %s: %r" % (want["title"], mine))
            if theirs["level"] != mine["level"] or theirs["title"] != mine["title"]:
                failures.append("outline %s: mutool %r" % (want["title"], theirs))
        # The outline part declares an external entity naming the canary: refused, its bytes
        # nowhere, and the page's readable link still listed.
        hostile = subprocess.run([orvane, "xps", "links", os.path.join(fixtures, "hostile_links.xps")],
                                 capture_output=True, text=True)
        if hostile.returncode != 1 or "CANARY" in hostile.stdout + hostile.stderr or \
                "https://example.org/good" not in hostile.stdout:
            failures.append("hostile_links.xps: exit %d, %r %r" % (hostile.returncode, hostile.stdout, hostile.stderr))
        try:
            listener.accept()
            failures.append("a link was fetched from the loopback listener")
        except BlockingIOError:
            pass
        listener.close()
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("xps links agree with the generator and mutool")


if __name__ == "__main__":
    main()
