#!/usr/bin/env python3
"""`orvane web-import` over a folder of pages written here and over the loopback site of
import_test_server.py: the documents it reports, their levels and pages, and that no web request
is made without --allow-web.

usage: orvane_web_import.py ORVANE
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run(orvane, *args):
    done = subprocess.run([orvane, "web-import", *args], capture_output=True, text=True, timeout=60)
    return done.returncode, [json.loads(line) for line in done.stdout.splitlines() if line.strip()]


def check(condition, what):
    if not condition:
        print("FAILED:", what)
        sys.exit(1)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def page(title, body=""):
    return "<html><body><h1>%s</h1>%s</body></html>" % (title, body)


def documents(lines, prefix=""):
    return [(line["address"][len(prefix):] if line["address"].startswith(prefix) else line["address"],
             line["level"]) for line in lines if "address" in line]


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        root = os.path.realpath(folder)
        write(os.path.join(root, "site", "index.html"), page("Index", "".join(
            '<p><a href="%s">%s</a></p>' % (t, t)
            for t in ("sub/a.html", "sub/deeper/b.html", "../up.html", "same.html", "index.html#x"))))
        write(os.path.join(root, "site", "sub", "a.html"), page("A"))
        write(os.path.join(root, "site", "sub", "deeper", "b.html"), page("B"))
        write(os.path.join(root, "site", "same.html"), page("Same"))
        write(os.path.join(root, "up.html"), page("Up"))
        start = os.path.join(root, "site", "index.html")
        prefix = os.path.join(root, "site") + "/"

        status, lines = run(orvane, start)
        check(status == 0 and documents(lines, prefix) == [("index.html", 0)], "links off: %s" % lines)
        status, lines = run(orvane, start, "--follow-links", "--max-depth", "1")
        check(documents(lines, prefix) == [("index.html", 0), ("sub/a.html", 1)], "depth 1: %s" % lines)
        status, lines = run(orvane, start, "--follow-links", "--same-folder", "--max-depth", "2")
        check(documents(lines, prefix) == [("index.html", 0), ("sub/a.html", 1), ("sub/deeper/b.html", 1),
                                           ("same.html", 1)], "depth 2 and the folder: %s" % lines)
        check(all(line["pages"] >= 1 and line["type"] == 8 for line in lines if "address" in line),
              "pages and types: %s" % lines)
        check(lines[-1]["pages"] == sum(line["pages"] for line in lines if "address" in line),
              "page count: %s" % lines)

        log = os.path.join(root, "requests.log")
        server = subprocess.Popen([sys.executable, os.path.join(HERE, "import_test_server.py"), log],
                                  stdout=subprocess.PIPE, text=True)
        try:
            port = int(server.stdout.readline())
            base = "http://127.0.0.1:%d" % port
            status, lines = run(orvane, base + "/site/index.html", "--follow-links")
            check(status == 1 and not lines and not os.path.exists(log), "a URL without --allow-web")
            status, lines = run(orvane, base + "/site/index.html", "--follow-links", "--same-folder",
                                "--types", "0x2", "--allow-web")
            check(status == 0 and documents(lines, base) == [("/site/index.html", 0), ("/site/same.html", 1),
                                                             ("/site/pic.png", 1)], "the site: %s" % lines)
            check([line["type"] for line in lines if "address" in line] == [8, 8, 2], "web types: %s" % lines)
        finally:
            server.kill()
            server.wait()
    print("web-import follows links as its options say")


if __name__ == "__main__":
    main()
