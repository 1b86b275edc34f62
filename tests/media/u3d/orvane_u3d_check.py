#!/usr/bin/env python3
"""orvane u3d against what tests/data/make_u3d_fixtures.py wrote: one JSON line per palette
entry with the names, node links and resources of the scene file, the line set of both codings
among the model resources, and exit status 1 for hostile files, 2 for wrong usage."""

import json
import subprocess
import sys


def run(orvane, *args):
    return subprocess.run([orvane, "u3d", *args], capture_output=True, text=True, timeout=60)


def check(condition, what):
    if not condition:
        print("FAILED:", what)
        sys.exit(1)


def main():
    orvane, fixtures = sys.argv[1], sys.argv[2]
    result = run(orvane, f"{fixtures}/scene.u3d")
    check(result.returncode == 0, f"scene: exit {result.returncode} {result.stderr}")
    entries = [json.loads(line) for line in result.stdout.splitlines()]
    by = {(e["palette"], e["name"]): e for e in entries}
    for palette in {e["palette"] for e in entries}:
        indices = [e["index"] for e in entries if e["palette"] == palette]
        check(indices == list(range(len(indices))), f"{palette}: indices {indices}")
    box = by[("nodes", "Box")]
    check(box["node"] == "model" and box["parents"] == ["Root", "Late"], f"Box: {box}")
    check(box["resource"] == "BoxMesh" and box["visibility"] == 3, f"Box: {box}")
    check(by[("nodes", "Ghost")]["parents"] == [] and by[("nodes", "Ghost")]["children"] == 1, "Ghost")
    check(by[("nodes", "Root")]["children"] == 3, "Root children")
    camera = by[("nodes", "Camera")]
    check(camera["node"] == "view" and camera["viewport"] == [10, 20, 640, 480], f"Camera: {camera}")
    check(by[("lights", "Bulb")]["light_type"] == 2 and by[("lights", "Bulb")]["intensity"] == 2.5, "Bulb")
    check(by[("lights", "Sun")]["intensity"] == 1, "Sun placeholder")
    check(by[("views", "CamView")]["passes"] == 2, "CamView passes")
    check(by[("shaders", "Shiny")]["material"] == "Chrome" and by[("shaders", "Shiny")]["channels"] == 5, "Shiny")
    check(by[("materials", "Chrome")]["type"] is None, "Chrome is only named")
    check(by[("models", "BoxMesh")]["type"] is None, "BoxMesh is only named")
    check(by[("textures", "Wood")]["type"] == 4, "Wood")
    check(("nodes", "Meta") in by, "the block with metadata")

    for name in ("lines_plain", "lines_coded"):
        result = run(orvane, f"{fixtures}/{name}.u3d")
        check(result.returncode == 0, f"{name}: exit {result.returncode}")
        entries = [json.loads(line) for line in result.stdout.splitlines()]
        check(entries == [{"palette": "models", "index": 0, "name": "Lines", "type": 1}], f"{name}: {entries}")
    result = run(orvane, f"{fixtures}/units.u3d")
    check("Grüße" in result.stdout, "units: a name outside ASCII")

    for name in ("hostile_cycle", "hostile_nested_chains", "hostile_counts", "hostile_sizes", "hostile_coded_lines"):
        result = run(orvane, f"{fixtures}/{name}.u3d")
        check(result.returncode == 1 and result.stdout == "", f"{name}: exit {result.returncode}")
    check(run(orvane, f"{fixtures}/missing.u3d").returncode == 1, "a missing file")
    check(run(orvane).returncode == 2, "no file")
    print("orvane u3d lists what our writer wrote")


if __name__ == "__main__":
    main()
