#!/usr/bin/env python3
"""Runs `orvane text` and checks its exit status and output.

usage: orvane_text_expect.py ORVANE STATUS MUST MUST_NOT STDERR_LINES -- ARGS...

STATUS is the exit status wanted; MUST is a regular expression the standard output must match
from its start, MUST_NOT one it must not contain anywhere ("" for none); STDERR_LINES the number
of lines wanted on standard error ("-" for any).
"""

import re
import subprocess
import sys


def main():
    orvane, status, must, must_not, stderr_lines = sys.argv[1:6]
    if sys.argv[6] != "--":
        sys.exit("usage: see the file's docstring")
    run = subprocess.run([orvane, "text"] + sys.argv[7:], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = run.stdout.decode("utf-8", "replace")
    err = run.stderr.decode("utf-8", "replace")
    problems = []
    if run.returncode != int(status):
        problems.append("exit status %d, wanted %s" % (run.returncode, status))
    if not re.match(must, out, re.S):
        problems.append("output does not start with %r" % must)
    if must_not and re.search(must_not, out):
        problems.append("output holds %r" % must_not)
    lines = [line for line in err.splitlines() if line.strip()]
    if stderr_lines != "-" and len(lines) != int(stderr_lines):
        problems.append("%d lines on standard error, wanted %s" % (len(lines), stderr_lines))
    if problems:
        print("output: %r\nerrors: %r" % (out[:2000], err[:2000]))
        for problem in problems:
            print("FAILED: " + problem)
        sys.exit(1)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
