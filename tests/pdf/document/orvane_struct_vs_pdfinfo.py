#!/usr/bin/env python3
"""`orvane struct` against `pdfinfo -struct`, `pdfinfo -struct-text` and `qpdf --json=2`.

  orvane_struct_vs_pdfinfo.py ORVANE

Checks on the tagged files of tagged_fixture.py (and one whose kids nest deeper than a page):
- the element tree of `orvane struct` (depth and role-mapped type of every element, and the
  objects of its object references) equals the one `pdfinfo -struct` prints;
- after `orvane struct --remove-page-links 2` and a save: `pdfinfo -struct-text` gives the same
  elements and texts for pages 1 and 3 and nothing of page 2; no element, marked-content or object
  reference names page 2 in "Pg"; the parent tree has no entry for page 2 or its annotation, and
  every remaining page's array has one slot per MCID of the page, each naming the element that
  holds that MCID;
- hostile trees ("K" and "P" cycles, a parent tree whose Nums loop, MCIDs 2^31-1 and -1, role
  maps that loop) end within seconds with a listing or an engine error.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from bounded_run import run_bounded  # noqa: E402
from tagged_fixture import make_pdf, stream, tagged  # noqa: E402

PDFINFO_ELEMENT = re.compile(r'^( *)(\S+)(?: "[^"]*")?(?: \((?:block|inline)\))?$')
PDFINFO_OBJECT = re.compile(r'^( *)Object (\d+) (\d+)$')


def pdfinfo_tree(path):
    out = subprocess.run(["pdfinfo", "-struct", path], capture_output=True, text=True, check=True).stdout
    elements = []
    for line in out.splitlines():
        m = PDFINFO_OBJECT.match(line)
        if m:
            elements[-1][2].append(int(m.group(2)))
            continue
        m = PDFINFO_ELEMENT.match(line)
        if not m:
            raise RuntimeError("pdfinfo line not understood: " + line)
        elements.append((len(m.group(1)) // 2, m.group(2), []))
    return elements


def ours(orvane, path, *args):
    out = subprocess.run([orvane, "struct", path] + list(args), capture_output=True, text=True, check=True).stdout
    return [json.loads(line) for line in out.splitlines()]


def nested_file():
    # Document > Part > Div > Div > Table > TR > TD > P, one page, bare MCIDs only, role map
    # Chapter -> Part.
    page_content = b"".join(b"/P << /MCID %d >> BDC BT /F1 10 Tf 20 %d Td (cell %d) Tj ET EMC\n" % (i, 700 - 20 * i, i)
                            for i in range(4))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R /MarkInfo << /Marked true >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /StructParents 0"
        b" /Resources << /Font << /F1 14 0 R >> >> >>",
        stream(b"", page_content),
        b"<< /Type /StructTreeRoot /K [6 0 R] /RoleMap << /Chapter /Part >>"
        b" /ParentTree << /Nums [0 [12 0 R 12 0 R 13 0 R 13 0 R]] >> >>",
        b"<< /S /Document /P 5 0 R /K 7 0 R >>",
        b"<< /S /Chapter /P 6 0 R /K [8 0 R] >>",
        b"<< /S /Div /P 7 0 R /K [9 0 R] >>",
        b"<< /S /Table /P 8 0 R /K [10 0 R] >>",
        b"<< /S /TR /P 9 0 R /K [11 0 R] >>",
        b"<< /S /TD /P 10 0 R /K [12 0 R 13 0 R] >>",
        b"<< /S /P /P 11 0 R /Pg 3 0 R /K [0 1] >>",
        b"<< /S /P /P 11 0 R /Pg 3 0 R /K [2 3] >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    return make_pdf(objects)


def check_tree(orvane, path, failures):
    theirs = pdfinfo_tree(path)
    mine = [(e["depth"], e["role"], e["objects"]) for e in ours(orvane, path)]
    if mine != theirs:
        failures.append("%s: ours %r, pdfinfo %r" % (os.path.basename(path), mine[:12], theirs[:12]))


def struct_text_by_page(path):
    """`pdfinfo -struct-text` cut into the blocks of the document's sections, object lines left
    out (a save numbers objects anew)."""
    out = subprocess.run(["pdfinfo", "-struct-text", path], capture_output=True, text=True, check=True).stdout
    sections, current = [], None
    for line in out.splitlines():
        if PDFINFO_OBJECT.match(line):
            continue
        if line == "  Sect":
            current = []
            sections.append(current)
        elif current is not None:
            current.append(line)
    return sections


def qpdf_objects(path):
    out = subprocess.run(["qpdf", "--json=2", path], capture_output=True, text=True, check=True).stdout
    return json.loads(out)["qpdf"][1]


def check_unlink(orvane, folder, failures):
    original = os.path.join(folder, "tagged.pdf")
    unlinked = os.path.join(folder, "unlinked.pdf")
    ours(orvane, original, "--remove-page-links", "2", "-o", unlinked)
    check = subprocess.run(["qpdf", "--check", unlinked], capture_output=True, text=True)
    if check.returncode != 0:
        failures.append("qpdf --check after RemovePageLinks: " + check.stdout)
    before = struct_text_by_page(original)
    after = struct_text_by_page(unlinked)
    if after != [before[0], before[2]]:
        failures.append("struct text after RemovePageLinks: %r" % after)

    objects = qpdf_objects(unlinked)

    def get(ref):
        while isinstance(ref, str) and ref.endswith(" R"):
            ref = objects.get("obj:" + ref, {}).get("value")
        return ref

    catalog = get(objects["trailer"]["value"]["/Root"])
    pages = get(get(catalog["/Pages"])["/Kids"])
    page_refs = list(pages)
    second = page_refs[1]
    # No structure dictionary names page 2.
    for key, value in objects.items():
        entry = value.get("value") if isinstance(value, dict) else None
        stack = [entry]
        while stack:
            item = stack.pop()
            if isinstance(item, dict):
                if item.get("/Pg") == second and key != "obj:" + second:
                    failures.append("%s still names page 2 in Pg" % key)
                stack.extend(item.values())
            elif isinstance(item, list):
                stack.extend(item)
    root = get(catalog["/StructTreeRoot"])
    nums = get(get(root["/ParentTree"]).get("/Nums", []))
    tree = {nums[i]: get(nums[i + 1]) for i in range(0, len(nums), 2)}
    page_keys = {get(ref)["/StructParents"]: ref for ref in page_refs}
    for key, ref in page_keys.items():
        if ref == second:
            if key in tree:
                failures.append("the parent tree still holds page 2's key %d" % key)
            continue
        slots = tree.get(key)
        if not isinstance(slots, list) or len(slots) != 5:
            failures.append("page key %d: %r" % (key, slots))
            continue
        for mcid, slot in enumerate(slots):
            element = get(slot)
            kids = get(element.get("/K"))
            kids = kids if isinstance(kids, list) else [kids]
            held = any(get(k) == mcid or (isinstance(get(k), dict) and get(k).get("/MCID") == mcid) for k in kids)
            if not held:
                failures.append("page key %d slot %d names an element without that MCID" % (key, mcid))
    annots = get(get(second).get("/Annots", []))
    for annot in annots or []:
        if get(annot).get("/StructParent") in tree:
            failures.append("the parent tree still holds the key of page 2's annotation")


def hostile_files():
    page = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /StructParents 0 /Contents 4 0 R >>")
    head = [b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page,
            stream(b"", b"/P << /MCID 0 >> BDC EMC\n")]
    files = {}
    files["k_cycle"] = make_pdf(head + [
        b"<< /Type /StructTreeRoot /K [6 0 R] /ParentTree << /Nums [0 [6 0 R]] >> >>",
        b"<< /S /Div /P 7 0 R /K [7 0 R 0] /Pg 3 0 R >>", b"<< /S /P /P 6 0 R /K [6 0 R 7 0 R] >>"])
    files["p_cycle_and_mcids"] = make_pdf(head + [
        b"<< /Type /StructTreeRoot /K 6 0 R /ParentTree 8 0 R >>",
        b"<< /S /P /P 7 0 R /K [2147483647 -1 2147483648 1e300] /Pg 3 0 R >>", b"<< /S /Div /P 6 0 R /K 6 0 R >>",
        b"<< /Kids [8 0 R 9 0 R] >>", b"<< /Limits [0 9] /Nums [0 [6 0 R] 1 9 0 R] /Kids [8 0 R] >>"])
    files["role_loop"] = make_pdf(head + [
        b"<< /Type /StructTreeRoot /K [6 0 R] /RoleMap << /A /B /B /C /C /A /P /P >> >>",
        b"<< /S /A /P 5 0 R /K [7 0 R] >>", b"<< /S /P /P 6 0 R /K 0 /Pg 3 0 R >>"])
    deep = [b"<< /Type /StructTreeRoot /K 6 0 R >>"]
    for i in range(5000):
        deep.append(b"<< /S /Div /P %d 0 R /K %d 0 R >>" % (5 + i, 7 + i))
    deep.append(b"<< /S /P /K 0 /Pg 3 0 R >>")
    files["deep"] = make_pdf(head + deep)
    return files


def check_hostile(orvane, folder, failures):
    for name, data in hostile_files().items():
        path = os.path.join(folder, name + ".pdf")
        with open(path, "wb") as f:
            f.write(data)
        for args in ([], ["--remove-page-links", "1", "-o", path + ".out.pdf"]):
            result = run_bounded([orvane, "struct", path] + args, 10, text=True)
            if not result.ended:
                failures.append("%s did not end" % name)
                continue
            if result.returncode not in (0, 1) or "Sanitizer" in result.stderr or not result.within(10):
                failures.append("%s %r: status %d, %s: %s" % (name, args, result.returncode, result.describe(),
                                                             result.stderr[-400:]))


def main():
    orvane = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for name, data in (("tagged.pdf", tagged(3)), ("nested.pdf", nested_file())):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
            check_tree(orvane, os.path.join(folder, name), failures)
        check_unlink(orvane, folder, failures)
        check_hostile(orvane, folder, failures)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print("orvane struct agrees with pdfinfo")
    return 0


if __name__ == "__main__":
    sys.exit(main())
