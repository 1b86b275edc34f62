#!/usr/bin/python3
"""`orvane css SHEET --match PAGE`: every element of the page once, in the order and with the
paths html5lib's tree gives, and its rules in cascade order (specificity, then source order), a
rule listed once, by the most specific of its selectors that match. Usage: orvane_css_match.py ORVANE"""
import json
import subprocess
import sys
import tempfile

import html5lib

PAGE = """<!DOCTYPE html><title>t</title>
<div id=main class="box wide"><p class=lead>One<p>Two <b>bold</b></div>
<table><tr><td>cell</table><ul><li>a<li class=odd>b</ul>"""
SHEET = """p { a: b } div > p { a: b } .lead, p, #main p { a: b } #main p:first-child { a: b }
td { a: b } body * { a: b } li { a: b } li.odd { a: b } table td { a: b } * { a: b }"""


def expected_paths():
    tree = html5lib.parse(PAGE, namespaceHTMLElements=False)
    out = []
    pending = [(tree, "html")]
    while pending:
        element, path = pending.pop()
        out.append(path)
        children = list(element)
        pending.extend(reversed([(c, f"{path}/{c.tag}[{i + 1}]") for i, c in enumerate(children)]))
    return out


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        with open(f"{tmp}/page.html", "w") as f:
            f.write(PAGE)
        with open(f"{tmp}/sheet.css", "w") as f:
            f.write(SHEET)
        rules = [json.loads(l) for l in subprocess.run([orvane, "css", f"{tmp}/sheet.css"], check=True,
                                                      capture_output=True, text=True).stdout.splitlines()]
        out = subprocess.run([orvane, "css", f"{tmp}/sheet.css", "--match", f"{tmp}/page.html"], check=True,
                             capture_output=True, text=True).stdout
    lines = [json.loads(l) for l in out.splitlines()]
    failures = []
    paths = [l["path"] for l in lines]
    if paths != expected_paths():
        failures.append(f"elements {paths} != {expected_paths()}")
    for line in lines:
        order = [m["rule"] for m in line["rules"]]
        if len(set(order)) != len(order):
            failures.append(f"{line['path']}: a rule listed twice: {order}")
        spec = {}
        for m in line["rules"]:
            sel = next(s for s in rules[m["rule"]]["selectors"] if s["text"] == m["selector"])
            spec[m["rule"]] = tuple(sel["specificity"])
        keys = [(spec[r], r) for r in order]
        if keys != sorted(keys):
            failures.append(f"{line['path']}: not in cascade order: {keys}")
    by_path = {l["path"]: [m["rule"] for m in l["rules"]] for l in lines}
    lead = "html/body[2]/div[1]/p[1]"
    checks = [(lead, [9, 0, 5, 1, 2, 3]), ("html/body[2]/ul[3]/li[2]", [9, 5, 6, 7]),
              ("html/head[1]/title[1]", [9]), ("html/body[2]/table[2]/tbody[1]/tr[1]/td[1]", [9, 4, 5, 8])]
    for path, want in checks:
        if by_path.get(path) != want:
            failures.append(f"{path}: rules {by_path.get(path)} != {want}")
    # Rule 2 matches the lead paragraph by three selectors; it applies by the most specific.
    chosen = [m["selector"] for l in lines if l["path"] == lead for m in l["rules"] if m["rule"] == 2]
    if chosen != ["#main p"]:
        failures.append(f"{lead}: rule 2 applies by {chosen}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
