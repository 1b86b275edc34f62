#!/usr/bin/env python3
"""Seeds of the structure fuzzer: the layer and tagged files of the host tests, with their
hostile variants.

  structure_seeds.py OUTDIR
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "pdf", "document"))
import orvane_layers_vs_peers as layers  # noqa: E402
import orvane_struct_vs_pdfinfo as structure  # noqa: E402
import tagged_fixture  # noqa: E402


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {"layers": layers.layer_file(), "tagged": tagged_fixture.tagged(2), "nested": structure.nested_file()}
    for name, data in layers.hostile_files().items():
        if len(data) < 64 * 1024:
            files["layers_" + name] = data
    for name, data in structure.hostile_files().items():
        if len(data) < 64 * 1024:
            files["struct_" + name] = data
    for name, data in files.items():
        with open(os.path.join(out, name + ".pdf"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
