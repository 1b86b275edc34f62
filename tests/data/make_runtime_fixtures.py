#!/usr/bin/env python3
"""Builds the PDF files of the runtime-class tests (tests/winrt/pdf) from Debian tools and the raw
writer of pdf_fixtures.py. Peer output is never stored: the tests ask the peers themselves.

  make_runtime_fixtures.py OUTDIR

Each maker below registers with @fixture(name) and writes OUTDIR/<name>; OUTDIR/manifest.txt
lists one "NAME TRAITS" line per file (key=value traits the tests read). The makers are grouped
by the family of classes whose tests use them.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdf_fixtures  # noqa: E402  (the raw writer: pdf_fixtures.Pdf)

MAKERS = []


def fixture(name):
    """Registers a maker: fn(path) writes the file and returns a dict of traits (or None)."""
    def register(fn):
        MAKERS.append((name, fn))
        return fn
    return register


def run(*args, **kwargs):
    subprocess.run(list(args), check=True, stdout=subprocess.DEVNULL, **kwargs)


def have(tool):
    return shutil.which(tool) is not None


# ---------------------------------------------------------------------------------------------
# Documents: loading, saving, revisions, linearized files, combining, PDF/A

# ---------------------------------------------------------------------------------------------
# Properties, resources, raw properties and optimisers

# ---------------------------------------------------------------------------------------------
# Security: password and certificate encryption

# ---------------------------------------------------------------------------------------------
# Pages, labels and transitions

# ---------------------------------------------------------------------------------------------
# Annotations

# ---------------------------------------------------------------------------------------------
# Files, fonts and images


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = []
    for name, fn in MAKERS:
        traits = fn(os.path.join(out, name)) or {}
        lines.append(" ".join([name] + [f"{k}={v}" for k, v in sorted(traits.items())]))
    with open(os.path.join(out, "manifest.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
