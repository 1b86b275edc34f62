#!/usr/bin/env python3
"""`orvane web-import --public` over a folder of HTML pages (headings, lists, a table, an image,
a stylesheet) and over the same folder served by http.server on 127.0.0.1: the words pdftotext
reads from the pages saved with -o equal those of `pandoc -t plain` of the same files, in order,
and the JSON lines equal those of the engine route.

usage: orvane_rich_text_import_vs_pandoc.py ORVANE
"""
import functools
import http.server
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import threading
import zlib

PAGES = {
    "index.html": """<html><head><title>Fixture</title><link rel="stylesheet" href="style.css"></head><body>
<h1>Garden notes</h1>
<p>The first paragraph tells of <b>roses</b> and <i>tulips</i> in spring.</p>
<h2>Tools</h2>
<ul><li>Spade for digging</li><li>Rake for leaves</li></ul>
<ol><li>Water early</li><li>Weed often</li></ol>
<table><tr><th>Plant</th><th>Month</th></tr><tr><td>Basil</td><td>May</td></tr>
<tr><td>Garlic</td><td>October</td></tr></table>
<p><img src="leaf.png" width="24" height="24"></p>
<p>See the <a href="more.html">second page</a> for more.</p>
</body></html>""",
    "more.html": """<html><head><link rel="stylesheet" href="style.css"></head><body>
<h1>More notes</h1><p>Compost heaps warm slowly through winter.</p>
<h3>Heap layers</h3>
<ul><li>Leaves</li><li>Peelings</li></ul>
</body></html>""",
    "style.css": "h1 { color: #225522; font-size: 20pt } p { margin: 4pt 0 } td { padding: 2pt }",
}


def png():
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + b"\x30\x90\x30" * 4 for _ in range(4))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def check(condition, what):
    if not condition:
        print("FAILED:", what)
        sys.exit(1)


def words(text):
    """Words with the punctuation at their edges off; list numbers, bullets and rules dropped."""
    out = []
    for token in text.split():
        token = token.strip(".,;:!?()[]\"'\u2022\u25e6\u25aa-*")
        if not token or not re.search(r"\w", token):
            continue
        out.append(token)
    return out


def list_numbers_dropped(tokens, text):
    # "1." and "2." begin ordered items on both sides; pandoc's and ours alike are markers.
    markers = set(re.findall(r"(?m)^\s*(\d+)[.)]\s", text))
    return [t for t in tokens if t not in markers]


def ours(orvane, start, extra, folder, name):
    pdf = os.path.join(folder, name)
    done = subprocess.run([orvane, "web-import", start, "--public", "--follow-links", "--same-folder",
                           "--types", "2", "-o", pdf] + extra,
                          capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, "web-import --public %s: %d %s" % (start, done.returncode, done.stderr))
    lines = [json.loads(line) for line in done.stdout.splitlines() if line.strip()]
    text = subprocess.run(["pdftotext", "-q", pdf, "-"], capture_output=True, text=True, check=True).stdout
    return lines, list_numbers_dropped(words(text), text)


def engine_lines(orvane, start, extra):
    done = subprocess.run([orvane, "web-import", start, "--follow-links", "--same-folder", "--types", "2"] + extra,
                          capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, "web-import %s: %d %s" % (start, done.returncode, done.stderr))
    return [json.loads(line) for line in done.stdout.splitlines() if line.strip()]


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        site = os.path.join(os.path.realpath(work), "site")
        os.makedirs(site)
        for name, text in PAGES.items():
            with open(os.path.join(site, name), "w", encoding="utf-8") as f:
                f.write(text)
        with open(os.path.join(site, "leaf.png"), "wb") as f:
            f.write(png())
        plain = subprocess.run(["pandoc", "-f", "html", "-t", "plain", "index.html", "more.html"], cwd=site,
                               capture_output=True, text=True, check=True).stdout
        expected = list_numbers_dropped(words(plain), plain)

        start = os.path.join(site, "index.html")
        lines, got = ours(orvane, start, [], work, "folder.pdf")
        check(got == expected, "from the folder:\n ours   %s\n pandoc %s" % (got, expected))
        check(lines == engine_lines(orvane, start, []), "the public route's lines differ: %s" % lines)
        check([os.path.basename(l["address"]) for l in lines if "address" in l] == ["index.html", "more.html"],
              "documents imported: %s" % lines)

        handler = functools.partial(Quiet, directory=site)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            url = "http://127.0.0.1:%d/index.html" % server.server_port
            lines, got = ours(orvane, url, ["--allow-web"], work, "web.pdf")
            check(got == expected, "from the loopback server:\n ours   %s\n pandoc %s" % (got, expected))
            check(lines == engine_lines(orvane, url, ["--allow-web"]), "the public route's lines differ: %s" % lines)
        finally:
            server.shutdown()
    print("the pages' words equal pandoc's for the folder and the loopback server")


if __name__ == "__main__":
    main()
