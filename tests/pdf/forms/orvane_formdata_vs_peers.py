#!/usr/bin/env python3
"""Form data through `orvane formdata`: FDF and XFDF written by orvane are read by qpdf, xmllint
and pdftk's fill_form, FDF written by pdftk's generate_fdf is imported as pdftk imports it,
annotations of every kind survive export and import, HTML data reach a loopback HTTP server as
the pairs parse_qsl reads, and hostile data end quickly with the document left as it was.

  orvane_formdata_vs_peers.py ORVANE
"""
import base64
import http.server
import json
import os
import resource
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "data"))
from make_form_fixtures import Form, pdf_text, pdf_name, on_off_ap, merged, field_with_widgets, group  # noqa: E402

UNICODE = "Gr\u00fc\u00dfe \u6771\u4eac"
SPECIAL_NAME = "odd &=+#% name"
SPECIAL_VALUE = "a&x=1 +#%=b"

# (subtype, extra entries) of the annotations on page 1; each gets Rect, Contents, C and NM.
KINDS = [
    ("Text", "/Name /Comment /CA 0.5 /F 28 /Subj (subject) /M (D:20240102030405Z)"),
    ("FreeText", "/DA (/Helv 12 Tf 0 g) /Q 1 /RD [1 2 3 4] /RC (<body><p>rich</p></body>) /DS (font: 12pt Helv)"),
    ("Line", "/L [10 20 110 120] /LE [/ClosedArrow /None] /IC [0 0 1] /Cap true /CP /Top /CO [5 6]"),
    ("Square", "/IC [1 1 0] /BS << /W 2 /S /D >>"),
    ("Circle", "/IC [0 1 0] /RD [2 3 4 5] /BE << /S /C /I 1 >>"),
    ("Polygon", "/Vertices [10 10 50 10 30 40]"),
    ("PolyLine", "/Vertices [10 10 50 10 30 40] /LE [/OpenArrow /Circle]"),
    ("Highlight", "/QuadPoints [10 40 60 40 10 20 60 20]"),
    ("Underline", "/QuadPoints [10 40 60 40 10 20 60 20]"),
    ("Squiggly", "/QuadPoints [10 40 60 40 10 20 60 20]"),
    ("StrikeOut", "/QuadPoints [10 40 60 40 10 20 60 20]"),
    ("Caret", "/RD [1 1 1 1]"),
    ("Stamp", "/Name /Approved"),
    ("Ink", "/InkList [[10 10 20 20] [30 30 40 40 50 50]]"),
    ("FileAttachment", "/Name /Paperclip"),
]
KIND_KEYS = {"Text": ["/Name", "/CA", "/F", "/Subj"], "Line": ["/L", "/LE", "/IC", "/CP", "/CO"],
             "Square": ["/IC", "/BS"], "Circle": ["/IC", "/RD", "/BE"],
             "Polygon": ["/Vertices"], "PolyLine": ["/Vertices", "/LE"], "Highlight": ["/QuadPoints"],
             "Underline": ["/QuadPoints"], "Squiggly": ["/QuadPoints"], "StrikeOut": ["/QuadPoints"],
             "Caret": ["/RD"], "Stamp": ["/Name"], "FreeText": ["/Q", "/DA", "/RD", "/RC", "/DS"],
             "FileAttachment": ["/Name"]}


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def make_form(path, annots, stamp_loop=False):
    f = Form(pages=2)
    b = merged(f, 0, "b", "Tx", [72, 700, 272, 720], "/V (bee)", top=False)
    c = merged(f, 0, "c", "Tx", [72, 670, 272, 690], "/V (sea)", top=False)
    a = group(f, "a", [b, c])
    f.top(a)
    f.put(b, f.extra_objects.pop([n for n, _ in f.extra_objects].index(b))[1].replace(">>", " /Parent %d 0 R >>" % a, 1)
          if False else dict(f.extra_objects)[b])
    # Rewrite the kids with their Parent.
    f.extra_objects = [(n, body[:-2] + "/Parent %d 0 R >>" % a if n in (b, c) else body) for n, body in f.extra_objects]
    merged(f, 0, "name", "Tx", [72, 640, 272, 660], "/V " + pdf_text(UNICODE))
    merged(f, 0, SPECIAL_NAME, "Tx", [72, 610, 272, 630], "/V " + pdf_text(SPECIAL_VALUE))
    merged(f, 0, "nov", "Tx", [72, 580, 272, 600])
    merged(f, 0, "multi", "Ch", [72, 480, 272, 570], "/Ff 2097152 /Opt [(A) (B) (C)] /V [(A) (B)]")
    merged(f, 0, "agree", "Btn", [72, 450, 92, 470], "/V /Yes /AS /Yes " + on_off_ap(f, "Yes"))
    merged(f, 0, "go", "Btn", [100, 450, 160, 470], "/Ff 65536")
    if annots:
        for i, (subtype, extra) in enumerate(KINDS):
            x = 20 + (i % 5) * 110
            y = 100 + (i // 5) * 150
            rect = "[%d %d %d %d]" % (x, y, x + 100, y + 120)
            if subtype == "FileAttachment":
                ef = f.stream("/Type /EmbeddedFile /Subtype /text#2Fplain", b"attached bytes\n")
                extra += " /FS << /Type /Filespec /F (a.txt) /UF (a.txt) /EF << /F %d 0 R >> >>" % ef
            num = f.obj("<< /Type /Annot /Subtype /%s /Rect %s /Contents %s /C [1 0 0] /NM (nm-%d) /T (Ann) "
                        "/P %s %s >>" % (subtype, rect, pdf_text("%s note \u00e9" % subtype), i, f.page_ref(1), extra))
            f.on_page(1, num)
        res = f.reserve()
        form_xobject = f.stream("/Type /XObject /Subtype /Form /BBox [0 0 100 50] /Resources %d 0 R" % res,
                                b"0 0 1 rg 0 0 100 50 re f")
        f.put(res, "<< /ProcSet [/PDF] /Loop %d 0 R >>" % res if stamp_loop else "<< /ProcSet [/PDF /Text] >>")
        stamp = f.obj("<< /Type /Annot /Subtype /Stamp /Name /MyOwnStamp /Rect [300 600 400 650] /NM (own) "
                      "/Contents (own stamp) /C [0 0 1] /AP << /N %d 0 R >> /P %s >>" % (form_xobject, f.page_ref(1)))
        f.on_page(1, stamp)
    data = f.build()
    with open(path, "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode("latin-1"))


def acro_values(path):
    out = run(["qpdf", "--json=2", "--json-key=acroform", path], text=True)
    data = json.loads(out.stdout)
    result = {}
    for f in data["acroform"]["fields"]:
        value = f.get("value")
        # pdftk writes a one-element array for a single choice.
        if isinstance(value, list) and len(value) == 1:
            value = value[0]
        result.setdefault(f["fullname"], []).append((json.dumps(value), f["annotation"].get("appearancestate")))
    return result


def qpdf_objects(path):
    out = run(["qpdf", "--json=2", "--json-key=qpdf", path], text=True)
    return out, json.loads(out.stdout)["qpdf"][1]


def annotations(path, page=1):
    _, objs = qpdf_objects(path)
    pages = json.loads(run(["qpdf", "--json=2", "--json-key=pages", path], text=True).stdout)["pages"]
    found = []
    for ref in [s for s in pages[page].get("annotations", [])] if False else []:
        pass
    page_obj = objs["obj:" + pages[page]["object"]]["value"]
    for ref in page_obj.get("/Annots", []):
        found.append(objs["obj:" + ref]["value"])
    return found, objs


def objs_of(path):
    return qpdf_objects(path)[1]


def close(a, b, tol=0.01):
    return len(a) == len(b) and all(abs(x - y) <= tol for x, y in zip(a, b))


def text_of(v):
    if v is None:
        return None
    return v[2:] if isinstance(v, str) and v.startswith(("u:", "b:")) else v


class Counter(http.server.BaseHTTPRequestHandler):
    """Records (method, path, body) of every request and each one's Content-Type; a path that
    starts with /fail is answered with status 500."""
    requests = []
    content_types = []

    def reply(self):
        self.send_response(500 if self.path.startswith("/fail") else 200)
        self.end_headers()
        self.wfile.write(b"ok")

    def do_POST(self):
        n = int(self.headers.get("Content-Length", 0))
        Counter.requests.append(("POST", self.path, self.rfile.read(n)))
        Counter.content_types.append(self.headers.get("Content-Type"))
        self.reply()

    def do_GET(self):
        Counter.requests.append(("GET", self.path, b""))
        Counter.content_types.append(self.headers.get("Content-Type"))
        self.reply()

    def log_message(self, *args):
        pass


def timed(args, limit=10.0):
    """Runs args and gives its processor time, which a loaded machine does not stretch; the wall
    clock only ends a run that waits without end."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    r = run(args, timeout=300)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    orvane = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        p = lambda name: os.path.join(tmp, name)  # noqa: E731
        make_form(p("form.pdf"), annots=True)
        make_form(p("blank.pdf"), annots=False)
        make_form(p("loop.pdf"), annots=True, stamp_loop=True)
        run([orvane, "fill", p("blank.pdf"), p("cleared.pdf"), "--reset"])
        source = acro_values(p("form.pdf"))

        # FDF out: qpdf reads it without reconstruction; nodes mirror the tree; pdftk restores.
        r = run([orvane, "formdata", "export", p("form.pdf"), "-o", p("out.fdf"), "--format", "fdf"])
        if r.returncode != 0:
            failures.append("fdf export: %s" % r.stderr.decode(errors="replace"))
        else:
            out, objs = qpdf_objects(p("out.fdf"))
            warnings = [l for l in out.stderr.splitlines() if l.startswith("WARNING")]
            if len(warnings) != 1 or "can't find PDF header" not in warnings[0]:
                failures.append("fdf: qpdf warnings %r" % warnings)
            root = next(o["value"] for o in objs.values() if isinstance(o.get("value"), dict) and "/FDF" in o["value"])
            nodes = root["/FDF"]["/Fields"]
            nodes = [objs["obj:" + n]["value"] if isinstance(n, str) else n for n in nodes]
            a = [n for n in nodes if n.get("/T") == "u:a"]
            if len(a) != 1 or [k.get("/T") for k in a[0].get("/Kids", [])] != ["u:c", "u:b"]:
                failures.append("fdf: node a: %r" % a)
            if any(n.get("/T") == "u:go" for n in nodes):
                failures.append("fdf: push button exported")
            pk = run(["pdftk", p("cleared.pdf"), "fill_form", p("out.fdf"), "output", p("pdftk_fdf.pdf")])
            if pk.returncode != 0:
                failures.append("pdftk fill_form fdf: %s" % pk.stderr.decode(errors="replace"))
            else:
                got = acro_values(p("pdftk_fdf.pdf"))
                for name in ("a.b", "a.c", "name", SPECIAL_NAME, "multi", "agree"):
                    if got.get(name) != source.get(name):
                        failures.append("fdf via pdftk: %s: %r != %r" % (name, got.get(name), source.get(name)))

        # FDF in: pdftk's generate_fdf imported by orvane gives what pdftk's fill_form gives.
        run(["pdftk", p("form.pdf"), "generate_fdf", "output", p("gen.fdf")])
        for data in ("gen.fdf", "out.fdf"):
            r = run([orvane, "formdata", "import", p("cleared.pdf"), p(data), "-o", p("in.pdf")])
            pk = run(["pdftk", p("cleared.pdf"), "fill_form", p(data), "output", p("pk_in.pdf")])
            if r.returncode != 0 or pk.returncode != 0:
                failures.append("fdf import %s: %s" % (data, r.stderr.decode(errors="replace")))
                continue
            got, want = acro_values(p("in.pdf")), acro_values(p("pk_in.pdf"))
            if got != want:
                failures.append("fdf import %s: %r != %r" % (data, got, want))

        # Ff after SetFf and ClrFf.
        flags = (b"%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [<< /T (name) /SetFf 1 /ClrFf 4096 >>"
                 b"<< /T (nov) /Ff 2 >>] >> >>\nendobj\n" + b" " * 300 + b"\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n")
        with open(p("flags.fdf"), "wb") as fh:
            fh.write(flags)
        r = run([orvane, "formdata", "import", p("form.pdf"), p("flags.fdf"), "-o", p("flags.pdf")])
        if r.returncode != 0:
            failures.append("flags import: %s" % r.stderr.decode(errors="replace"))
        else:
            ff = {f["fullname"]: f["fieldflags"] for f in json.loads(
                run(["qpdf", "--json=2", "--json-key=acroform", p("flags.pdf")], text=True).stdout)["acroform"]["fields"]}
            if ff.get("name") != 1 or ff.get("nov") != 2:
                failures.append("Ff after SetFf/ClrFf: %r" % ff)

        # XFDF: well formed, ids from the trailer, values restored by pdftk.
        r = run([orvane, "formdata", "export", p("form.pdf"), "-o", p("out.xfdf"), "--format", "xfdf", "--annots"])
        if r.returncode != 0:
            failures.append("xfdf export: %s" % r.stderr.decode(errors="replace"))
        else:
            if run(["xmllint", "--noout", p("out.xfdf")]).returncode != 0:
                failures.append("xfdf: xmllint refuses it")
            # A trailer without ID gives no "ids"; one with ID gives it in hexadecimal.
            if "<ids" in open(p("out.xfdf"), encoding="utf-8").read():
                failures.append("xfdf: ids without a trailer ID")
            run([orvane, "formdata", "export", p("cleared.pdf"), "-o", p("ids.xfdf"), "--format", "xfdf"])
            text = open(p("ids.xfdf"), encoding="utf-8").read()
            trailer = run(["qpdf", "--show-object=trailer", p("cleared.pdf")], text=True).stdout
            ids = re.findall(r"<([0-9a-fA-F]+)>", trailer)
            m = re.search(r'<ids original="([0-9A-F]*)" modified="([0-9A-F]*)"', text)
            if not m or len(ids) < 2 or [x.upper() for x in ids[:2]] != [m.group(1), m.group(2)]:
                failures.append("xfdf ids: %r vs %r" % (m and m.groups(), ids))
            pk = run(["pdftk", p("cleared.pdf"), "fill_form", p("out.xfdf"), "output", p("pdftk_xfdf.pdf")])
            got = acro_values(p("pdftk_xfdf.pdf")) if pk.returncode == 0 else {}
            for name in ("a.b", "a.c", "name", SPECIAL_NAME, "agree"):
                if got.get(name) != source.get(name):
                    failures.append("xfdf via pdftk: %s: %r != %r" % (name, got.get(name), source.get(name)))
            # The same XFDF saved as UTF-16, with a byte-order mark and without one (big-endian,
            # told by its declaration), restores the values as well.
            utf16 = open(p("out.xfdf"), encoding="utf-8").read().replace('encoding="utf-8"', 'encoding="UTF-16"', 1)
            open(p("out16.src"), "w", encoding="utf-8").write(utf16)
            for code in ("UTF-16", "UTF-16BE"):
                with open(p("out16.xfdf"), "wb") as f:
                    subprocess.run(["iconv", "-f", "UTF-8", "-t", code, p("out16.src")], stdout=f, check=True)
                if code == "UTF-16" and run(["xmllint", "--noout", p("out16.xfdf")]).returncode != 0:
                    failures.append("xfdf UTF-16: xmllint refuses it")
                r = run([orvane, "formdata", "import", p("cleared.pdf"), p("out16.xfdf"), "-o", p("in16.pdf")])
                got = acro_values(p("in16.pdf")) if r.returncode == 0 else {}
                for name in ("a.b", "a.c", "name", SPECIAL_NAME, "agree"):
                    if got.get(name) != source.get(name):
                        failures.append("xfdf %s: %s: %r != %r" % (code, name, got.get(name), source.get(name)))
            # One row per kind: export, import into a blank copy, compare.
            r = run([orvane, "formdata", "import", p("blank.pdf"), p("out.xfdf"), "-o", p("xin.pdf")])
            if r.returncode != 0:
                failures.append("xfdf import: %s" % r.stderr.decode(errors="replace"))
            else:
                want, wobjs = annotations(p("form.pdf"))
                got, gobjs = annotations(p("xin.pdf"))
                got = [g for g in got if g.get("/Subtype") != "/Popup"]
                by_nm = {text_of(g.get("/NM")): g for g in got}
                for w in want:
                    nm = text_of(w.get("/NM"))
                    g = by_nm.get(nm)
                    kind = w["/Subtype"][1:]
                    if not g:
                        failures.append("xfdf %s: not imported" % kind)
                        continue
                    # Text markup takes its rectangle from its quadrilaterals, which it must cover.
                    if kind in ("Highlight", "Underline", "Squiggly", "StrikeOut"):
                        q, gr = g.get("/QuadPoints", []), g["/Rect"]
                        rect_ok = bool(q) and gr[0] <= min(q[0::2]) and gr[1] <= min(q[1::2]) and \
                            gr[2] >= max(q[0::2]) and gr[3] >= max(q[1::2])
                    else:
                        rect_ok = close(g["/Rect"], w["/Rect"])
                    checks = [g.get("/Subtype") == w.get("/Subtype"), rect_ok,
                              text_of(g.get("/Contents")) == text_of(w.get("/Contents")),
                              close(g.get("/C", []), w.get("/C", []))]
                    for key in KIND_KEYS.get(kind, []):
                        wv, gv = w.get(key), g.get(key)
                        if kind == "Ink":
                            continue
                        if isinstance(wv, list) and wv and isinstance(wv[0], (int, float)):
                            checks.append(close(gv or [], wv))
                        else:
                            checks.append(gv == wv)
                    if not all(checks):
                        failures.append("xfdf %s: %r != %r" % (kind, g, w))
                ink = by_nm.get("nm-13")
                if not ink or ink.get("/InkList") != [[30, 30, 40, 40, 50, 50], [10, 10, 20, 20]]:
                    failures.append("xfdf ink: strokes %r (reversed expected)" % (ink and ink.get("/InkList")))
                own = by_nm.get("own")
                if not own or own.get("/Name") != "/MyOwnStamp" or "/AP" not in own:
                    failures.append("xfdf stamp with its own name: %r" % own)
                else:
                    src = [w for w in want if text_of(w.get("/NM")) == "own"][0]
                    sn = src["/AP"]["/N"].split()[0]
                    gn = gobjs["obj:" + own["/AP"]] if isinstance(own["/AP"], str) else own["/AP"]
                    gn = gn["value"]["/N"] if "value" in gn else gn["/N"]
                    raw = lambda f, n: run(["qpdf", "--show-object=%s" % n, "--raw-stream-data", f]).stdout  # noqa
                    if raw(p("form.pdf"), sn) != raw(p("xin.pdf"), gn.split()[0]):
                        failures.append("xfdf stamp: AP stream bytes differ")
                    res = lambda f, n: objs_of(f)["obj:" + objs_of(f)["obj:" + n]["stream"]["dict"]["/Resources"]]  # noqa
                    if res(p("form.pdf"), src["/AP"]["/N"]) != res(p("xin.pdf"), gn):
                        failures.append("xfdf stamp: Resources differ")
                fa = by_nm.get("nm-14")
                fs = fa and fa.get("/FS")
                fs = gobjs["obj:" + fs]["value"] if isinstance(fs, str) else fs
                ef = fs and fs.get("/EF", {}).get("/F")
                if not ef or run(["qpdf", "--show-object=%s" % ef.split()[0], "--filtered-stream-data",
                                  p("xin.pdf")]).stdout != b"attached bytes\n":
                    failures.append("xfdf file attachment: data %r" % fs)

        # FDF annotations: equal after export and import; --new-names gives new NMs.
        r = run([orvane, "formdata", "export", p("form.pdf"), "-o", p("annots.fdf"), "--format", "fdf", "--annots"])
        r2 = run([orvane, "formdata", "import", p("blank.pdf"), p("annots.fdf"), "-o", p("fin.pdf")])
        r3 = run([orvane, "formdata", "import", p("blank.pdf"), p("annots.fdf"), "-o", p("fin2.pdf"), "--new-names"])
        if r.returncode or r2.returncode or r3.returncode:
            failures.append("fdf annots: %s" % (r.stderr + r2.stderr + r3.stderr).decode(errors="replace"))
        else:
            want, _ = annotations(p("form.pdf"))
            got, _ = annotations(p("fin.pdf"))
            renamed, _ = annotations(p("fin2.pdf"))
            key = lambda a: (a.get("/Subtype"), text_of(a.get("/NM")))  # noqa: E731
            if sorted(map(key, want)) != sorted(map(key, got)):
                failures.append("fdf annots: %r != %r" % (sorted(map(key, got)), sorted(map(key, want))))
            for w in want:
                g = [x for x in got if key(x) == key(w)]
                if not g or not close(g[0]["/Rect"], w["/Rect"]) or text_of(g[0].get("/Contents")) != text_of(
                        w.get("/Contents")) or g[0].get("/C") != w.get("/C"):
                    failures.append("fdf annot %s: %r" % (w.get("/Subtype"), g))
            old = {text_of(w.get("/NM")) for w in want}
            if len(renamed) != len(want) or any(text_of(x.get("/NM")) in old for x in renamed):
                failures.append("fdf annots --new-names kept names")

        # HTML through a loopback server.
        server = http.server.HTTPServer(("127.0.0.1", 0), Counter)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = "http://127.0.0.1:%d/submit" % server.server_address[1]
        expected = [("agree", "Yes"), ("multi", "B"), ("multi", "A"), ("nov", ""), (SPECIAL_NAME, SPECIAL_VALUE),
                    ("name", UNICODE), ("a.c", "sea"), ("a.b", "bee"), ("go", "")]
        r = run([orvane, "formdata", "submit", p("form.pdf"), url, "--format", "html", "--submit-field", "go"])
        if r.returncode != 0 or not Counter.requests:
            failures.append("html submit: %s" % r.stderr.decode(errors="replace"))
        else:
            method, _, body = Counter.requests[-1]
            pairs = urllib.parse.parse_qsl(body.decode("utf-8"), keep_blank_values=True)
            if method != "POST" or pairs != expected:
                failures.append("html: %s %r != %r" % (method, pairs, expected))
            line = json.loads(r.stdout)
            if line.get("bytes") != len(body) or line.get("format") != "html":
                failures.append("html: JSON line %r for %d bytes" % (line, len(body)))
        r = run([orvane, "formdata", "submit", p("form.pdf"), url + "?x=1", "--format", "html", "--get"])
        if r.returncode != 0 or Counter.requests[-1][0] != "GET":
            failures.append("html --get: %s" % r.stderr.decode(errors="replace"))
        else:
            query = urllib.parse.urlsplit(Counter.requests[-1][1]).query
            pairs = urllib.parse.parse_qsl(query, keep_blank_values=True)
            if pairs != [("x", "1")] + expected[:-1]:
                failures.append("html --get: %r" % pairs)
        if Counter.content_types[-2:] != ["application/x-www-form-urlencoded", None]:
            failures.append("html: Content-Type %r (POST, GET)" % Counter.content_types[-2:])
        # FDF and XFDF submissions carry the file name as an export does; each format says its
        # media type.
        for fmt, mark in (("fdf", b"/F(doc.pdf)"), ("xfdf", b'<f href="doc.pdf"')):
            r = run([orvane, "formdata", "submit", p("form.pdf"), url, "--format", fmt, "--file-name", "doc.pdf"])
            if r.returncode != 0 or mark not in Counter.requests[-1][2]:
                failures.append("%s submit: no file name in %r" % (fmt, Counter.requests[-1][2][:200]))
        for fmt, media, start in (("fdf", "application/vnd.fdf", b"%FDF-"), ("pdf", "application/pdf", b"%PDF-"),
                                  ("xfdf", "application/vnd.adobe.xfdf", b"<?xml")):
            r = run([orvane, "formdata", "submit", p("form.pdf"), url, "--format", fmt])
            if r.returncode != 0 or Counter.content_types[-1] != media or not Counter.requests[-1][2].startswith(start):
                failures.append("%s submit: Content-Type %r, data %r" % (fmt, Counter.content_types[-1],
                                                                          Counter.requests[-1][2][:20]))
        # A submission the server did not take, or that nothing received, fails with the status.
        closed = socket.socket()
        closed.bind(("127.0.0.1", 0))
        refused = "http://127.0.0.1:%d/x" % closed.getsockname()[1]
        closed.close()
        for target, status in ((url.replace("/submit", "/fail"), "500"), (refused, "0")):
            for fmt in ("fdf", "html"):
                r = run([orvane, "formdata", "submit", p("form.pdf"), target, "--format", fmt])
                message = r.stderr.decode(errors="replace")
                if r.returncode != 1 or ("status %s" % status) not in message or r.stdout:
                    failures.append("%s submit to %s: exit %d, %r %r" % (fmt, target, r.returncode, r.stdout, message))
        # ... and the author that selects the annotations.
        for author, want in (("Ann", True), ("Nobody", False)):
            r = run([orvane, "formdata", "submit", p("form.pdf"), url, "--format", "xfdf", "--annots", "--author", author])
            if r.returncode != 0 or (b'title="Ann"' in Counter.requests[-1][2]) != want:
                failures.append("xfdf submit by author %s: %r" % (author, Counter.requests[-1][2][-300:]))
        before = len(Counter.requests)
        for bad in ("file:///etc/passwd", "ftp://127.0.0.1:%d/x" % server.server_address[1], "javascript:alert(1)"):
            r = run([orvane, "formdata", "submit", p("form.pdf"), bad, "--format", "html"])
            if r.returncode == 0:
                failures.append("submit to %s succeeded" % bad)
        if len(Counter.requests) != before:
            failures.append("refused schemes reached the server")
        server.shutdown()

        # Hostile data: quick, clean, and the document is written only when the data were read.
        hostile = {}
        deep = b"<< /T (x) >>"
        for _ in range(100000):
            deep = b"<< /T (x) /Kids [" + deep + b"] >>"
        hostile["deep.fdf"] = b"%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [" + deep + b"] >> >>\nendobj\n" + b" " * 300 + b"\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n"
        annots = []
        for page in ("-1", "10000000000", "2", "0.5"):
            annots.append("<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /NM (p%s) /Page %s >>" % (page, page))
        annots.append("<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /NM (pop) /Page 0 /Popup 1 0 R >>")
        annots.append("<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /NM (js) /Page 0 "
                      "/A << /S /JavaScript /JS (app.alert(1)) >> /AA << /O << /S /Launch /F (calc) >> >> >>")
        hostile["annots.fdf"] = ("%%FDF-1.2\n1 0 obj\n<< /FDF << /Annots [%s] >> >>\nendobj\n%s\ntrailer\n<< /Root 1 0 R >>\n"
                                 "%%%%EOF\n" % (" ".join(annots), " " * 300)).encode()
        hostile["nan.fdf"] = hostile["annots.fdf"].replace(b"/Page -1", b"/Page NaN")
        xfdf = '<?xml version="1.0"?>%s<xfdf xmlns="http://ns.adobe.com/xfdf/"><annots>%s</annots></xfdf>'
        laughs = ('<!DOCTYPE x [<!ENTITY a "aaaaaaaaaa">' + "".join(
            '<!ENTITY %s "%s">' % (chr(98 + i), ("&%s;" % chr(97 + i)) * 10) for i in range(9)) + "]>")
        hostile["laughs.xfdf"] = (xfdf % (laughs, '<text page="0" rect="0,0,9,9" name="l"><contents>&j;</contents></text>')).encode()
        hostile["entity.xfdf"] = (xfdf % ('<!DOCTYPE x [<!ENTITY e SYSTEM "file:///etc/passwd">]>',
                                          '<text page="0" rect="0,0,9,9" name="e"><contents>&e;</contents></text>')).encode()
        nested = "<DICT KEY=\"N\">" * 100000 + "</DICT>" * 100000
        ap = base64.b64encode(('<DICT KEY="AP">%s</DICT>' % nested).encode()).decode()
        hostile["dict.xfdf"] = (xfdf % ("", '<stamp page="0" rect="0,0,9,9" name="d" icon="Own"><appearance>%s'
                                        '</appearance></stamp>' % ap)).encode()
        bomb = zlib.compressobj()
        packed = b"".join(bomb.compress(b"\0" * (1 << 20)) for _ in range(1024)) + bomb.flush()
        hostile["bomb.xfdf"] = (xfdf % ("", '<fileattachment page="0" rect="0,0,9,9" name="b" file="z"><data mode="raw" '
                                        'encoding="hex" filter="FlateDecode">%s</data></fileattachment>'
                                        % packed.hex().upper())).encode()
        hostile["dct.xfdf"] = (xfdf % ("", '<fileattachment page="0" rect="0,0,9,9" name="j" file="z"><data mode="raw" '
                                       'encoding="hex" filter="DCTDecode">FFD8FFD9</data></fileattachment>')).encode()
        hostile["rect.xfdf"] = (xfdf % ("", '<square page="0" rect="10,20" name="r"/>')).encode()
        for name, data in hostile.items():
            with open(p(name), "wb") as fh:
                fh.write(data)
            out = p(name + ".pdf")
            r, took = timed([orvane, "formdata", "import", p("blank.pdf"), p(name), "-o", out])
            if os.environ.get("FORMDATA_VERBOSE"):
                print("%s: exit %d in %.2fs %s" % (name, r.returncode, took, r.stderr[-120:]))
            if took > 10 or b"Sanitizer" in r.stderr or r.returncode not in (0, 1):
                failures.append("hostile %s: exit %d in %.1fs: %s" % (name, r.returncode, took,
                                                                       r.stderr[-400:].decode(errors="replace")))
                continue
            if r.returncode != 0:
                if os.path.exists(out):
                    failures.append("hostile %s: failed but wrote the document" % name)
                continue
            got, objs = annotations(out, 0)
            names = sorted(text_of(a.get("/NM")) for a in got if a.get("/Subtype") != "/Widget")
            if name == "annots.fdf":
                if names != ["js", "pop"] or any("/A" in a or "/AA" in a for a in got) or any(
                        a.get("/Popup") for a in got if text_of(a.get("/NM")) == "pop"):
                    failures.append("hostile annots.fdf: %r" % got)
            if name == "entity.xfdf" and any("root:" in json.dumps(a) for a in got):
                failures.append("hostile entity.xfdf: the entity was read")
            if name == "rect.xfdf":
                # Two numbers name no rectangle: the element is left out.
                sq = [a for a in got if text_of(a.get("/NM")) == "r"]
                if sq:
                    failures.append("hostile rect.xfdf: %r" % sq)
            if name in ("bomb.xfdf", "dct.xfdf"):
                fa = [a for a in got if text_of(a.get("/NM")) in ("b", "j")]
                fs = fa[0].get("/FS") if fa else None
                fs = objs["obj:" + fs]["value"] if isinstance(fs, str) else fs
                if fa and fs and "/EF" in fs:
                    failures.append("hostile %s: the data were decoded" % name)
        # An annotation whose rich contents inflate past their cap is left out of an export; the
        # others are written.
        f = Form(pages=1)
        merged(f, 0, "t", "Tx", [72, 700, 272, 720], "/V (x)")
        rc = f.stream("/Filter /FlateDecode", zlib.compress(b" " * (5 << 20)))
        f.on_page(0, f.obj("<< /Type /Annot /Subtype /FreeText /Rect [0 0 50 50] /NM (big) /RC %d 0 R "
                           "/DA (/Helv 12 Tf 0 g) >>" % rc))
        f.on_page(0, f.obj("<< /Type /Annot /Subtype /Square /Rect [60 0 90 30] /NM (fine) >>"))
        data = f.build()
        with open(p("bigrc.pdf"), "wb") as out:
            out.write(data if isinstance(data, bytes) else data.encode("latin-1"))
        r = run([orvane, "formdata", "export", p("bigrc.pdf"), "-o", p("bigrc.xfdf"), "--format", "xfdf", "--annots"])
        text = open(p("bigrc.xfdf"), encoding="utf-8").read() if r.returncode == 0 else ""
        if 'name="fine"' not in text or "<freetext" in text:
            failures.append("damaged annotation in an export: exit %d: %r" % (r.returncode, text[-300:]))
        r, took = timed([orvane, "formdata", "export", p("loop.pdf"), "-o", p("loop.xfdf"), "--format", "xfdf",
                         "--annots"])
        if r.returncode != 0 or took > 10 or run(["xmllint", "--noout", p("loop.xfdf")]).returncode != 0:
            failures.append("stamp with looping resources: exit %d: %s" % (r.returncode, r.stderr[-300:]))

    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print("orvane formdata agrees with qpdf, xmllint, pdftk and the loopback server")
    return 0


if __name__ == "__main__":
    sys.exit(main())
