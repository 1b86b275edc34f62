#!/usr/bin/env python3
"""Reads every link annotation of a PDF file through qpdf and says where it leads.

  qpdf_links.py FILE

Prints one line per link, "PAGE CX CY local TARGETPAGE", "PAGE CX CY uri ADDRESS" or
"PAGE CX CY none": the 0-based page of the annotation, the centre of its /Rect in user space, and
the 0-based page of its destination (its /Dest, or the /D of a GoTo action, looked up in the name
tree or the /Dests dictionary when it is a name) or the address of its URI action.
"""
import json
import subprocess
import sys


def main(path):
    out = subprocess.run(["qpdf", "--json=2", path], check=True, capture_output=True, text=True).stdout
    doc = json.loads(out)
    objects = {key[4:]: value.get("value") for key, value in doc["qpdf"][1].items() if key.startswith("obj:")}

    def deref(v):
        return objects.get(v) if isinstance(v, str) and v.endswith(" R") else v

    def text(v):
        v = deref(v)
        if isinstance(v, str) and v[:2] in ("u:", "b:"):
            return v[2:]
        return v[1:] if isinstance(v, str) and v.startswith("/") else v

    pages = [p["object"] for p in doc["pages"]]
    catalog = deref(doc["qpdf"][1]["trailer"]["value"]["/Root"])
    named = {}

    def walk(node, depth=0):
        node = deref(node) or {}
        entries = node.get("/Names", [])
        for i in range(0, len(entries) - 1, 2):
            named[text(entries[i])] = deref(entries[i + 1])
        if depth < 32:
            for kid in node.get("/Kids", []):
                walk(kid, depth + 1)

    walk((deref(catalog.get("/Names")) or {}).get("/Dests"))
    for key, value in (deref(catalog.get("/Dests")) or {}).items():
        named.setdefault(key[1:], deref(value))

    def dest_page(dest):
        dest = deref(dest)
        if isinstance(dest, str):
            dest = named.get(text(dest))
        if isinstance(dest, dict):
            dest = deref(dest.get("/D"))
        if isinstance(dest, list) and dest and dest[0] in pages:
            return pages.index(dest[0])
        return None

    for index, page in enumerate(pages):
        for ref in deref(page).get("/Annots", []):
            annot = deref(ref)
            if annot.get("/Subtype") != "/Link":
                continue
            x0, y0, x1, y1 = (float(deref(v)) for v in annot["/Rect"])
            where = f"{index} {(x0 + x1) / 2:g} {(y0 + y1) / 2:g}"
            action = deref(annot.get("/A")) or {}
            target = None
            if "/Dest" in annot:
                target = dest_page(annot["/Dest"])
            elif action.get("/S") == "/GoTo":
                target = dest_page(action.get("/D"))
            elif action.get("/S") == "/URI":
                print(f"{where} uri {text(action.get('/URI'))}")
                continue
            print(f"{where} local {target}" if target is not None else f"{where} none")


if __name__ == "__main__":
    main(sys.argv[1])
