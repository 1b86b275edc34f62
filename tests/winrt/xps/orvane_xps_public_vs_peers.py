#!/usr/bin/env python3
"""XPS packages through the public classes held against the package's own XML and the peers:

- render: `orvane render --public` draws the XPS fixtures' pages within the same PSNR and AE
  bounds against `mutool draw` and `xpstopng` as the engine route does (and the hostile pages
  are refused or drawn, never crash);
- links, link targets and outline of links.xps, and the core properties of letter_xps.xps, as
  `orvane xps public` reads them, equal what `unzip -p` and `xmllint --xpath` read from the parts;
- a signature made by `orvane xps public-sign` with a PKCS#12 identity verifies with openssl over
  the signed parts' digests, and the engine route reads it back as valid.

orvane_xps_public_vs_peers.py ORVANE
"""
import datetime
import html
import importlib.util
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
XPS_TESTS = os.path.join(HERE, "..", "..", "xps")


def load(name):
    spec = importlib.util.spec_from_file_location(name, os.path.join(XPS_TESTS, name + ".py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw)


def xpath(package, part, expression):
    xml = subprocess.run(["unzip", "-p", package, part], check=True, capture_output=True).stdout
    done = subprocess.run(["xmllint", "--xpath", expression, "-"], input=xml, capture_output=True)
    return done.stdout.decode("utf-8") if done.returncode == 0 else ""


def attributes(package, part, expression):
    """Values of an attribute xpath, in document order (xmllint prints name="value" lines)."""
    out = []
    for line in xpath(package, part, expression).splitlines():
        line = line.strip()
        if "=" in line:
            value = line.split("=", 1)[1].strip().strip('"')
            out.append(html.unescape(value))
    return out


def public_lines(orvane, path):
    return [json.loads(l) for l in run([orvane, "xps", "public", path]).stdout.splitlines()]


def check_render(orvane, failures):
    """The render check of the XPS issue, with every orvane render going through --public."""
    module = load("orvane_xps_render_vs_peers")
    plain = module.harness.run

    def public_run(args, check=True):
        if len(args) > 1 and args[0] == orvane and args[1] == "render":
            args = args[:3] + ["--public"] + args[3:]
        return plain(args, check=check)

    module.harness.run = public_run
    saved = sys.argv
    sys.argv = [saved[0], orvane]
    try:
        if module.main() != 0:
            failures.append("render classes through the public classes")
    finally:
        sys.argv = saved


def check_links(orvane, fixtures, failures):
    path = os.path.join(fixtures, "links.xps")
    lines = public_lines(orvane, path)
    links = [l for l in lines if "rect" in l]
    # Every NavigateUri of the first page, in markup order, is one public link.
    targets = attributes(path, "Documents/1/Pages/1.fpage", "//@*[local-name()='FixedPage.NavigateUri']")
    if len(links) != len(targets):
        failures.append("links: %d public, %d in the markup" % (len(links), len(targets)))
    for link, target in zip(links, targets):
        external = ":" in target
        if link["internal"] == external:
            failures.append("link %s: internal %s" % (target, link["internal"]))
        if external and link["uri"] != target:
            failures.append("link %s: uri %s" % (target, link["uri"]))
        fragment = target.split("#", 1)[1] if "#" in target else ""
        if not external and fragment and not fragment.isdigit() and link["name"] != fragment:
            failures.append("link %s: name %s" % (target, link["name"]))
        if not external and link["uri"] is not None:
            failures.append("internal link %s has uri %s" % (target, link["uri"]))
    # Link targets: every LinkTarget name of each document, on the page whose PageContent holds it.
    dests = [l for l in lines if "dest" in l]
    for d, part in ((0, "Documents/1/FixedDoc.fdoc"), (1, "Documents/2/FixedDoc.fdoc")):
        expected = {}
        contents = xpath(path, part, "count(//*[local-name()='PageContent'])")
        for p in range(1, int(float(contents or 0)) + 1):
            for name in attributes(path, part, "//*[local-name()='PageContent'][%d]//*[local-name()='LinkTarget']/@Name" % p):
                expected[name] = p - 1
        got = {l["dest"]: l["page"] for l in dests if l["document"] == d}
        if got != expected:
            failures.append("link targets of document %d: %s, the markup %s" % (d, got, expected))
    # The outline: descriptions in order, external targets as their URI.
    outline = [l for l in lines if "outline" in l]
    part = "Documents/1/Structure/DocStructure.struct"
    titles = attributes(path, part, "//*[local-name()='OutlineEntry']/@Description")
    entry_targets = attributes(path, part, "//*[local-name()='OutlineEntry']/@OutlineTarget")
    if [o["title"] for o in outline] != titles:
        failures.append("outline titles %s, the markup %s" % ([o["title"] for o in outline], titles))
    for o, target in zip(outline, entry_targets):
        if (":" in target) != (o["uri"] is not None) or (":" in target and o["uri"] != target):
            failures.append("outline %s: uri %s for %s" % (o["title"], o["uri"], target))
        if o["internal"] != (":" not in target):
            failures.append("outline %s: internal %s" % (o["title"], o["internal"]))
        fragment = target.split("#", 1)[1] if "#" in target else ""
        if ":" not in target and fragment and not fragment.isdigit() and o["name"] != fragment:
            failures.append("outline %s: name %s" % (o["title"], o["name"]))
    print("links %d, link targets %d, outline entries %d checked" % (len(links), len(dests), len(outline)))


def utc(text):
    text = (text or "").strip()
    if not text:
        return None
    value = datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))
    return value.astimezone(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def check_core(orvane, fixtures, failures):
    path = os.path.join(fixtures, "letter_xps.xps")
    core = next(l["core"] for l in public_lines(orvane, path) if "core" in l)
    part = "docProps/core.xml"
    names = {"category": "category", "contentStatus": "contentStatus", "contentType": "contentType",
             "creator": "creator", "description": "description", "identifier": "identifier",
             "keywords": "keywords", "language": "language", "lastModifiedBy": "lastModifiedBy",
             "revision": "revision", "subject": "subject", "title": "title", "version": "version"}
    for key, element in names.items():
        present = xpath(path, part, "count(//*[local-name()='%s'])" % element).strip()
        text = xpath(path, part, "string(//*[local-name()='%s'])" % element).rstrip("\n")
        expected = text if present not in ("", "0") else None
        if core[key] != expected:
            failures.append("core %s: %r, the part %r" % (key, core[key], expected))
    for key, element in (("created", "created"), ("modified", "modified"), ("lastPrinted", "lastPrinted")):
        expected = utc(xpath(path, part, "string(//*[local-name()='%s'])" % element))
        if core[key] != expected:
            failures.append("core %s: %r, the part %r" % (key, core[key], expected))
    print("core properties checked: %s" % ", ".join(k for k, v in core.items() if v is not None))


def check_signature(orvane, fixtures, work, failures):
    sigs = load("orvane_xps_sigs_vs_openssl")
    sigs.make_certificates(work)
    base = os.path.join(work, "base.xps")
    sigs.base_package(fixtures, base)
    signed = os.path.join(work, "signed_public.xps")
    made = json.loads(run([orvane, "xps", "public-sign", base, signed, "--pfx", os.path.join(work, "leaf.pfx"),
                           "--password", "s3cret"]).stdout)
    if made["statusBefore"] != 1 or made["signatureMethod"] != 256 or made["digestMethod"] != 256:
        failures.append("public signature reported %s" % made)
    if made["signer"] != "Ivana Signer\u00e9":
        failures.append("public signature signer %r" % made["signer"])
    sigs.check_peers(work, signed, failures)
    lines, _ = sigs.sigs(orvane, signed)
    if [l["status"] for l in lines] != [3]:
        failures.append("the engine reads the public signature as %s" % lines)
    print("public signature verified by openssl: %s" % made["id"])


def main():
    orvane = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory(prefix="xps-public-") as work:
        fixtures = os.path.join(work, "fixtures")
        run([sys.executable, os.path.join(XPS_TESTS, "make_xps_fixtures.py"), fixtures])
        check_links(orvane, fixtures, failures)
        check_core(orvane, fixtures, failures)
        check_signature(orvane, fixtures, work, failures)
        check_render(orvane, failures)
    for f in failures:
        print("FAIL:", f)
    if failures:
        return 1
    print("xps public classes agree with the package XML and the peers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
