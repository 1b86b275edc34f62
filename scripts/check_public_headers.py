#!/usr/bin/env python3
"""Fails when a generated public header does not compile on its own.

usage: check_public_headers.py CXX SOURCE_ROOT PUBLIC_INCLUDE CLASSES.yaml [PREFIX]...

Applications include the public headers one by one, in any order, so each header must bring
everything it uses. Every header the class list gives (scripts/gen_activation_table.py
--list-public) is compiled alone, with only the source root and the public folder on the include
path; each header that fails is named with the compiler's first lines. With prefixes, only the
headers whose paths begin with one of them (tq/uwp/pdf/ ...).
"""

import concurrent.futures
import os
import subprocess
import sys


def main():
    if len(sys.argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    cxx, root, public, classes = sys.argv[1:5]
    prefixes = tuple(sys.argv[5:])
    generator = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gen_activation_table.py")
    listed = subprocess.run([sys.executable, generator, classes, "--list-public"], capture_output=True,
                            text=True, check=True).stdout.split()
    if prefixes:
        listed = [h for h in listed if h.startswith(prefixes)]

    def compile_alone(header):
        done = subprocess.run([cxx, "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Werror", "-I", root,
                               "-I", public, "-x", "c++", "-"], input='#include "%s"\n' % header,
                              capture_output=True, text=True)
        return header, done.returncode, done.stderr

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for header, rc, err in pool.map(compile_alone, listed):
            if rc != 0:
                failed.append("%s:\n    %s" % (header, "\n    ".join(err.splitlines()[:4])))
    if failed:
        sys.stderr.write("%d of %d public headers do not compile alone:\n  %s\n"
                         % (len(failed), len(listed), "\n  ".join(failed)))
        return 1
    print("public headers: all %d compile alone" % len(listed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
