#!/usr/bin/python3
"""Compares `orvane css` with tinycss2 on stylesheet files: the rules, their selector texts,
property names and value tokens. Exponents (1e3) and what the CSS 2.1 grammar rejects (values with
other delimiters, blocks or colons; selectors that do not parse) are the expected differences and
are counted apart. Usage: css_vs_tinycss2.py ORVANE [--report] FILE.css...  (--debian adds every
.css file under /usr/share; FILE.json adds the inputs of a css-parsing-tests file). Exit status 1 when a real difference remains."""
import json
import os
import re
import subprocess
import sys

import tinycss2

GRAMMAR_DELIMS = {",", "/", "="}
SPACE = re.compile(r"\s+")


def value_text(token):
    """The text `orvane css` gives a value; None when our grammar rejects it."""
    t = token.type
    if t == "ident":
        return token.value
    if t == "string":
        return '"' + token.value + '"'
    if t == "url":
        return "url(" + token.value + ")"
    if t == "hash":
        return "#" + token.value
    if t in ("number", "percentage", "dimension"):
        if "e" in token.representation.lower():
            raise Exponent()
        text = token.representation
        return text + "%" if t == "percentage" else text + token.unit if t == "dimension" else text
    if t == "literal" and token.value in GRAMMAR_DELIMS:
        return token.value
    if t == "function":
        args = [a for a in token.arguments if a.type not in ("whitespace", "comment")]
        if token.lower_name == "url" and len(args) == 1 and args[0].type == "string":
            return "url(" + args[0].value + ")"
        parts = [value_text(a) for a in args]
        if any(p is None for p in parts):
            return None
        return token.name + "(" + "".join(parts) + ")"
    return None


class Exponent(Exception):
    pass


def expected_declarations(content):
    out, exponent = [], False
    for d in tinycss2.parse_declaration_list(content, skip_whitespace=True, skip_comments=True):
        if d.type != "declaration":
            continue
        try:
            values = [value_text(v) for v in d.value if v.type not in ("whitespace", "comment")]
        except Exponent:
            exponent = True
            continue
        if any(v.type == "unicode-range" for v in d.value):
            continue  # compared by presence only
        if not values or any(v is None for v in values):
            continue
        out.append((d.lower_name, values, d.important))
    return out, exponent


def norm_selector(text):
    text = SPACE.sub(" ", text.strip().lower()).replace('"', "").replace("'", "")
    text = re.sub(r"\s*([>+~,])\s*", r"\1", text)
    text = re.sub(r"::(before|after|first-line|first-letter)", r":\1", text)
    text = re.sub(r"\s*([=\]\[()])\s*", r"\1", text)
    return text


def plain(tokens):
    """Prelude tokens as text with escapes decoded, as our selector texts are written."""
    out = []
    for t in tokens:
        if t.type == "whitespace":
            out.append(" ")
        elif t.type in ("ident", "string", "literal"):
            out.append(t.value)
        elif t.type == "hash":
            out.append("#" + t.value)
        elif t.type == "at-keyword":
            out.append("@" + t.value)
        elif t.type in ("number", "percentage", "dimension"):
            out.append(t.representation + ("%" if t.type == "percentage" else t.unit if t.type == "dimension" else ""))
        elif t.type == "function":
            out.append(t.name + "(" + plain(t.arguments) + ")")
        elif t.type == "[] block":
            out.append("[" + plain(t.content) + "]")
        elif t.type == "() block":
            out.append("(" + plain(t.content) + ")")
        elif t.type != "comment":
            out.append(tinycss2.serialize([t]))
    return "".join(out)


def split_selectors(prelude):
    parts, current, depth = [], [], 0
    for token in prelude:
        if token.type == "literal" and token.value == "," and depth == 0:
            parts.append(current)
            current = []
            continue
        current.append(token)
    parts.append(current)
    return [norm_selector(plain(p)) for p in parts]


def ours(orvane, path):
    out = subprocess.run([orvane, "css", path], capture_output=True, timeout=120)
    if out.returncode != 0:
        raise RuntimeError(f"orvane css {path}: {out.returncode} {out.stderr.decode(errors='replace')[:200]}")
    return [json.loads(line) for line in out.stdout.decode().splitlines()]


