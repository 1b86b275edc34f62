#!/usr/bin/env python3
"""`orvane rewrite … flatten` and `… remove` over the files of tests/data/make_rewrite_fixtures.py,
checked with the peers:

  every output   passes `qpdf --check`, adds no `mutool draw` warning, keeps q/Q and BDC/EMC
                 balanced where the source was and has no path, q, cm or Do between BT and ET
                 (every content stream reachable from the pages, forms and Type 3 glyphs);
  flatten        renders as the source does (AE = 0 with `pdftoppm -r 150` and `mutool draw
                 -r 150`; mutool draws hidden text inside a shown text object, so that page is
                 held to pdftoppm only), hidden text leaves the content, `pdftotext` and
                 `mutool draw -F txt`; --unmark leaves no OC BDC; --layer leaves the other layers;
  remove         0x80, 0x40, 0x30 render like `gs -sDEVICE=pdfwrite -dFILTERTEXT`,
                 `-dFILTERIMAGE`, `-dFILTERVECTOR` (PSNR >= 40 dB); the table of kinds with
                 pdftotext, pdffonts and pdfimages -list; a page sharing a rewritten form renders
                 as before (AE = 0); Type 3 glyphs showing their own font end; deeply nested and
                 self-drawing forms end.

Prints "rewriting agrees with the peers" when everything holds.

usage: orvane_flatten_remove_vs_peers.py ORVANE WORKDIR
"""
import base64
import json
import os
import re
import subprocess
import sys

ORVANE, WORK = sys.argv[1], sys.argv[2]
HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(WORK, "fixtures")
FAILURES = []


def fail(text):
    FAILURES.append(text)
    print("FAIL:", text)


def run(args, timeout=120, check=True):
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    if check and done.returncode:
        raise SystemExit("%s failed (%d):\n%s" % (" ".join(args), done.returncode, done.stderr.decode(errors="replace")))
    return done


def src(name):
    return os.path.join(FIXTURES, name)


def rewrite(name, out, *op, pages=None, timeout=120):
    args = [ORVANE, "rewrite", src(name), os.path.join(WORK, out)] + list(op)
    if pages:
        args += ["--pages", pages]
    done = run(args, timeout=timeout, check=False)
    if done.returncode:
        fail("%s: exit %d %s" % (" ".join(args[2:]), done.returncode, done.stderr.decode(errors="replace")))
    return os.path.join(WORK, out)


# --- content streams -------------------------------------------------------------------------

TOKEN = re.compile(rb"%[^\r\n]*|\((?:\\.|[^\\()])*\)|<<|>>|<[0-9A-Fa-f\s]*>|\[|\]|\{|\}|/[^\s/\[\]()<>{}%]*|[^\s/\[\]()<>{}%]+")


def tokens(data):
    """Operator keywords and operands of content; strings with nested parentheses are joined,
    inline image data is skipped."""
    out, at = [], 0
    while at < len(data):
        if data[at] == 0x28:  # a string: count nesting
            depth, i = 0, at
            while i < len(data):
                c = data[i]
                if c == 0x5C:
                    i += 2
                    continue
                if c == 0x28:
                    depth += 1
                elif c == 0x29:
                    depth -= 1
                    if depth == 0:
                        break
                i += 1
            out.append(data[at:i + 1])
            at = i + 1
            continue
        m = TOKEN.match(data, at)
        if not m:
            at += 1
            continue
        tok = m.group(0)
        at = m.end()
        if tok.startswith(b"%"):
            continue
        out.append(tok)
        if tok == b"ID":
            end = data.find(b"EI", at + 1)
            while end > 0 and not (data[end - 1:end].isspace() and (end + 2 >= len(data) or data[end + 2:end + 3].isspace())):
                end = data.find(b"EI", end + 1)
            at = end + 2 if end > 0 else len(data)
            out.append(b"EI")
    return out


OPERATORS = set(b"b B b* B* BDC BI BMC BT BX c cm CS cs d d0 d1 Do DP EI EMC ET EX f F f* G g gs h i ID j J K k l m M MP n q Q re RG rg ri s S SC sc SCN scn sh T* Tc Td TD Tf Tj TJ TL Tm Tr Ts Tw Tz v w W W* y ' \"".split())
PATH_OPS = set(b"m l c v y h re b B b* B* f F f* s S n W W* sh BI".split())


def normal_tokens(data):
    """Tokens with each inline image's parameters in key order (writers order them freely)."""
    out, toks, i = [], tokens(data), 0
    while i < len(toks):
        if toks[i] == b"BI" and b"ID" in toks[i:]:
            end = toks.index(b"ID", i)
            body = toks[i + 1:end]
            pairs = sorted(zip(body[0::2], body[1::2]))
            out += [b"BI"] + [t for pair in pairs for t in pair]
            i = end
            continue
        out.append(toks[i])
        i += 1
    return out


