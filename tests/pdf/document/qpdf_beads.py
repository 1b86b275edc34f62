#!/usr/bin/env python3
"""Checks, through qpdf, that every page's "B" lists exactly the beads of the article rings that
lie on that page, and that every ring is closed through "N" and "V".

  qpdf_beads.py FILE

Prints one line per page, "page N: bead objects", and exits 1 on a mismatch (with the reason).
"""
import json
import subprocess
import sys


def main(path):
    out = subprocess.run(["qpdf", "--json=2", path], check=True, capture_output=True, text=True).stdout
    doc = json.loads(out)
    objects = {}
    for key, value in doc["qpdf"][1].items():
        if key.startswith("obj:"):
            objects[key[4:]] = value.get("value")

    def deref(v):
        return objects.get(v) if isinstance(v, str) and v.endswith(" R") else v

    pages = [p["object"] for p in doc["pages"]]
    on_pages = {p: sorted(deref(p).get("/B", [])) for p in pages}

    trailer = doc["qpdf"][1]["trailer"]["value"]
    catalog = deref(trailer["/Root"])
    rings = {p: [] for p in pages}
    failed = False
    for thread in catalog.get("/Threads", []):
        first = deref(thread).get("/F")
        bead, seen = first, set()
        while bead and bead not in seen:
            seen.add(bead)
            entry = deref(bead)
            rings.setdefault(entry.get("/P"), []).append(bead)
            following = entry.get("/N")
            if deref(following).get("/V") != bead:
                print("bead", bead, "is not the V of its N")
                failed = True
            bead = following
        if bead != first:
            print("ring of", thread, "does not come back to F")
            failed = True
    for index, page in enumerate(pages):
        print("page %d: %s" % (index, " ".join(on_pages[page])))
        if sorted(rings.get(page, [])) != on_pages[page]:
            print("page %d B %s, rings %s" % (index, on_pages[page], sorted(rings.get(page, []))))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