def compare(orvane, path, totals, report):
    with open(path, "rb") as f:
        data = f.read()
    rules, _ = tinycss2.parse_stylesheet_bytes(data, skip_comments=True, skip_whitespace=True)
    theirs = [r for r in rules if r.type in ("qualified-rule", "at-rule")]
    mine = ours(orvane, path)
    problems = []
    # Rules our grammar drops: those whose selectors all fail; line them up by walking both lists.
    j = 0
    for rule in theirs:
        totals["rules"] += 1
        if j >= len(mine) and rule.type == "qualified-rule":
            totals["rules_dropped"] += 1
            if report:
                print(f"  {path}: rule dropped: {tinycss2.serialize(rule.prelude).strip()[:80]!r}")
            continue
        if j >= len(mine):
            problems.append(f"rule missing: {tinycss2.serialize(rule.prelude)[:60]!r}")
            continue
        m = mine[j]
        if rule.type == "at-rule":
            if m["kind"] == 1 or m["name"] != rule.lower_at_keyword:
                problems.append(f"at-rule {rule.lower_at_keyword} vs {m['name']}")
                continue
            j += 1
            if rule.lower_at_keyword == "font-face" and rule.content is not None:
                want, exp = expected_declarations(rule.content)
                got = [(d["property"], [v["text"] for v in d["values"]], d["important"]) for d in m.get("declarations", [])]
                if [w for w in want] != [g for g in got if g[0] != "unicode-range"] and not exp:
                    problems.append(f"@font-face declarations differ: {want} vs {got}")
            continue
        theirs_sel = split_selectors(rule.prelude)
        mine_sel = [norm_selector(s["text"]) for s in m.get("selectors", [])] if m["kind"] == 1 else []
        if not mine_sel or not set(mine_sel) <= set(theirs_sel):
            # Ours dropped the whole rule (no selector parsed): expected when none of theirs is ours.
            totals["rules_dropped"] += 1
            if report:
                print(f"  {path}: rule dropped: {tinycss2.serialize(rule.prelude).strip()[:80]!r}")
            continue
        j += 1
        totals["selectors"] += len(theirs_sel)
        totals["selectors_dropped"] += len(theirs_sel) - len(mine_sel)
        want, exp = expected_declarations(rule.content)
        got = [(d["property"], [v["text"] for v in d["values"]], d["important"]) for d in m.get("declarations", [])]
        got = [g for g in got if not any(t.upper().startswith("U+") for t in g[1])]
        totals["declarations"] += len(want)
        if exp:
            totals["exponent_rules"] += 1
            continue
        if want != got:
            problems.append(f"declarations of {m['selectors'][0]['text'][:40]!r}: {want[:4]} vs {got[:4]}")
    if j != len(mine):
        problems.append(f"{len(mine) - j} rules of ours left over")
    return problems


def main():
    args = sys.argv[1:]
    orvane = args.pop(0)
    report = "--report" in args
    args = [a for a in args if a != "--report"]
    cases = [a for a in args if a.endswith(".json")]
    args = [a for a in args if not a.endswith(".json")]
    if cases:
        # css-parsing-tests files: [input, expected, input, expected, ...]; each input as a file.
        import tempfile
        tmp = tempfile.mkdtemp()
        for case_file in cases:
            with open(case_file) as f:
                items = json.load(f)
            for n, text in enumerate(items[0::2]):
                path = os.path.join(tmp, f"{os.path.basename(case_file)[:-5]}-{n}.css")
                with open(path, "w", encoding="utf-8", errors="surrogatepass") as out:
                    out.write(text if isinstance(text, str) else text.get("css_bytes", ""))
                args.append(path)
    if "--debian" in args:
        args.remove("--debian")
        args += sorted(os.path.join(d, f) for d, _, fs in os.walk("/usr/share") for f in fs if f.endswith(".css"))
        args = [a for a in args if os.path.isfile(a)]
    totals = dict(files=0, rules=0, rules_dropped=0, selectors=0, selectors_dropped=0, declarations=0,
                  exponent_rules=0, files_differ=0)
    for path in args:
        totals["files"] += 1
        problems = compare(orvane, path, totals, report)
        if problems:
            totals["files_differ"] += 1
            print(f"{path}:")
            for p in problems[:5]:
                print("   ", p)
    print(json.dumps(totals))
    return 1 if totals["files_differ"] else 0


if __name__ == "__main__":
    sys.exit(main())