def operators(data):
    return [t for t in tokens(data) if t in OPERATORS]


class Document:
    """The decoded objects of a file (qpdf --json) and the content streams its pages reach."""

    def __init__(self, path):
        done = run(["qpdf", "--json", "--json-stream-data=inline", "--decode-level=generalized", path])
        data = json.loads(done.stdout)
        self.objects = data["qpdf"][1]
        self.pages = [p["object"] for p in data["pages"]]

    def get(self, ref):
        return self.objects.get("obj:" + ref) if isinstance(ref, str) and ref.endswith(" R") else None

    def value(self, v):
        obj = self.get(v)
        if obj is None:
            return v
        return obj.get("value", obj.get("stream", {}).get("dict"))

    def stream(self, ref):
        obj = self.get(ref)
        if obj and "stream" in obj:
            return base64.b64decode(obj["stream"].get("data", "")), obj["stream"]["dict"]
        return None, None

    def page_dict(self, index):
        return self.value(self.pages[index])

    def resources(self, owner):
        node = owner
        for _ in range(64):
            if node is None:
                return {}
            res = node.get("/Resources")
            if res is not None:
                return self.value(res) or {}
            node = self.value(node.get("/Parent"))
        return {}

    def page_content(self, index):
        contents = self.page_dict(index).get("/Contents")
        refs = contents if isinstance(contents, list) else [contents]
        return b"\n".join(self.stream(r)[0] or b"" for r in refs if r)

    def reachable(self, index):
        """(label, data) of the page's content, every form it draws and every Type 3 glyph of
        its fonts, each stream once."""
        page = self.page_dict(index)
        out, seen = [("page %d" % (index + 1), self.page_content(index))], set()
        queue = [(self.page_content(index), self.resources(page))]
        while queue:
            data, res = queue.pop()
            xobjects = self.value(res.get("/XObject")) or {}
            fonts = self.value(res.get("/Font")) or {}
            toks = tokens(data)
            for i, t in enumerate(toks):
                if t == b"Do" and i and toks[i - 1].startswith(b"/"):
                    ref = xobjects.get(toks[i - 1].decode("latin-1"))
                    body, entries = self.stream(ref) if ref else (None, None)
                    if body is not None and entries.get("/Subtype") == "/Form" and ref not in seen:
                        seen.add(ref)
                        out.append(("form " + ref, body))
                        own = self.value(entries.get("/Resources"))
                        queue.append((body, own if own is not None else res))
                if t == b"Tf" and i > 1 and toks[i - 2].startswith(b"/"):
                    ref = fonts.get(toks[i - 2].decode("latin-1"))
                    font = self.value(ref) if ref else None
                    if font and font.get("/Subtype") == "/Type3" and ref not in seen:
                        seen.add(ref)
                        procs = self.value(font.get("/CharProcs")) or {}
                        for key, proc in procs.items():
                            body, _ = self.stream(proc)
                            if body is not None:
                                out.append(("glyph %s %s" % (ref, key), body))
                                queue.append((body, res))
        return out


def nesting_faults(data):
    """What breaks the nesting rules in one stream: unbalanced q/Q or BDC/EMC, and path, q, cm
    or Do inside BT…ET."""
    q = mc = 0
    low_q = low_mc = 0
    in_text = False
    faults = []
    for op in operators(data):
        if op == b"q":
            q += 1
        elif op == b"Q":
            q -= 1
        elif op in (b"BDC", b"BMC"):
            mc += 1
        elif op == b"EMC":
            mc -= 1
        low_q, low_mc = min(low_q, q), min(low_mc, mc)
        if op == b"BT":
            in_text = True
        elif op == b"ET":
            in_text = False
        elif in_text and (op in PATH_OPS or op in (b"q", b"Q", b"cm", b"Do")):
            faults.append("%s inside BT…ET" % op.decode())
    if q or low_q:
        faults.append("q/Q unbalanced")
    if mc or low_mc:
        faults.append("BDC/EMC unbalanced")
    return sorted(set(faults))


def mutool_warnings(path):
    done = run(["mutool", "draw", "-o", "/dev/null", path], check=False)
    lines = done.stderr.decode(errors="replace").splitlines()
    return sorted(set(l for l in lines if "ICC" not in l and not l.startswith("page ")))


def check_output(source, output):
    """The rules every output keeps."""
    name = os.path.basename(output)
    if run(["qpdf", "--check", output], check=False).returncode:
        fail("%s: qpdf --check" % name)
    extra = set(mutool_warnings(output)) - set(mutool_warnings(source))
    if extra:
        fail("%s: new mutool warnings %s" % (name, sorted(extra)))
    before, after = Document(source), Document(output)
    for index in range(len(after.pages)):
        # A stream already broken in the source (an extra Q first) is held to no more faults.
        allowed = set()
        for _, data in before.reachable(index):
            allowed |= set(nesting_faults(data))
        for label, data in after.reachable(index):
            for fault in nesting_faults(data):
                if fault not in allowed:
                    fail("%s %s: %s" % (name, label, fault))


