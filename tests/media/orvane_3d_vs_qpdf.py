#!/usr/bin/env python3
"""`orvane multimedia` on the files of make_media9_fixture.py (LaTeX's media9) and
make_rich_media_3d.py: its lines for 3D streams, 3D views and rich-media contents are compared
with what qpdf's JSON of the same file holds.

Usage: orvane_3d_vs_qpdf.py ORVANE"""

import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def qpdf_objects(path):
    run = subprocess.run(["qpdf", "--json", "--json-key=qpdf", path], capture_output=True, check=True)
    return json.loads(run.stdout)["qpdf"][1]


def resolve(objects, value):
    while isinstance(value, str) and re.fullmatch(r"\d+ \d+ R", value):
        entry = objects["obj:" + value]
        value = entry.get("value", entry.get("stream", {}).get("dict"))
    return value


def text(value):
    return value[2:] if isinstance(value, str) and value.startswith("u:") else value


def compare_view(objects, line, view, where):
    check(line["internal_name"] == text(view.get("/IN")), f"{where}: IN {line} {view.get('/IN')}")
    check(line["external_name"] == text(view.get("/XN")), f"{where}: XN")
    if view.get("/MS") == "/M" and "/C2W" in view:
        check(line["camera"] == [float(v) for v in view["/C2W"]], f"{where}: C2W {line['camera']}")
    else:
        check(line["camera"] is None, f"{where}: camera")
    check(line["center_of_orbit"] == view.get("/CO"), f"{where}: CO")
    bg = resolve(objects, view.get("/BG", {}))
    if bg.get("/CS", "/DeviceRGB") == "/DeviceRGB" and "/C" in bg:
        check([round(v, 4) for v in line["background"]] == [round(float(v), 4) for v in bg["/C"]],
              f"{where}: BG {line['background']}")
    check(line["nodes"] == len(resolve(objects, view.get("/NA", []))), f"{where}: NA")


def run_on(orvane, path):
    listed = subprocess.run([orvane, "multimedia", path], capture_output=True, text=True, timeout=120)
    check(listed.returncode == 0, f"{path}: {listed.stderr}")
    lines = [json.loads(l) for l in listed.stdout.splitlines() if l.strip()]
    objects = qpdf_objects(path)
    rich = [l for l in lines if l["kind"] == "rich_media"]
    check(len(rich) == 1, f"{path}: rich media lines {rich}")
    for r in rich:
        annot = resolve(objects, f"{r['annotation']} 0 R")
        content = resolve(objects, annot["/RichMediaContent"])
        names = resolve(objects, content["/Assets"])["/Names"]
        check(r["assets"] == [text(n) for n in names[0::2]], f"{path}: assets {r['assets']}")
        configurations = resolve(objects, content["/Configurations"])
        check(len(r["configurations"]) == len(configurations), f"{path}: configurations")
        for line, c in zip(r["configurations"], configurations):
            c = resolve(objects, c)
            check(line["kind"] == {"/3D": 1, "/Sound": 2, "/Video": 3, "/Flash": 4}[c["/Subtype"]],
                  f"{path}: configuration kind")
            instances = resolve(objects, c["/Instances"])
            check(len(line["instances"]) == len(instances), f"{path}: instances")
            for li, i in zip(line["instances"], instances):
                asset = resolve(objects, resolve(objects, i)["/Asset"])
                check(li["asset"] == text(asset.get("/UF", asset.get("/F"))), f"{path}: asset {li}")
        views = resolve(objects, content["/Views"])
        check(r["views"] == len(views), f"{path}: views")
        shown = [l for l in lines if l["kind"] == "3d_view" and l.get("rich_media") == r["annotation"]]
        check(len(shown) == len(views), f"{path}: view lines")
        for line, v in zip(shown, views):
            compare_view(objects, line, resolve(objects, v), f"{path} view {line['index']}")
    for scene in (l for l in lines if l["kind"] == "3d"):
        stream = resolve(objects, f"{scene['object']} 0 R")
        views = resolve(objects, stream.get("/VA", []))
        check(scene["views"] == len(views), f"{path}: scene views")
        check(scene["type"] == {"/U3D": 1, "/PRC": 2}.get(stream.get("/Subtype"), 0), f"{path}: scene type")
        shown = [l for l in lines if l["kind"] == "3d_view" and l.get("scene") == scene["object"]]
        for line, v in zip(shown, views):
            compare_view(objects, line, resolve(objects, v), f"{path} scene view {line['index']}")
    return lines


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix=f"orvane3d_{os.getpid()}_") as work:
        media9 = os.path.join(work, "media9.pdf")
        subprocess.run([sys.executable, os.path.join(HERE, "make_media9_fixture.py"), media9], check=True)
        run_on(orvane, media9)
        ours = os.path.join(work, "rich_media_3d.pdf")
        subprocess.run([sys.executable, os.path.join(HERE, "make_rich_media_3d.py"), ours], check=True)
        lines = run_on(orvane, ours)
        scenes = [l for l in lines if l["kind"] == "3d"]
        check(len(scenes) == 1 and scenes[0]["default_view"] == "Beta" and scenes[0]["bytes"] == 1028,
              f"scene line {scenes}")
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("orvane multimedia agrees with qpdf on 3D and rich media")


if __name__ == "__main__":
    main()
