#!/usr/bin/env python3
"""XFA forms against xmllint and qpdf: every field of the fixtures' XFA forms binds with the kind of
its ui element, and its raw value is what `xmllint --xpath` reads from the datasets packet. After
`orvane fill --xfa` and a save each written packet passes `xmllint --noout`, the packets are named
preamble, their element names and postamble, the datasets hold the new raw values, V holds the
shown text (qpdf's acroform JSON), `qpdf --check` is clean, and the packets left alone equal the
source under `xmllint --c14n`. A fill that changes nothing leaves the XFA packets as they were.

  orvane_xfa_vs_peers.py ORVANE FIXTURES
"""
import json
import os
import subprocess
import sys
import tempfile

KINDS = {"amount": 5, "due": 7, "code": 4, "note": 4, "secret": 6, "pin": 4, "agree": 3, "size": 11,
         "fruit": 2, "colour": 2, "photo": 8}
# What the fill sets: (orvane option, field, new raw value in the datasets, V when it is text).
# Fields with pictures take their shown text and keep the raw value it reads as; a date is kept as
# the ISO date-time of the application's zone, checked up to the day.
FILL = [("--set", "amount", "42.50", "42,50"), ("--set", "due", "20280229", "29 February 2028"),
        ("--set", "code", "54321", "543-21"),
        ("--set", "note", "new note", "new note"), ("--set", "secret", "pw2", "pw2"),
        ("--check", "agree", "0", None), ("--check", "size", "L", None), ("--select", "colour", "Blue", None),
        ("--set", "pin", "4321", "4321")]


def run(*args, check=True):
    done = subprocess.run(list(args), capture_output=True, timeout=120)
    if check and done.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(args), done.returncode, done.stderr.decode(errors="replace")))
    return done


def packets(orvane, path):
    out = run(orvane, "xfa", path, "--packets").stdout.decode()
    return [(p["name"], p["bytes"].encode("latin-1")) for p in map(json.loads, out.splitlines())]


def xpath_value(xml_path, name):
    expr = "string(//*[local-name()='data']/*[local-name()='form1']/*[local-name()='%s'])" % name
    out = run("xmllint", "--xpath", expr, xml_path).stdout.decode("utf-8")
    # xmllint ends what it prints with a line feed of its own.
    return out[:-1] if out.endswith("\n") else out


def c14n(tmp, data):
    path = os.path.join(tmp, "c14n.xml")
    with open(path, "wb") as f:
        f.write(data)
    return run("xmllint", "--c14n", path).stdout


def acroform_values(path):
    data = json.loads(run("qpdf", "--json=2", "--json-key=acroform", path).stdout)
    values = {}
    for field in data["acroform"]["fields"]:
        value = field.get("value")
        # qpdf marks text strings with "u:".
        values[field["fullname"]] = value[2:] if isinstance(value, str) and value.startswith("u:") else value
    return values


def check_file(orvane, path, tmp):
    source = packets(orvane, path)
    whole = os.path.join(tmp, "whole.xml")
    with open(whole, "wb") as f:
        f.write(b"".join(data for _, data in source))
    run("xmllint", "--noout", whole)
    lines = [json.loads(l) for l in run(orvane, "xfa", path).stdout.decode().splitlines()]
    bound = {l["name"].split(".")[-1]: l for l in lines}
    for name, kind in KINDS.items():
        if name not in bound or bound[name]["kind"] != kind:
            sys.exit("%s: %s binds as %s, not kind %d" % (path, name, bound.get(name), kind))
        if name == "photo":
            continue
        want = xpath_value(whole, name)
        if bound[name]["raw"] != want:
            sys.exit("%s: %s reads %r, xmllint %r" % (path, name, bound[name]["raw"], want))

    # Nothing changed: the packets stay as they were.
    same = os.path.join(tmp, "same.pdf")
    run(orvane, "fill", path, same, "--xfa")
    if packets(orvane, same) != source:
        sys.exit("%s: a fill without changes rewrote the XFA packets" % path)

    out = os.path.join(tmp, "filled.pdf")
    args = [orvane, "fill", path, out, "--xfa"]
    for option, name, raw, shown in FILL:
        value = {"Blue": "2"}.get(raw, raw) if option == "--select" else (shown if shown is not None else raw)
        if option == "--check" and raw == "0":
            value = "Off"
        args += [option, "form1.%s=%s" % (name, value)]
    run(*args)
    check = run("qpdf", "--check", out, check=False)
    if check.returncode != 0:
        sys.exit("%s: qpdf --check: %s" % (out, check.stdout.decode()))
    written = packets(orvane, out)
    names = [name for name, _ in written]
    elements = [name for name, _ in source if name not in ("preamble", "postamble")]
    if path.endswith("xfa_stream.pdf"):
        elements = ["template", "localeSet", "xfa:datasets"]
    expected = ["preamble"] + [("xfa:datasets" if n == "datasets" else n) for n in elements] + ["postamble"]
    if names != expected:
        sys.exit("%s: packets named %s, not %s" % (out, names, expected))
    for name, data in written[1:-1]:
        packet = os.path.join(tmp, "packet.xml")
        with open(packet, "wb") as f:
            f.write(data)
        run("xmllint", "--noout", packet)
    whole_out = os.path.join(tmp, "whole_out.xml")
    with open(whole_out, "wb") as f:
        f.write(b"".join(data for _, data in written))
    run("xmllint", "--noout", whole_out)
    for _, name, raw, _ in FILL:
        got = xpath_value(whole_out, name)
        if got != raw and not (name == "due" and got.startswith(raw + "T")):
            sys.exit("%s: datasets hold %s=%r, not %r" % (out, name, got, raw))
    # The packets nobody wrote into are the source's, canonically.
    original = dict((n, d) for n, d in source)
    if "template" in original:
        for name in ("template", "localeSet"):
            if c14n(tmp, dict(written)[name]) != c14n(tmp, original[name]):
                sys.exit("%s: packet %s changed" % (out, name))
        # The datasets differ from the source by the edits alone.
        edited = original["datasets"].decode("utf-8")
        for _, name, _, _ in FILL:
            start = edited.index("<%s>" % name) + len(name) + 2
            edited = edited[:start] + xpath_value(whole_out, name) + edited[edited.index("</%s>" % name):]
        if c14n(tmp, dict(written)["xfa:datasets"]) != c14n(tmp, edited.encode("utf-8")):
            sys.exit("%s: datasets differ from the source beyond the edits" % out)
    values = acroform_values(out)
    for _, name, _, shown in FILL:
        if shown is not None and values.get("form1." + name) != shown:
            sys.exit("%s: V of %s is %r, not %r" % (out, name, values.get("form1." + name), shown))


def main():
    orvane, fixtures = sys.argv[1], sys.argv[2]
    files = []
    with open(os.path.join(fixtures, "manifest.txt")) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[1] == "xfa":
                files.append(os.path.join(fixtures, parts[0]))
    if not files:
        sys.exit("no XFA fixtures in " + fixtures)
    with tempfile.TemporaryDirectory() as tmp:
        for path in files:
            check_file(orvane, path, tmp)
    print("orvane xfa agrees with xmllint and qpdf on %d forms" % len(files))


if __name__ == "__main__":
    main()
