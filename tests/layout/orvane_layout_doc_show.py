#!/usr/bin/python3
"""orvane layout-doc show on packages that orvane layout-doc make writes: the pages it prints equal
the placeholders of layout.xml (read with xmllint --xpath), zipinfo lists the package's parts,
the drawn pages are the sizes the pages give at the resolution, a progressive drawing takes one
step per placeholder, and a missing package or a bad option ends with 1 or 2."""

import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
from ppm_images import read_png  # noqa: E402


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=120, **kw)


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="layout-doc-") as work:
        subprocess.run(["/usr/bin/python3", os.path.join(HERE, "make_layout_fixtures.py"), "sources", work], check=True)
        package = os.path.join(work, "b.lpk")
        made = run([orvane, "layout-doc", "make", os.path.join(work, "pages.pdf"), "--provider", "booklet",
                    "-o", package])
        assert made.returncode == 0, made.stderr
        shown = run([orvane, "layout-doc", "show", package, "--render", "1-2", "-r", "72",
                     "-o", os.path.join(work, "p%d.png"), "--steps", "1"])
        assert shown.returncode == 0, shown.stderr
        lines = [json.loads(line) for line in shown.stdout.splitlines()]
        pages = [line for line in lines if "placeholders" in line]
        summary = [line for line in lines if "bookmarks" in line][0]
        steps = {line["page"]: line["steps"] for line in lines if "steps" in line}
        assert summary["provider"] == 11, summary
        names = set(run(["zipinfo", "-1", package]).stdout.split())
        assert names == {"package.xml", "layout.xml", "provider.xml", "source.pdf"}, names
        run(["unzip", "-q", "-d", os.path.join(work, "x"), package])
        layout_xml = os.path.join(work, "x", "layout.xml")
        assert run(["xmllint", "--noout", layout_xml]).returncode == 0
        for page in pages:
            for i, ph in enumerate(page["placeholders"], 1):
                xpath = "string(/*[local-name()='layout']/*[local-name()='pages']/*[%d]/*[local-name()='ph'][%d]/@%s)"
                for key in ("rc", "mx"):
                    text = run(["xmllint", "--xpath", xpath % (page["page"], i, key), layout_xml]).stdout
                    stored = [float(v) for v in text.split(",")]
                    assert all(abs(a - b) < 1e-5 for a, b in zip(stored, ph[key])), (page["page"], key, text, ph)
                assert int(run(["xmllint", "--xpath", xpath % (page["page"], i, "pg"), layout_xml]).stdout) == ph["pg"]
        for number in (1, 2):
            width, height, _ = read_png(os.path.join(work, "p%d.png" % number))
            page = pages[number - 1]
            assert abs(width - page["width"]) <= 1 and abs(height - page["height"]) <= 1, (width, height, page)
            assert steps[number] == max(1, len(page["placeholders"])), steps
        missing = run([orvane, "layout-doc", "show", os.path.join(work, "none.lpk")])
        assert missing.returncode == 1, missing.returncode
        hostile = os.path.join(work, "not.lpk")
        with open(hostile, "wb") as f:
            f.write(b"PK\x03\x04 not an archive")
        assert run([orvane, "layout-doc", "show", hostile]).returncode == 1
        assert run([orvane, "layout-doc", "show", package, "--render", "0"]).returncode == 2
    print("orvane layout-doc show agrees with zipinfo, unzip and xmllint")


if __name__ == "__main__":
    main()
