#!/usr/bin/env python3
"""PDF/A conversion and optimisation checked by independent peers.

Usage: orvane_pdfa_vs_peers.py ORVANE

Fixtures are written here; each converted file must pass qpdf --check, carry XMP that xmllint
accepts with the level's identification, an RGB output intent, and none of what the level forbids
(looked up in qpdf's JSON). The optimizer's tree rebuild must leave boxes and pixels alone and
its script removal must leave pdfinfo -js empty. Hostile files must end quickly without a crash.
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvane_dests_vs_pdfinfo import write_pdf  # noqa: E402

ORVANE = sys.argv[1]
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def run(args, timeout=20):
    return subprocess.run(args, capture_output=True, timeout=timeout)


def stream(dictionary, data):
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


# A tagged page whose MediaBox, Rotate and Resources sit on the root node and one inner node,
# with a script open action chained before a GoTo, a script name tree, a page trigger, a
# transparency graphics state, a CMYK fill and a Polygon annotation (allowed from part 2 on).
def fixture_a(path):
    content = b"BT /F1 24 Tf 72 700 Td (Page 1) Tj ET /G1 gs 0 0 1 0 k 100 100 50 50 re f"
    write_pdf([
        b"<< /Type /Catalog /Pages 2 0 R /OpenAction << /S /JavaScript /JS (app.alert(1)) /Next"
        b" << /S /GoTo /D [3 0 R /Fit] >> >> /Names << /JavaScript << /Names [(init) 8 0 R] >> >>"
        b" /StructTreeRoot << /Type /StructTreeRoot /K << /Type /StructElem /S /MyPara /Pg 3 0 R /K 0 >>"
        b" /RoleMap << /MyPara /P >> >> /MarkInfo << /Marked true >> >>",
        b"<< /Type /Pages /Kids [9 0 R] /Count 1 /MediaBox [0 0 612 792] /Rotate 90"
        b" /Resources << /Font << /F1 4 0 R >> /ExtGState << /G1 6 0 R >> >> >>",
        b"<< /Type /Page /Parent 9 0 R /Contents 5 0 R /AA << /O << /S /JavaScript /JS (1) >> >>"
        b" /Annots [7 0 R] >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        stream(b"", content),
        b"<< /Type /ExtGState /BM /Multiply /CA 0.5 /ca 0.5 /TR /Identity >>",
        b"<< /Type /Annot /Subtype /Polygon /Rect [10 10 50 50] /F 4 /Vertices [10 10 50 10 30 50] >>",
        b"<< /S /JavaScript /JS (init) >>",
        b"<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 /CropBox [0 0 600 780] >>",
    ], path)


def qpdf_objects(path):
    data = json.loads(run(["qpdf", "--json=2", path]).stdout)
    return data["qpdf"][1]


def walk_values(value, visit):
    visit(value)
    if isinstance(value, dict):
        for key, item in value.items():
            visit(key)
            walk_values(item, visit)
    elif isinstance(value, list):
        for item in value:
            walk_values(item, visit)


def forbidden_findings(path, part):
    found = set()
    objects = qpdf_objects(path)
    names = {"/JavaScript", "/Launch", "/LZWDecode", "/Crypt", "/TR", "/TR2"}
    part1 = {"/SMask", "/OCProperties"}
    for key, obj in objects.items():
        body = obj.get("value", obj.get("stream", {}).get("dict", {}))
        def visit(v):
            if isinstance(v, str) and (v in names or (part == 1 and v in part1)):
                found.add(v)
        walk_values(body, visit)
        if isinstance(body, dict):
            if body.get("/Type") == "/Catalog" and "/AA" in body:
                found.add("catalog /AA")
            if body.get("/Type") == "/Page" and "/AA" in body and part != 1:
                found.add("page /AA")
            if body.get("/BM") not in (None, "/Normal", "/Compatible") and part == 1:
                found.add("BM")
            for key2 in ("/CA", "/ca"):
                if part == 1 and key2 in body and body.get("/Type") == "/ExtGState":
                    found.add(key2)
        if key == "trailer" and "/Encrypt" in body:
            found.add("Encrypt")
    return found, objects


def changed_objects(first, second):
    """The objects two saves differ in, leaving out what every save renews: the modification
    date, the file identifier and the containers the objects are packed in."""
    def comparable(path):
        result = {}
        for key, obj in qpdf_objects(path).items():
            body = obj.get("value", obj.get("stream", {}).get("dict"))
            if key == "trailer" or (isinstance(body, dict) and body.get("/Type") in ("/ObjStm", "/XRef")):
                continue
            if isinstance(body, dict):
                body = {k: v for k, v in body.items() if k not in ("/ModDate", "/Length")}
            result[key] = body
        return result
    a, b = comparable(first), comparable(second)
    return sorted(k for k in set(a) | set(b) if a.get(k) != b.get(k))


def intents(objects):
    for obj in objects.values():
        body = obj.get("value", {})
        if isinstance(body, dict) and "/OutputIntents" in body:
            return body["/OutputIntents"]
    return []


def output_intent_ok(objects):
    found = intents(objects)
    if len(found) != 1 or found[0].get("/S") != "/GTS_PDFA1":
        return False
    profile = objects.get("obj:" + found[0].get("/DestOutputProfile", ""), {})
    return profile.get("stream", {}).get("dict", {}).get("/N") == 3


def profile_colour_space(path, tmp):
    out = os.path.join(tmp, "profile.icc")
    found = intents(qpdf_objects(path))
    if not found:
        return b""
    number = found[0]["/DestOutputProfile"].split()[0]
    return run(["qpdf", "--show-object=" + number, "--filtered-stream-data", path]).stdout[16:20]


JAVA_JARS = ["preflight", "pdfbox2", "fontbox2", "xmpbox", "commons-logging", "javax.activation", "jaxb-api"]


def preflight_1b(path):
    """PDFBox's PDF/A-1b validator; None when it is not installed."""
    jars = ["/usr/share/java/%s.jar" % name for name in JAVA_JARS]
    if not all(os.path.exists(jar) for jar in jars) or not os.path.exists("/usr/bin/java"):
        return None
    result = run(["java", "-cp", ":".join(jars), "org.apache.pdfbox.preflight.Validator_A1b", path], timeout=120)
    return b"is a valid PDF/A-1b file" in result.stdout + result.stderr


