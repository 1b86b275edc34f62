#!/usr/bin/env python3
"""`orvane zip` against unzip and Python's zipfile on the archives of make_public_zip_fixtures.py:
the entries listed with their recorded and compressed sizes, entries extracted byte for byte, and
the exit codes of usage errors, missing entries, files that are no archive and hostile archives.

usage: orvane_zip_vs_unzip.py ORVANE
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import zipfile

orvane = os.path.abspath(sys.argv[1])
here = os.path.dirname(os.path.abspath(__file__))
work = tempfile.mkdtemp(prefix="orvane-zip-")
fixtures = os.path.join(work, "fx")
subprocess.run(["/usr/bin/python3", os.path.join(here, "make_public_zip_fixtures.py"), fixtures],
               check=True, stdout=subprocess.DEVNULL)
failures = []


def run(*args, timeout=60):
    return subprocess.run([orvane, "zip"] + list(args), capture_output=True, timeout=timeout)


def check(ok, what):
    if not ok:
        failures.append(what)


for name in ("stored.zip", "deflated.zip", "zip64.zip"):
    path = os.path.join(fixtures, name)
    result = run(path)
    check(result.returncode == 0, "%s: exit %d %s" % (name, result.returncode, result.stderr))
    listed = {}
    for line in result.stdout.decode().splitlines():
        entry = json.loads(line)
        check(list(entry) == ["name", "size", "compressed"], "%s: keys %s" % (name, list(entry)))
        listed[entry["name"]] = (entry["size"], entry["compressed"])
    with zipfile.ZipFile(path) as z:
        # zip writes the UTF-8 names of a UTF-8 locale without the flag that says so, which
        # zipfile then reads as code page 437.
        peer = {(i.filename if i.flag_bits & 0x800 else i.filename.encode("cp437").decode("utf-8")):
                (i.file_size, i.compress_size) for i in z.infolist() if not i.is_dir()}
    check(listed == peer, "%s: listed %s, zipfile %s" % (name, listed, peer))
    unzip_names = [n for n in subprocess.run(["unzip", "-Z1", path], capture_output=True, text=True)
                   .stdout.splitlines() if not n.endswith("/")]
    check(sorted(listed) == sorted(unzip_names), "%s: names differ from unzip -Z1" % name)
    for entry in listed:
        out = os.path.join(work, "out.bin")
        result = run(path, "--extract", entry, "-o", out)
        check(result.returncode == 0, "%s %s: exit %d" % (name, entry, result.returncode))
        expected = subprocess.run(["unzip", "-p", path, entry], capture_output=True).stdout
        with open(out, "rb") as f:
            check(f.read() == expected, "%s %s: extracted bytes differ from unzip -p" % (name, entry))

deflated = os.path.join(fixtures, "deflated.zip")
noarchive = os.path.join(work, "no.zip")
with open(noarchive, "wb") as f:
    f.write(b"x" * 100)
cases = [
    ("no such entry", [deflated, "--extract", "nothing.txt", "-o", os.path.join(work, "n")], 1),
    ("missing file", [os.path.join(work, "missing.zip")], 1),
    ("no archive", [noarchive], 1),
    ("extract without output", [deflated, "--extract", "top.txt"], 2),
    ("output without extract", [deflated, "-o", os.path.join(work, "o")], 2),
    ("unknown option", [deflated, "--frobnicate"], 2),
    ("10 GB declared", [os.path.join(fixtures, "bomb_10gb.zip"), "--extract", "zeros", "-o", os.path.join(work, "b")], 1),
    ("size that lies", [os.path.join(fixtures, "bomb_lying.zip"), "--extract", "zeros", "-o", os.path.join(work, "l")], 1),
]
for what, args, code in cases:
    start = time.monotonic()
    result = run(*args)
    check(result.returncode == code, "%s: exit %d, not %d" % (what, result.returncode, code))
    check(time.monotonic() - start < 5, "%s: took %.1f s" % (what, time.monotonic() - start))

# "../../x" is listed by its name and extracted only where -o says.
dotdot = os.path.join(fixtures, "dotdot.zip")
result = run(dotdot)
check([json.loads(l)["name"] for l in result.stdout.decode().splitlines()] == ["../../x"], "dotdot listing")
inner = os.path.join(work, "deep", "er")
os.makedirs(inner)
result = subprocess.run([orvane, "zip", dotdot, "--extract", "../../x", "-o", "here.bin"], cwd=inner,
                        capture_output=True)
check(result.returncode == 0 and os.listdir(inner) == ["here.bin"], "dotdot extract")
check(not os.path.exists(os.path.join(work, "x")), "dotdot wrote outside")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("orvane zip agrees with unzip and zipfile")