# --- renders ---------------------------------------------------------------------------------


def render(tool, path, page, tag):
    out = os.path.join(WORK, "%s-%s-%d" % (tag, tool, page))
    if tool == "pdftoppm":
        run(["pdftoppm", "-r", "150", "-f", str(page), "-l", str(page), "-singlefile", "-png", path, out])
    else:
        run(["mutool", "draw", "-r", "150", "-o", out + ".png", path, str(page)])
    return out + ".png"


def metric(kind, a, b):
    done = run(["compare", "-metric", kind, a, b, "null:"], check=False)
    text = done.stderr.decode().split()[0] if done.stderr else "0"
    return float("inf") if text == "inf" else float(text)


def same_render(source, output, page, tools=("pdftoppm", "mutool")):
    for tool in tools:
        a = render(tool, source, page, "src")
        b = render(tool, output, page, "out")
        ae = metric("AE", a, b)
        if ae != 0:
            fail("%s page %d: %s AE %g against the source" % (os.path.basename(output), page, tool, ae))


def pages_of(path):
    return len(Document(path).pages)


def text_of(path, tool="pdftotext"):
    if tool == "pdftotext":
        return run(["pdftotext", path, "-"]).stdout.decode(errors="replace")
    return run(["mutool", "draw", "-F", "txt", path]).stdout.decode(errors="replace")


def content_text(path):
    doc = Document(path)
    return b"\n".join(data for i in range(len(doc.pages)) for _, data in doc.reachable(i))


# --- flattening ------------------------------------------------------------------------------


def flatten_checks():
    layers = src("layers.pdf")
    out = rewrite("layers.pdf", "flat.pdf", "flatten")
    check_output(layers, out)
    for page in range(1, pages_of(layers) + 1):
        same_render(layers, out, page, ("pdftoppm",) if page == 3 else ("pdftoppm", "mutool"))
    hidden = [b"Hidden layer text", b"Hidden in form", b"Membership text", b"secret", b"Page two hidden", b"Gone",
              b"gone"]
    body = content_text(out)
    for words in hidden:
        if words in body:
            fail("flat.pdf: %r still drawn" % words)
    for tool in ("pdftotext", "mutool"):
        shown = text_of(out, tool)
        for words in hidden:
            if words.decode() in shown:
                fail("flat.pdf: %s shows %r" % (tool, words))
        for words in ("Always shown", "Shown layer", "Nested form", "Before", "after", "stays"):
            if words not in shown:
                fail("flat.pdf: %s lost %r" % (tool, words))

    unmarked = rewrite("layers.pdf", "unmarked.pdf", "flatten", "--unmark")
    check_output(layers, unmarked)
    if re.search(rb"/OC\s*/\S+\s*BDC", content_text(unmarked)):
        fail("unmarked.pdf: an OC BDC is left")
    for page in (1, 2):
        same_render(layers, unmarked, page)

    two = src("layers2.pdf")
    target = rewrite("layers2.pdf", "notes.pdf", "flatten", "--layer", "Notes")
    check_output(two, target)
    body = content_text(target)
    if b"Notes text" in body:
        fail("notes.pdf: the target layer's text is left")
    if b"Draft text" not in body or not re.search(rb"/OC\s*/D\s*BDC", body):
        fail("notes.pdf: another hidden layer was touched")
    same_render(two, target, 1)
    missing = run([ORVANE, "rewrite", two, os.path.join(WORK, "none.pdf"), "flatten", "--layer", "Nope"], check=False)
    if missing.returncode != 1:
        fail("flatten --layer of a layer the file lacks: exit %d, not 1" % missing.returncode)


# --- removal ---------------------------------------------------------------------------------


def psnr_checks():
    kinds = src("kinds.pdf")
    for flags, switch in (("80", "-dFILTERTEXT"), ("40", "-dFILTERIMAGE"), ("30", "-dFILTERVECTOR")):
        out = rewrite("kinds.pdf", "k%s.pdf" % flags, "remove", "--kinds", flags)
        check_output(kinds, out)
        peer = os.path.join(WORK, "gs%s.pdf" % flags)
        run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", switch, "-o", peer, kinds])
        for page in range(1, pages_of(kinds) + 1):
            a = render("pdftoppm", peer, page, "gs" + flags)
            b = render("pdftoppm", out, page, "k" + flags)
            value = metric("PSNR", a, b)
            if value < 40:
                fail("remove %s page %d: PSNR %.1f dB against gs %s" % (flags, page, value, switch))