def ghostscript_peer(source, tmp, part):
    """Ghostscript's own PDF/A output of a trusted fixture, made with a copy of its definition
    file that names the sRGB profile of libgs-common; None without Ghostscript."""
    definition = None
    for root in ("/usr/share/ghostscript",):
        if os.path.isdir(root):
            for version in sorted(os.listdir(root)):
                candidate = os.path.join(root, version, "lib", "PDFA_def.ps")
                if os.path.exists(candidate):
                    definition = candidate
    profile = "/usr/share/color/icc/ghostscript/srgb.icc"
    if not definition or not os.path.exists(profile) or not os.path.exists("/usr/bin/gs"):
        return None
    copy = os.path.join(tmp, "PDFA_def.ps")
    with open(definition) as f:
        text = f.read().replace("(srgb.icc)", "(%s)" % profile)
    with open(copy, "w") as f:
        f.write(text)
    out = os.path.join(tmp, "gs_pdfa%d.pdf" % part)
    run(["gs", "-q", "-dNOSAFER", "-dBATCH", "-dNOPAUSE", "-dPDFA=%d" % part, "-dPDFACompatibilityPolicy=1",
         "-sColorConversionStrategy=RGB", "-sDEVICE=pdfwrite", "-o", out, copy, source], timeout=120)
    return out if os.path.exists(out) else None


# What fixture A reports at each level, in order: the part-1 levels lower the version and lose the
# transparency (CA, ca) as well as the blend mode and the transfer function, the tagged levels give
# the document and its element a language, the others drop MarkInfo; every level removes the
# script open action, the script names, the page's script trigger (or at part 1 its action) and
# adds the sRGB intent, a default CMYK space and the embedded font. From part 2 on the polygon
# is kept and gets the normal appearance it lacked.
GOLDEN = {
    "1a": "1001 2004 2005 2014 200F 2010 202F 2012 2014 2013 2037 2028 2028 2022 2022 201D 2035 1002",
    "1b": "1001 2004 2005 2014 200F 200E 2012 2014 2013 2037 2028 2028 2022 2022 201D 2035 1002",
    "2a": "1001 2005 2014 200F 2010 202F 2012 2018 200A 2037 2028 201D 2035 1002",
    "2b": "1001 2005 2014 200F 200E 2012 2018 200A 2037 2028 201D 2035 1002",
    "2u": "1001 2005 2014 200F 200E 2012 2018 200A 2037 2028 201D 2035 1002",
    "3a": "1001 2005 2014 200F 2010 202F 2012 2018 200A 2037 2028 201D 2035 1002",
    "3b": "1001 2005 2014 200F 200E 2012 2018 200A 2037 2028 201D 2035 1002",
    "3u": "1001 2005 2014 200F 200E 2012 2018 200A 2037 2028 201D 2035 1002",
}


