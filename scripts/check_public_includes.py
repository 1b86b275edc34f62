#!/usr/bin/env python3
"""Fails when a source of an application program reaches a header of the engine.

usage: check_public_includes.py CXX SOURCE_ROOT PUBLIC_INCLUDE STAMP [--allow HEADER]... SOURCE...

Each source is preprocessed for its dependencies with the source root and the public include
folder on the include path; a dependency under SOURCE_ROOT/engine/ fails the check, naming the
source and the header, unless it is one of the allowed headers (hand-written public classes,
given relative to SOURCE_ROOT). On success STAMP is written.
"""

import os
import subprocess
import sys


def main():
    if len(sys.argv) < 6:
        sys.stderr.write(__doc__)
        return 2
    cxx, root, public, stamp = sys.argv[1:5]
    engine = os.path.join(os.path.realpath(root), "engine") + os.sep
    rest = sys.argv[5:]
    allowed = set()
    while len(rest) >= 2 and rest[0] == "--allow":
        allowed.add(os.path.realpath(os.path.join(root, rest[1])))
        rest = rest[2:]
    bad = []
    for source in rest:
        done = subprocess.run([cxx, "-std=c++20", "-MM", "-I", root, "-I", public, "-x", "c++", source],
                              capture_output=True, text=True)
        if done.returncode != 0:
            sys.stderr.write(done.stderr)
            return 1
        deps = done.stdout.replace("\\\n", " ").split()[1:]
        for dep in deps:
            if os.path.realpath(dep).startswith(engine) and os.path.realpath(dep) not in allowed:
                bad.append("%s includes %s" % (os.path.relpath(source, root), os.path.relpath(dep, root)))
    if bad:
        sys.stderr.write("an application program reached engine headers:\n  " + "\n  ".join(bad) + "\n")
        return 1
    with open(stamp, "w") as f:
        f.write("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