def fonts_of(path):
    lines = run(["pdffonts", path]).stdout.decode().splitlines()[2:]
    return sorted(l.split()[0] if not l.startswith("[none]") else "[none]" for l in lines)


def images_on(path, page):
    lines = run(["pdfimages", "-f", str(page), "-l", str(page), "-list", path]).stdout.decode().splitlines()[2:]
    return [(l.split()[3], l.split()[4]) for l in lines]


def kind_table():
    kinds, own = src("kinds.pdf"), src("type3.pdf")

    def background_only(out):
        before, after = normal_tokens(Document(kinds).page_content(0)), normal_tokens(Document(out).page_content(0))
        return after == before[:2] + before[8:]  # "1 g 0 0 300 300 re f": the re and f go

    cases = [
        # (what, file, kinds, pages, check)
        ("0x01 removes only the background fill", "kinds.pdf", "01", "1", background_only),
        ("0x08 removes the scan drawn first and keeps the logo", "kinds.pdf", "08", "3",
         lambda out: images_on(out, 3) == [("4", "2")] and images_on(kinds, 3) == [("8", "8"), ("4", "2")]),
        ("0x100 removes invisible text and keeps the rest", "kinds.pdf", "100", None,
         lambda out: "invisible" not in text_of(out) and "Visible words" in text_of(out) and "Form text" in text_of(out)),
        ("0xF0 empties the content; shared Resources stay", "kinds.pdf", "F0", "1",
         lambda out: operators(Document(out).page_content(0)) == [] and fonts_of(out) == fonts_of(kinds)),
        ("0xF0 with own Resources empties them", "type3.pdf", "F0", None,
         lambda out: Document(out).resources(Document(out).page_dict(0)) == {}),
        ("0x200 prunes fonts only Type 3 glyphs do not use", "type3.pdf", "200", None,
         lambda out: fonts_of(out) == sorted(["[none]", "Helvetica", "Courier"])),
        ("0x200 prunes nothing from shared Resources", "kinds.pdf", "200", None,
         lambda out: fonts_of(out) == fonts_of(kinds)),
        ("0x400 prunes the XObject nothing draws", "type3.pdf", "400", None,
         lambda out: sorted((Document(out).value(Document(out).resources(Document(out).page_dict(0))["/XObject"])).keys())
         == ["/Used"] and images_on(out, 1) == images_on(own, 1)),
        ("0x1000 keeps what lies inside the page", "kinds.pdf", "1000", None,
         lambda out: text_of(out) == text_of(kinds)),
        ("0x400 prunes nothing from shared Resources", "kinds.pdf", "400", None,
         lambda out: sorted(Document(out).value(Document(out).resources(Document(out).page_dict(0))["/XObject"]).keys())
         == ["/Fm1", "/Logo", "/Scan", "/Spare"]),
    ]
    for number, (what, name, flags, pages, check) in enumerate(cases):
        out = rewrite(name, "case%d.pdf" % number, "remove", "--kinds", flags, pages=pages, timeout=60)
        check_output(src(name), out)
        try:
            ok = check(out)
        except Exception as e:  # a missing entry is a failed case
            ok = False
            what += " (%r)" % e
        if not ok:
            fail("remove: " + what)


def shared_and_hostile():
    kinds = src("kinds.pdf")
    # Page 2 draws the form page 1's text removal rewrites: it must draw as before.
    out = rewrite("kinds.pdf", "page1.pdf", "remove", "--kinds", "80", pages="1")
    check_output(kinds, out)
    same_render(kinds, out, 2)
    if "Form text" not in text_of(out):
        fail("page1.pdf: the form other pages draw lost its text")
    if "Form text" in run(["pdftotext", "-f", "1", "-l", "1", out, "-"]).stdout.decode(errors="replace"):
        fail("page1.pdf: page 1 still shows the text of the form it draws")
    # Ends, whatever the nesting: 10,000 nested forms, A→A, A→B→A; Type 3 glyphs showing their font.
    for op in (["flatten"], ["remove", "--kinds", "80"], ["remove", "--kinds", "200"], ["remove", "--kinds", "4"]):
        rewrite("deep.pdf", "deep-%s.pdf" % op[-1], *op, timeout=60)
    rewrite("type3.pdf", "t3.pdf", "remove", "--kinds", "2FF", timeout=60)


def main():
    os.makedirs(WORK, exist_ok=True)
    run([sys.executable, os.path.join(HERE, "..", "..", "data", "make_rewrite_fixtures.py"), FIXTURES])
    flatten_checks()
    psnr_checks()
    kind_table()
    shared_and_hostile()
    if FAILURES:
        print("%d failed" % len(FAILURES))
        sys.exit(1)
    print("rewriting agrees with the peers")


main()