def visual_checks(tmp):
    """A page whose conversion reports no visual change renders the same pixels."""
    source = os.path.join(tmp, "plain.pdf")
    content = b"1 0 0 rg 10 10 80 40 re f 0 0 1 RG 4 w 20 60 m 180 150 l S"
    write_pdf([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>", stream(b"", content)],
              source)
    for level in ("1b", "2b", "3u"):
        out = os.path.join(tmp, "plain_%s.pdf" % level)
        result = run([ORVANE, "pdfa", source, out, "--level", level])
        check(result.returncode == 0, "plain %s converts" % level)
        renders = [run(["pdftoppm", "-r", "72", p]).stdout for p in (source, out)]
        check(renders[0] == renders[1] and renders[0], "plain %s renders as before" % level)


def convert_checks(tmp):
    source = os.path.join(tmp, "a.pdf")
    fixture_a(source)
    for level in ["1a", "1b", "2a", "2b", "2u", "3a", "3b", "3u"]:
        out = os.path.join(tmp, "a_%s.pdf" % level)
        result = run([ORVANE, "pdfa", source, out, "--level", level])
        check(result.returncode == 0, "%s: exit %d %s" % (level, result.returncode, result.stderr))
        if result.returncode != 0:
            continue
        codes = [json.loads(line)["code"] for line in result.stdout.decode().splitlines()]
        check(codes[0] == "0x1001" and codes[-1] == "0x1002", "%s: start and end messages" % level)
        check(" ".join(code[2:] for code in codes) == GOLDEN[level], "%s: reports %s" % (level, codes))
        check("0x2014" in codes and "0x200F" in codes, "%s: script action and names reported" % level)
        check("0x202E" not in codes, "%s: a role-mapped type is standard" % level)
        qcheck = run(["qpdf", "--check", out])
        check(qcheck.returncode == 0 and b"WARNING" not in qcheck.stdout + qcheck.stderr, "%s: qpdf --check" % level)
        meta = run(["pdfinfo", "-meta", out]).stdout
        lint = subprocess.run(["xmllint", "--noout", "-"], input=meta, capture_output=True)
        check(lint.returncode == 0, "%s: XMP well formed" % level)
        text = meta.decode("utf-8", "replace")
        check(">%s<" % level[0] in text.replace("pdfaid:part>", ">").replace("</pdfaid:part", "<")
              or 'pdfaid:part="%s"' % level[0] in text, "%s: pdfaid part" % level)
        check(level[1].upper() in text.split("conformance")[1][:4] if "conformance" in text else False,
              "%s: pdfaid conformance" % level)
        part = int(level[0])
        findings, objects = forbidden_findings(out, part)
        check(not findings, "%s: forbidden entries left: %s" % (level, sorted(findings)))
        check(output_intent_ok(objects), "%s: output intent with an N 3 profile" % level)
        check(profile_colour_space(out, tmp) == b"RGB ", "%s: the intent's profile is RGB" % level)
        with open(out, "rb") as f:
            header = f.read(8)
        if level == "1b":
            verdict = preflight_1b(out)
            check(verdict is not False, "1b: PDFBox preflight accepts the file")
        if part == 1:
            check(header == b"%PDF-1.4", "%s: header 1.4" % level)
            check(b"/ObjStm" not in open(out, "rb").read(), "%s: no object streams" % level)
        fonts = run(["pdffonts", out]).stdout.decode().splitlines()[2:]
        check(all(" yes " in line for line in fonts) or "0x401D" in codes, "%s: fonts embedded" % level)
        polygon = any(isinstance(o.get("value"), dict) and o["value"].get("/Subtype") == "/Polygon"
                      for o in objects.values())
        check(polygon == (part != 1), "%s: Polygon kept only from part 2 on" % level)
        # A second run finds nothing left to repair.
        again = os.path.join(tmp, "a_%s_again.pdf" % level)
        second = run([ORVANE, "pdfa", out, again, "--level", level])
        left = [json.loads(line)["code"] for line in second.stdout.decode().splitlines()]
        allowed = {"0x1001", "0x1002", "0x200E"}
        if part == 1:
            # The font repair writes the CharSet of a part-1 subset again on every run.
            allowed.add("0x203B")
        check(second.returncode == 0 and set(left) <= allowed, "%s: second run reports %s" % (level, left))
        check(changed_objects(out, again) == [], "%s: a second run changes only dates and identifiers: %s"
              % (level, changed_objects(out, again)))

    # The checker itself passes on the peer's output of the same fixture, so what it flags in
    # ours is ours.
    for part in (1, 2):
        peer = ghostscript_peer(source, tmp, part)
        if peer:
            findings, objects = forbidden_findings(peer, part)
            check(not findings, "Ghostscript's PDF/A-%d output passes the checker: %s" % (part, sorted(findings)))

    # Tagged levels need a structure tree; a claim is never made up.
    untagged = os.path.join(tmp, "untagged.pdf")
    write_pdf([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"], untagged)
    result = run([ORVANE, "pdfa", untagged, os.path.join(tmp, "u.pdf"), "--level", "2a"])
    check(result.returncode == 1 and not os.path.exists(os.path.join(tmp, "u.pdf")), "2a of an untagged file fails")
    # A page with UserUnit 2 cannot be kept and ends the run with an error.
    unit = os.path.join(tmp, "unit.pdf")
    write_pdf([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /UserUnit 2 >>"], unit)
    result = run([ORVANE, "pdfa", unit, os.path.join(tmp, "unit_out.pdf"), "--level", "2b"])
    codes = [json.loads(line)["code"] for line in result.stdout.decode().splitlines()]
    check(result.returncode == 1 and codes[-1] == "0x402C", "UserUnit 2 is an error: %s" % codes)
    # A signed document is refused.
    signed = os.path.join(tmp, "signed.pdf")
    write_pdf([b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
               b"<< /FT /Sig /T (s) /V << /Type /Sig /ByteRange [0 1 2 3] /Contents <00> >> >>"], signed)
    for command in (["pdfa", signed, os.path.join(tmp, "s1.pdf"), "--level", "2b"],
                    ["optimize", signed, os.path.join(tmp, "s2.pdf")]):
        result = run([ORVANE] + command)
        check(result.returncode == 1 and b"invalid use" in result.stderr.lower() or result.returncode == 1,
              "%s refuses a signed document" % command[0])


def optimize_checks(tmp):
    source = os.path.join(tmp, "a.pdf")
    out = os.path.join(tmp, "a_opt.pdf")
    result = run([ORVANE, "optimize", source, out, "--tree"])
    check(result.returncode == 0, "optimize exits 0: %s" % result.stderr)
    boxes = [run(["pdfinfo", "-box", p]).stdout.splitlines() for p in (source, out)]
    keep = lambda lines: [l for l in lines if b"Box" in l or b"Page rot" in l or b"Page size" in l]
    check(keep(boxes[0]) == keep(boxes[1]), "boxes and rotation kept by the rebuild")
    renders = []
    for p in (source, out):
        renders.append(run(["pdftoppm", "-r", "50", p]).stdout)
    check(renders[0] == renders[1], "pixels kept by the rebuild")
    check(run(["pdfinfo", "-js", out]).stdout.strip() == b"", "no scripts left")
    check(run(["qpdf", "--check", out]).returncode == 0, "optimised file passes qpdf --check")

    # 20 pages: the root gets 8 kids; pages stay in order.
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [%s] /Count 20 >>" %
            b" ".join(b"%d 0 R" % (3 + 2 * i) for i in range(20))]
    for i in range(20):
        objs.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents %d 0 R /Resources"
                    b" << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>" % (4 + 2 * i))
        objs.append(stream(b"", b"BT /F1 12 Tf 10 10 Td (Page %d) Tj ET" % (i + 1)))
    many = os.path.join(tmp, "many.pdf")
    write_pdf(objs, many)
    many_out = os.path.join(tmp, "many_opt.pdf")
    check(run([ORVANE, "optimize", many, many_out, "--tree"]).returncode == 0, "20 pages optimise")
    objects = qpdf_objects(many_out)
    catalog = next(o["value"] for o in objects.values()
                   if isinstance(o.get("value"), dict) and o["value"].get("/Type") == "/Catalog")
    root = objects["obj:" + catalog["/Pages"]]["value"]
    check(len(root["/Kids"]) == 8 and root["/Count"] == 20, "20 pages give a root with 8 kids")
    for k in (1, 7, 20):
        text = run(["pdftotext", "-f", str(k), "-l", str(k), many_out, "-"]).stdout
        check(b"Page %d" % k in text, "page %d in place" % k)

    # A hidden field keeps its value while stale widgets go.
    form = os.path.join(tmp, "form.pdf")
    write_pdf([b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] >> >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [6 0 R] >>",
               b"<< /FT /Tx /T (hidden) /V (secret value) >>",
               b"<< /FT /Tx /T (shown) /V (x) /Kids [6 0 R] >>",
               b"<< /Type /Annot /Subtype /Widget /Parent 5 0 R /P 3 0 R /Rect [0 0 0 0] >>"], form)
    form_out = os.path.join(tmp, "form_opt.pdf")
    check(run([ORVANE, "optimize", form, form_out]).returncode == 0, "form optimises")
    check(b"secret value" in run(["qpdf", "--qdf", form_out, "-"]).stdout, "hidden field value survives")


def hostile_checks(tmp):
    cases = {
        "outline_cycle": [b"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                          b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
                          b"<< /First 5 0 R /Last 5 0 R >>",
                          b"<< /Title (a) /Parent 4 0 R /Next 5 0 R /First 4 0 R /A 6 0 R >>",
                          b"<< /S /GoTo /D [3 0 R /Fit] /Next 6 0 R >>"],
        "form_self": [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 5 0 R"
                      b" /Resources << /XObject << /X 4 0 R >> >> >>",
                      stream(b"/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /X 4 0 R >> >>",
                             b"/X Do"),
                      stream(b"", b"/X Do")],
        "self_array": [b"<< /Type /Catalog /Pages 2 0 R /Loop 4 0 R /StructTreeRoot 5 0 R /OpenAction 7 0 R >>",
                       b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
                       b"[4 0 R 4 0 R]",
                       b"<< /Type /StructTreeRoot /K 6 0 R /ParentTree << /Nums [0 [null null null]] >> >>",
                       b"<< /Type /StructElem /S /P /P 6 0 R /K 6 0 R >>",
                       b"<< /S /JavaScript /JS (x) /Next [7 0 R 7 0 R] >>"],
        "parent_cycle": [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 4 0 R >>",
                         b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
                         b"<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>"],
    }
    nested = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /XObject << /X 4 0 R >> >> >>"]
    for i in range(10000):
        nested.append(stream(b"/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /X %d 0 R >> >>"
                             % (5 + i), b"/X Do"))
    nested.append(stream(b"/Type /XObject /Subtype /Form /BBox [0 0 1 1]", b""))
    cases["nested_forms"] = nested
    wide = [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [%s] /Count 100000 >>" % (b"3 0 R " * 100000),
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"]
    cases["wide_kids"] = wide
    nulls = b"null " * 1000000
    cases["null_slots"] = [b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot << /Type /StructTreeRoot"
                           b" /ParentTree << /Nums [0 4 0 R] >> /K << /S /P /Pg 3 0 R >> >> >>",
                           b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /StructParents 0 >>",
                           b"[" + nulls + b"]"]
    for name, objs in cases.items():
        path = os.path.join(tmp, name + ".pdf")
        write_pdf(objs, path)
        for command in (["pdfa", path, path + ".a.pdf", "--level", "2b"], ["pdfa", path, path + ".t.pdf", "--level", "2a"],
                        ["optimize", path, path + ".o.pdf", "--tree"]):
            start = time.time()
            try:
                result = run([ORVANE] + command, timeout=30)
                crashed = result.returncode not in (0, 1)
                detail = result.stderr[-300:]
            except subprocess.TimeoutExpired:
                crashed, detail = True, b"timeout"
            check(not crashed, "%s %s ends cleanly: %s" % (name, command[0], detail))
            # Sanitizers slow the host several times; the budget allows for them.
            elapsed = time.time() - start
            check(elapsed < 60, "%s %s ends in time (%.1f s)" % (name, command[0], elapsed))
            if os.environ.get("TQ_PDFA_TIMES"):
                print("%s %s %s: %.2f s" % (name, command[0], command[-1], elapsed))


def preflight_report(path):
    """The error codes (such as 1.0.2) PDFBox's PDF/A-1b validator names for a file, and whether
    it judged the file valid."""
    jars = ["/usr/share/java/%s.jar" % name for name in JAVA_JARS]
    result = run(["java", "-cp", ":".join(jars), "org.apache.pdfbox.preflight.Validator_A1b", path], timeout=120)
    text = (result.stdout + result.stderr).decode("utf-8", "replace")
    codes = sorted(set(line.split(" : ")[0].strip() for line in text.splitlines() if " : " in line
                       and line.split(" : ")[0].strip()[:1].isdigit()))
    return "is a valid PDF/A-1b file" in text, codes


SRGB_PROFILE = "/usr/share/color/icc/ghostscript/srgb.icc"
PDFA1B_XMP = (b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
              b'<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about=""'
              b' xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/"><pdfaid:part>1</pdfaid:part>'
              b'<pdfaid:conformance>B</pdfaid:conformance></rdf:Description></rdf:RDF></x:xmpmeta>'
              b'<?xpacket end="w"?>')


def near_pdfa(page_extra, more=(), content=b"0 0 1 rg 10 10 50 50 re f"):
    """A PDF/A-1b file but for what the page and the objects from number 7 add: sRGB intent,
    identification, file identifier."""
    with open(SRGB_PROFILE, "rb") as f:
        profile = f.read()
    return [b"<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R /OutputIntents [<< /Type /OutputIntent"
            b" /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB) /DestOutputProfile 6 0 R >>] >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R " + page_extra + b" >>",
            stream(b"", content), stream(b"/Type /Metadata /Subtype /XML", PDFA1B_XMP),
            stream(b"/N 3", profile)] + list(more)


def write_with_id(objects, path, header=b"%PDF-1.7", info=False):
    write_pdf(objects, path)
    with open(path, "rb") as f:
        data = f.read()
    trailer = b"/Root 1 0 R /ID [<00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF>]"
    if info:
        trailer += b" /Info %d 0 R" % len(objects)
    data = data.replace(b"%PDF-1.7", header, 1).replace(b"/Root 1 0 R", trailer)
    with open(path, "wb") as f:
        f.write(data)


DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def embedded_type1(widths):
    """A page of "ABC" in an embedded Type 1 program of the URW base fonts, the PDF widths as
    given: NimbusSans-Regular's own advances are 667, 667 and 722."""
    path = "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb"
    with open(path, "rb") as f:
        data = f.read()
    segments, i = [], 0
    while i + 6 <= len(data) and data[i] == 0x80 and data[i + 1] in (1, 2):
        n = int.from_bytes(data[i + 2:i + 6], "little")
        segments.append(data[i + 6:i + 6 + n])
        i += 6 + n
    lengths = [len(s) for s in segments[:3]] + [0] * (3 - len(segments[:3]))
    return near_pdfa(b"/Resources << /Font << /F1 7 0 R >> >>", [
        b"<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FirstChar 65 /LastChar 67 /Widths [%s]"
        b" /FontDescriptor 8 0 R /Encoding /WinAnsiEncoding >>" % b" ".join(b"%d" % w for w in widths),
        b"<< /Type /FontDescriptor /FontName /NimbusSans-Regular /Flags 32 /FontBBox [-200 -300 1200 1000]"
        b" /ItalicAngle 0 /Ascent 700 /Descent -200 /CapHeight 700 /StemV 80 /FontFile 9 0 R >>",
        stream(b"/Length1 %d /Length2 %d /Length3 %d" % tuple(lengths), b"".join(segments))],
        b"BT /F1 24 Tf 20 100 Td (ABC) Tj ET")


def truetype_without_length1():
    """A page of text in an embedded TrueType program whose stream declares no Length1; the
    widths are the program's own (read by fontTools of the system Python)."""
    text = "PDF/A text"
    script = ("import sys; from fontTools.ttLib import TTFont; f = TTFont(sys.argv[1]); m = f.getBestCmap();"
              "u = f['head'].unitsPerEm; print(' '.join(str(round(f['hmtx'][m[c]][0] * 1000 / u))"
              " for c in range(32, 127)))")
    widths = subprocess.run(["/usr/bin/python3", "-c", script, DEJAVU], capture_output=True, check=True).stdout.strip()
    with open(DEJAVU, "rb") as f:
        program = zlib.compress(f.read())
    return near_pdfa(b"/Resources << /Font << /F1 7 0 R >> >>", [
        b"<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 /Widths [" + widths +
        b"] /Encoding /WinAnsiEncoding /FontDescriptor 8 0 R >>",
        b"<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0"
        b" /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 9 0 R >>",
        stream(b"/Filter /FlateDecode", program)], b"BT /F1 24 Tf 20 100 Td (" + text.encode() + b") Tj ET")


def identity_cid_font_without_map():
    """Two glyphs of an embedded CIDFontType2 whose dictionary names no CIDToGIDMap (codes are
    glyph numbers)."""
    script = ("import sys; from fontTools.ttLib import TTFont; f = TTFont(sys.argv[1]); m = f.getBestCmap();"
              "u = f['head'].unitsPerEm; print(' '.join('%d %d' % (f.getGlyphID(m[c]), round(f['hmtx'][m[c]][0]"
              " * 1000 / u)) for c in (65, 66)))")
    values = subprocess.run(["/usr/bin/python3", "-c", script, DEJAVU], capture_output=True, check=True).stdout.split()
    ga, wa, gb, wb = (int(v) for v in values)
    with open(DEJAVU, "rb") as f:
        data = f.read()
    return near_pdfa(b"/Resources << /Font << /F1 7 0 R >> >>", [
        b"<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H /DescendantFonts [8 0 R] >>",
        b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe)"
        b" /Ordering (Identity) /Supplement 0 >> /FontDescriptor 9 0 R /W [%d [%d] %d [%d]] >>" % (ga, wa, gb, wb),
        b"<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0"
        b" /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 10 0 R >>",
        stream(b"/Filter /FlateDecode /Length1 %d" % len(data), zlib.compress(data))],
        b"BT /F1 24 Tf 20 100 Td <%04X%04X> Tj ET" % (ga, gb))


# Our error findings and the validator's codes for the same fault.
PREFLIGHT_CODES = {"0x4046": ("1.0.", "2.4.10"), "0x4047": ("1.2.12",), "0x4048": ("2.1.2",), "0x4049": ("3.3.2",),
                   "0x404A": ("1.2.11",), "0x404B": ("8",), "0x404C": ("2.4.2",),
                   "0x4036": ("3.1.6",), "0x404D": ("3.3.1",)}


def preflight_checks(tmp):
    """Every 1b file the conversion reports as made passes PDFBox's preflight; every file it
    refuses names an error finding (with its object) that the preflight names in the source too."""
    long_array = b"[" + b" ".join(b"%d" % (i % 10) for i in range(9000)) + b"]"
    devicen = (b"[/DeviceN [" + b" ".join(b"/C%d" % i for i in range(9)) +
               b"] /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >>]")
    trapped = PDFA1B_XMP.replace(b"</rdf:RDF>", b'<rdf:Description rdf:about="" xmlns:pdf="http://ns.adobe.com/pdf/1.3/">'
                                 b"<pdf:Trapped>False</pdf:Trapped></rdf:Description></rdf:RDF>")
    form = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 80 20] /Resources << >>", b"0 0 1 rg 0 0 80 20 re f")
    widgets = near_pdfa(b"/Resources << >> /Annots [7 0 R 8 0 R]", [
        b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (t) /V (x) /F 4 /Rect [10 100 90 120] /P 3 0 R"
        b" /AP << /N 9 0 R /D 9 0 R >> >>",
        b"<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (b) /F 4 /Rect [10 130 90 150] /P 3 0 R"
        b" /AP << /N 9 0 R >> >>", form])
    widgets[0] = widgets[0].replace(b"/Metadata", b"/AcroForm << /Fields [7 0 R 8 0 R] >> /Metadata")
    xmp_trapped = near_pdfa(b"/Resources << >>")
    xmp_trapped[4] = stream(b"/Type /Metadata /Subtype /XML", trapped)
    outline = near_pdfa(b"/Resources << >>", [b"<< /Type /Outlines /First << /Title (one) /Parent 7 0 R"
                                                b" /Dest [3 0 R /Fit] >> /Count 1 >>"])
    outline[0] = outline[0].replace(b"/Metadata", b"/Outlines 7 0 R /Metadata")
    # A colorant space whose alternate is device CMYK, in the resources and as an image's space.
    tint = b"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>"
    separation = b"[/Separation /Spot /DeviceCMYK " + tint + b"]"
    spot_image = stream(b"/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace " +
                        separation, b"\x80")
    self_drawing = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /F 8 0 R >> >>",
                          b"0 0 5 5 re f /F Do")
    converted = {
        "pf_separation_cmyk_alternate": (near_pdfa(b"/Resources << /ColorSpace << /N " + separation + b" >>"
                                                   b" /XObject << /I 7 0 R >> >>", [spot_image],
                                                   b"/N cs 1 scn 0 0 10 10 re f q 20 0 0 20 20 20 cm /I Do Q"), {}),
        "pf_devicen_cmyk_alternate": (near_pdfa(b"/Resources << /ColorSpace << /N [/DeviceN [/Spot] /DeviceCMYK " +
                                                tint + b"] >> >>", [], b"/N cs 1 scn 0 0 10 10 re f"), {}),
        "pf_truetype_no_length1": (truetype_without_length1(), {}),
        "pf_type1_widths_agree": (embedded_type1((667, 667, 722)), {}),
        # Flagged symbolic, yet WinAnsi-encoded over a Unicode cmap: a text font by its flags.
        "pf_symbolic_truetype_text_encoding": ([o.replace(b"/Flags 32", b"/Flags 4") for o in
                                                truetype_without_length1()], {}),
        "pf_cid_font_without_map": (identity_cid_font_without_map(), {}),
        "pf_no_resources": (near_pdfa(b""), {}),
        "pf_dates": (near_pdfa(b"/Resources << >>", [b"<< /CreationDate (D:20200102030405Z00'00')"
                                                      b" /ModDate (D:20200102030405Z00'00') /Title (t) >>"]),
                     {"info": True}),
        "pf_private_array": (near_pdfa(b"/Resources << >> /PieceInfo << /X << /LastModified (D:20200101)"
                                       b" /Private " + long_array + b" >> >>"), {}),
        "pf_xmp_trapped": (xmp_trapped, {}),
        "pf_widget_appearances": (widgets, {}),
        "pf_outline_direct": (outline, {}),
        "pf_header_13": (near_pdfa(b"/Resources << >>"), {"header": b"%PDF-1.3"}),
        # Inline images in device CMYK, plain and indexed, on the page and in a form.
        "pf_inline_cmyk": (near_pdfa(b"/Resources << >>", [],
                                     b"q 10 0 0 10 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /CMYK ID \x00\xff\x00\x00 EI Q"), {}),
        "pf_inline_indexed_cmyk": (near_pdfa(b"/Resources << >>", [],
                                             b"q 10 0 0 10 0 0 cm BI /W 2 /H 1 /BPC 8 /CS [/I /DeviceCMYK 1 "
                                             b"<00ff0000ff000000>] ID \x00\x01 EI Q"), {}),
        "pf_form_inline_cmyk": (near_pdfa(b"/Resources << /XObject << /F 7 0 R >> >>", [
            stream(b"/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << >>",
                   b"q 10 0 0 10 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /DeviceCMYK ID \x00\xff\x00\x00 EI Q")],
            b"/F Do"), {}),
    }
    refused = {
        "pf_page_long_array": near_pdfa(b"/Resources << >> /X " + long_array),
        "pf_big_integer": near_pdfa(b"/Resources << >> /X 3000000000"),
        "pf_unknown_filter": near_pdfa(b"/Resources << /XObject << /F 7 0 R >> >>", [
            stream(b"/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Filter /BrotliDecode", b"xx")], b"/F Do"),
        # An RGB profile that says it takes one component.
        "pf_icc_components": near_pdfa(b"/Resources << /XObject << /I 7 0 R >> >>", [
            stream(b"/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/ICCBased 8 0 R]",
                   b"\x00\xff"), stream(b"/N 1", open(SRGB_PROFILE, "rb").read())], b"q 50 0 0 50 10 10 cm /I Do Q"),
        "pf_text_without_font": near_pdfa(b"/Resources << >>", [], b"BT 20 100 Td (abc) Tj ET"),
        "pf_operand_counts": near_pdfa(b"/Resources << >>", [], b"0 0 1 rg 10 10 50 re f"),
        "pf_form_draws_itself": near_pdfa(b"/Resources << /XObject << /F 7 0 R >> >>", [
            stream(b"/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /G 8 0 R >> >>",
                   b"/G Do"), self_drawing], b"/F Do"),
        # An embedded Type 1 program is not rewritten: widths it contradicts are an error.
        "pf_type1_widths_off": embedded_type1((500, 500, 500)),
        "pf_type1_glyph_missing": [o.replace(b"/Encoding /WinAnsiEncoding", b"/Encoding << /Differences [65 /nosuchglyph] >>")
                                   for o in embedded_type1((667, 667, 722))],
        "pf_devicen9": near_pdfa(b"/Resources << /ColorSpace << /N " + devicen + b" >> >>", [],
                                 b"/N cs 1 1 1 1 1 1 1 1 1 scn 0 0 10 10 re f"),
    }
    for name, (objects, options) in converted.items():
        source = os.path.join(tmp, name + ".pdf")
        out = os.path.join(tmp, name + "_1b.pdf")
        write_with_id(objects, source, options.get("header", b"%PDF-1.7"), options.get("info", False))
        result = run([ORVANE, "pdfa", source, out, "--level", "1b"])
        check(result.returncode == 0, "%s converts: %s" % (name, result.stdout.decode()[-300:]))
        if result.returncode != 0:
            continue
        valid, codes = preflight_report(out)
        check(valid, "%s: the preflight accepts the 1b output, not %s" % (name, codes))
        with open(out, "rb") as f:
            check(f.read(8) == b"%PDF-1.4", "%s: header 1.4" % name)
    for name, objects in refused.items():
        source = os.path.join(tmp, name + ".pdf")
        write_with_id(objects, source)
        result = run([ORVANE, "pdfa", source, os.path.join(tmp, name + "_1b.pdf"), "--level", "1b"])
        findings = [json.loads(line) for line in result.stdout.decode().splitlines() if line.startswith("{")]
        errors = [f for f in findings if f["severity"] == "error"]
        check(result.returncode == 1 and len(errors) == 1, "%s is refused with one error: %s" % (name, findings))
        if not errors:
            continue
        check(errors[0]["object"] > 0, "%s: the error names its object" % name)
        valid, codes = preflight_report(source)
        expected = PREFLIGHT_CODES.get(errors[0]["code"], ())
        check(not valid and any(code.startswith(prefix) for code in codes for prefix in expected),
              "%s: the preflight names %s in the source too, not only %s" % (name, errors[0]["code"], codes))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        convert_checks(tmp)
        visual_checks(tmp)
        optimize_checks(tmp)
        hostile_checks(tmp)
        preflight_checks(tmp)
    if FAILURES:
        print("%d failures" % len(FAILURES))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
