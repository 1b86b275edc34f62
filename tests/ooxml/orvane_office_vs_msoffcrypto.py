#!/usr/bin/python3
"""orvane office info and decrypt against msoffcrypto-tool on the fixture script's files.

Usage: orvane_office_vs_msoffcrypto.py ORVANE
"""
import json
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
orvane = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


with tempfile.TemporaryDirectory(prefix="office-peers-%d-" % os.getpid()) as work:
    canary = os.path.join(work, "canary.txt")
    with open(canary, "w") as f:
        f.write("CANARY-0b5e-private-bytes")
    fixtures = os.path.join(work, "fixtures")
    subprocess.run(["/usr/bin/python3", os.path.join(here, "make_office_fixtures.py"), fixtures, "--canary", canary],
                   check=True)
    manifest = json.load(open(os.path.join(fixtures, "manifest.json")))
    for name, entry in manifest["protected"].items():
        path = os.path.join(fixtures, name)
        password = entry["password"]
        if not password:
            continue  # msoffcrypto-tool takes no empty password
        ours = os.path.join(work, "ours.zip")
        peer = os.path.join(work, "peer.zip")
        r = subprocess.run([orvane, "office", "decrypt", path, "--password", password, "-o", ours],
                           capture_output=True)
        check(r.returncode == 0, "%s: decrypt exit %d %s" % (name, r.returncode, r.stderr))
        p = subprocess.run(["/usr/bin/python3", "-m", "msoffcrypto", "-p", password, path, peer], capture_output=True)
        if p.returncode != 0:
            # msoffcrypto-tool reads only the first password encryptor.
            check(name == "agile-second-encryptor.docx", "%s: msoffcrypto-tool refuses it" % name)
            peer = os.path.join(fixtures, entry["package"])
        if r.returncode == 0:
            check(open(ours, "rb").read() == open(peer, "rb").read(), "%s: bytes differ from msoffcrypto-tool's" % name)
        t = subprocess.run(["/usr/bin/python3", "-m", "msoffcrypto", "-t", path], capture_output=True)
        info = subprocess.run([orvane, "office", "info", path, "--password", password], capture_output=True, text=True)
        line = json.loads(info.stdout.splitlines()[0])
        check(t.returncode == 0 and line["kind"].startswith("protected-") and line["password"] == "ok",
              "%s: info %s" % (name, info.stdout))
        wrong = subprocess.run([orvane, "office", "decrypt", path, "--password", password + "x", "-o",
                                os.path.join(work, "wrong.zip")], capture_output=True)
        check(wrong.returncode == 1 and not os.path.exists(os.path.join(work, "wrong.zip")),
              "%s: wrong password exit %d" % (name, wrong.returncode))
        info = subprocess.run([orvane, "office", "info", path, "--password", password + "x"], capture_output=True,
                              text=True)
        check(json.loads(info.stdout.splitlines()[0])["password"] == "wrong", "%s: wrong password info" % name)
    # Plain packages and other files.
    for name, kind in (("package-agile-cfb4.docx.zip", "zip"), ("plain-v3.cfb", "other")):
        info = subprocess.run([orvane, "office", "info", os.path.join(fixtures, name)], capture_output=True, text=True)
        check(info.returncode == 0 and json.loads(info.stdout.splitlines()[0])["kind"] == kind, "%s: %s" % (name, info.stdout))
    # Hostile files: refused cleanly, the canary's bytes in no output.
    for name, entry in manifest["hostile"].items():
        path = os.path.join(fixtures, name)
        out = os.path.join(work, "hostile.zip")
        r = subprocess.run([orvane, "office", "decrypt", path, "--password", entry["password"], "-o", out],
                           capture_output=True)
        i = subprocess.run([orvane, "office", "info", path, "--password", entry["password"]], capture_output=True)
        if name != "fat-chain-loop.cfb":
            check(r.returncode == 1, "%s: decrypt exit %d %s" % (name, r.returncode, r.stderr))
        check(i.returncode in (0, 1), "%s: info exit %d %s" % (name, i.returncode, i.stderr))
        everything = r.stdout + r.stderr + i.stdout + i.stderr
        if os.path.exists(out):
            everything += open(out, "rb").read()
            os.remove(out)
        check(b"CANARY-0b5e" not in everything, "%s: the canary's bytes came out" % name)

if failures:
    sys.exit("%d checks failed" % len(failures))
print("orvane office agrees with msoffcrypto-tool")
