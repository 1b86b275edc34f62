#!/usr/bin/env python3
"""Prints, as JSON, the value that qpdf's JSON of a file holds at a path of keys and array
indexes from an object, following references on the way: the test's independent reading of
what the engine saved.

Usage: qpdf_json_path.py FILE.pdf OBJ KEY-OR-INDEX..."""

import json
import re
import subprocess
import sys


def main():
    path, number, steps = sys.argv[1], sys.argv[2], sys.argv[3:]
    run = subprocess.run(["qpdf", "--json", "--json-key=qpdf", path], capture_output=True, check=True)
    objects = json.loads(run.stdout)["qpdf"][1]

    def resolve(value):
        while isinstance(value, str) and re.fullmatch(r"\d+ \d+ R", value):
            entry = objects["obj:" + value]
            value = entry.get("value", entry.get("stream", {}).get("dict"))
        if isinstance(value, dict) and "stream" in value and "dict" in value["stream"]:
            value = value["stream"]["dict"]
        return value

    value = resolve(number + " 0 R")
    for step in steps:
        value = resolve(value[int(step)] if isinstance(value, list) else value[step])
    print(json.dumps(value, sort_keys=True))


if __name__ == "__main__":
    main()
