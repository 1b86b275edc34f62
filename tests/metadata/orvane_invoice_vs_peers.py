#!/usr/bin/python3
"""orvane invoice make/check against pdfdetach, qpdf, pdfinfo, xmllint and exiftool, on invoice
PDFs made from script-written fixtures (invoice_fixtures.py)."""

import json
import os
import re
import subprocess
import sys
import tempfile
import time

ORVANE = sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))
CII_XSD = ("/usr/lib/python3/dist-packages/trytond/modules/edocument_uncefact/tests/16B-CII/data/standard/"
           "CrossIndustryInvoice_100pD16B.xsd")
FILES = {1: "ZUGFeRD-invoice.xml", 2: "zugferd-invoice.xml", 3: "factur-x.xml"}
URIS = {1: "urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#",
        2: "urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#",
        3: "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#"}
FLAGS = {1: [], 2: ["--zugferd2"], 3: ["--facturx"]}
PROFILES = {"minimum": 1, "basicwl": 2, "basic": 3, "en16931": 4, "comfort": 4, "extended": 5}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def peak_kb(args):
    """The peak resident memory of one run of `args`, in KB."""
    child = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    return usage.ru_maxrss


def orvane_check(path, *options):
    r = run([ORVANE, "invoice", "check", path] + list(options))
    try:
        return json.loads(r.stdout.decode().strip().splitlines()[0]), r.returncode
    except (IndexError, ValueError):
        return {"error": r.stderr.decode().strip()}, r.returncode


def qpdf_objects(path):
    data = json.loads(run(["qpdf", "--json", path]).stdout)
    objects = {}
    for key, value in data["qpdf"][1].items():
        if key.startswith("obj:"):
            objects[key[4:]] = value.get("value", value.get("stream", {}).get("dict"))
            if "stream" in value:
                objects[key[4:]] = value["stream"]["dict"]
    return objects


def resolve(objects, value):
    return objects.get(value, value) if isinstance(value, str) and value.endswith(" R") else value


def extension_namespaces(path):
    text = run(["exiftool", "-struct", "-j", "-XMP-pdfaExtension:Schemas", path]).stdout.decode()
    schemas = json.loads(text)[0].get("Schemas", [])
    return [s.get("NamespaceURI") for s in schemas]


def main():
    tmp = tempfile.mkdtemp(prefix="einv-")
    fx = os.path.join(tmp, "fx")
    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "invoice_fixtures.py"), fx], check=True)
    base = os.path.join(fx, "base.pdf")

    # The CII fixtures are valid for the official schema.
    cii = sorted(f for f in os.listdir(fx) if re.match(r"v[234]_.*\.xml$", f))
    r = run(["xmllint", "--noout", "--schema", CII_XSD] + [os.path.join(fx, f) for f in cii])
    check(r.returncode == 0, "CII fixtures validate: " + r.stderr.decode()[-300:])

    # Every version and profile through make, read back by the peers.
    for name in sorted(os.listdir(fx)):
        m = re.match(r"v([123])_(\w+)\.xml$", name)
        if not m:
            continue
        version, profile = int(m.group(1)), PROFILES[m.group(2)]
        xml = os.path.join(fx, name)
        out = os.path.join(tmp, name.replace(".xml", ".pdf"))
        r = run([ORVANE, "invoice", "make", xml, base, "-o", out, "--pdfa-b"] + FLAGS[version])
        check(r.returncode == 0, f"make {name}: {r.stderr.decode()}")
        if r.returncode:
            continue
        listing = run(["pdfdetach", "-list", out]).stdout.decode()
        check(FILES[version] in listing, f"{name}: pdfdetach lists {FILES[version]}: {listing}")
        saved = os.path.join(tmp, "saved.xml")
        run(["pdfdetach", "-save", "1", "-o", saved, out])
        check(run(["cmp", saved, xml]).returncode == 0, f"{name}: the embedded XML equals the input")

        objects = qpdf_objects(out)
        specs = [o for o in objects.values() if isinstance(o, dict) and o.get("/Type") == "/Filespec"]
        check(len(specs) == 1, f"{name}: one file specification")
        if specs:
            spec = specs[0]
            expected = "/Data" if profile in (1, 2) else "/Alternative"
            check(spec.get("/AFRelationship") == expected, f"{name}: AFRelationship {spec.get('/AFRelationship')}")
            ef = resolve(objects, resolve(objects, spec.get("/EF", {})).get("/F"))
            check(isinstance(ef, dict) and ef.get("/Subtype") == "/text/xml", f"{name}: text/xml")
            params = resolve(objects, ef.get("/Params", {})) if isinstance(ef, dict) else {}
            check(params.get("/Size") == os.path.getsize(xml) and "/ModDate" in params, f"{name}: Params {params}")
        catalog = next(o for o in objects.values() if isinstance(o, dict) and o.get("/Type") == "/Catalog")
        af = resolve(objects, catalog.get("/AF"))
        check(isinstance(af, list) and len(af) == 1, f"{name}: the catalog's AF array {af}")

        meta = run(["pdfinfo", "-meta", out]).stdout
        check(run(["xmllint", "--noout", "-"], input=meta).returncode == 0, f"{name}: the packet is XML")
        check(re.search(rb"<pdfaid:part>3</pdfaid:part>|pdfaid:part=\"3\"", meta) is not None, f"{name}: part 3")
        namespaces = extension_namespaces(out)
        check(namespaces.count(URIS[version]) == 1, f"{name}: one invoice description {namespaces}")

        result, code = orvane_check(out, "--xml")
        check(result == {"result": 100, "version": version, "profile": profile} and code == 0,
              f"{name}: check {result}")

    # Saving over a file whose packet already describes other schemas keeps them.
    out = os.path.join(tmp, "over_other.pdf")
    for source in ("pk_other.pdf", "pk_inner.pdf"):
        r = run([ORVANE, "invoice", "make", os.path.join(fx, "v3_en16931.xml"), os.path.join(fx, source), "-o", out,
                 "--facturx", "--pdfa-b"])
        check(r.returncode == 0, f"make over {source}: {r.stderr.decode()}")
        namespaces = extension_namespaces(out)
        check(namespaces.count(URIS[3]) == 1 and "urn:example:other#" in namespaces,
              f"over {source}: the other description stays beside one invoice description: {namespaces}")

    # Without a level an untagged file becomes PDF/A-3b, and says so; the accessible level is
    # refused for it by name. Attachment names are UTF-8.
    out = os.path.join(tmp, "default_level.pdf")
    note = os.path.join(tmp, "Grüße.txt")
    with open(note, "w") as f:
        f.write("Hallo")
    r = run([ORVANE, "invoice", "make", os.path.join(fx, "v3_en16931.xml"), base, "-o", out, "--facturx",
             "--attach", note, "text/plain"])
    lines = r.stdout.decode().splitlines()
    check(r.returncode == 0 and lines and json.loads(lines[-1]) == {"level": "3b"},
          f"make without a level: {r.returncode} {lines} {r.stderr.decode()}")
    if r.returncode == 0:
        meta = run(["pdfinfo", "-meta", out]).stdout
        check(re.search(rb"<pdfaid:conformance>B</pdfaid:conformance>|pdfaid:conformance=\"B\"", meta) is not None,
              "make without a level: conformance B")
        listing = run(["pdfdetach", "-list", "-enc", "UTF-8", out]).stdout.decode()
        check("Grüße.txt" in listing, f"attachment name: {listing}")
    r = run([ORVANE, "invoice", "make", os.path.join(fx, "v3_en16931.xml"), base, "-o", out, "--facturx", "--pdfa-a"])
    check(r.returncode == 1 and b"no structure tree" in r.stderr, f"--pdfa-a on an untagged file: {r.stderr}")

    # Files made by pikepdf with packets written by the fixture script.
    for name in sorted(os.listdir(fx)):
        m = re.match(r"pk_v([123])_(\w+)\.pdf$", name)
        if m:
            result, _ = orvane_check(os.path.join(fx, name), "--xml")
            want = {"result": 100, "version": int(m.group(1)), "profile": PROFILES[m.group(2)]}
            check(result == want, f"{name}: {result}")
    for name in ("pk_inner.pdf", "pk_other.pdf"):
        result, _ = orvane_check(os.path.join(fx, name), "--xml")
        check(result.get("result") == 100, f"{name}: {result}")

    broken = {"encrypted": 2, "no_packet": 4, "invalid13": 4, "part2": 5, "fx_version": 5, "fx_zf_prefix": 5,
              "no_attachment": 6, "text_plain": 7, "unspecified": 7}
    for key, want in broken.items():
        result, code = orvane_check(os.path.join(fx, f"broken_{key}.pdf"))
        check(result.get("result") == want and code == 1, f"broken {key}: {result}, want {want}")
    result, _ = orvane_check(os.path.join(fx, "broken_other_profile.pdf"))
    check(result.get("result") == 100, f"a BASIC XML under EN 16931 metadata passes without --xml: {result}")
    result, _ = orvane_check(os.path.join(fx, "broken_other_profile.pdf"), "--xml")
    check(result.get("result") == 8, f"a BASIC XML under EN 16931 metadata: {result}")

    # The attachment that inflates to 1 GB is refused quickly and within bounded memory: the
    # bomb's peak beside the host's own when it only starts (which grows with the build, and
    # under the sanitizers with their shadow memory).
    start = time.monotonic()
    result, code = orvane_check(os.path.join(fx, "bomb.pdf"), "--xml")
    elapsed = time.monotonic() - start
    check(code == 1 and "ErrorInvalidFormat" in result.get("error", ""), f"bomb: {result}")
    # Memory is the check; the clock only guards against a runaway inflate on a loaded machine.
    check(elapsed < 30.0, f"bomb took {elapsed:.2f} s")
    peak = peak_kb([ORVANE, "invoice", "check", os.path.join(fx, "bomb.pdf"), "--xml"])
    base = peak_kb([ORVANE, "--version"])
    check(peak - base < 256 * 1024, f"bomb peak {peak} KB, {peak - base} KB above the host's start")

    # Pages drawn from a description: two pages of texts, lines and a PNG, saved as PDF/A-3b and
    # read back by the peers; a description that is no array and a coordinate of NaN are refused.
    png = os.path.join(tmp, "logo.png")
    run(["convert", "-size", "100x50", "xc:#3366cc", png])
    pages = [{"size": [595, 842],
              "text": [{"text": "Left", "x": 100, "y": 100, "size": 12},
                       {"text": "Right", "x": 500, "y": 200, "size": 12, "align": 2, "color": [200, 0, 0]}],
              "line": [{"x1": 50, "y1": 300, "x2": 545, "y2": 300, "width": 1.5}],
              "image": [{"file": "logo.png", "x": 50, "y": 400, "width": 200, "height": 100},
                        {"file": "logo.png", "x": 300, "y": 400}]},
             {"size": [400, 600], "text": [{"text": "Second", "x": 40, "y": 40, "size": 20, "weight": 700}]}]
    description = os.path.join(tmp, "pages.json")
    with open(description, "w") as f:
        json.dump(pages, f)
    out = os.path.join(tmp, "composed.pdf")
    r = run([ORVANE, "invoice", "make", os.path.join(fx, "v3_en16931.xml"), "--compose", description, "-o", out,
             "--facturx", "--pdfa-b"])
    check(r.returncode == 0 and json.loads(r.stdout.decode().splitlines()[-1]) == {"pages": 2, "level": "3b"},
          f"compose: {r.returncode} {r.stdout} {r.stderr.decode()}")
    if r.returncode == 0:
        result, code = orvane_check(out, "--xml", "--pdfa-b")
        check(result == {"result": 100, "version": 3, "profile": 4} and code == 0, f"composed check {result}")
        check("factur-x.xml" in run(["pdfdetach", "-list", out]).stdout.decode(), "composed: the XML is attached")
        fonts = run(["pdffonts", out]).stdout.decode().splitlines()[2:]
        check(fonts and all(" yes " in line for line in fonts), f"composed fonts embedded: {fonts}")
        images = run(["pdfimages", "-list", out]).stdout.decode()
        check(re.search(r"\s100\s+50\s", images) is not None, f"composed image at its pixel size: {images}")
        words = re.findall(r'<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">(\w+)</word>',
                           run(["pdftotext", "-bbox", "-f", "1", "-l", "1", out, "-"]).stdout.decode())
        boxes = {w: (float(a), float(b)) for a, b, w in words}
        check("Left" in boxes and abs(boxes["Left"][0] - 100) <= 0.5, f"Left starts at 100: {boxes}")
        check("Right" in boxes and abs(boxes["Right"][1] - 500) <= 0.5, f"Right ends at 500: {boxes}")
        check(run(["qpdf", "--check", out]).returncode == 0, "composed: qpdf --check")
    with open(description, "w") as f:
        f.write('{"size": [595, 842]}')
    r = run([ORVANE, "invoice", "make", os.path.join(fx, "v3_en16931.xml"), "--compose", description, "-o", out,
             "--facturx"])
    check(r.returncode == 2, f"compose of no array: {r.returncode}")
    with open(description, "w") as f:
        f.write('[{"text": [{"text": "nan", "x": NaN, "y": 10}]}]')
    r = run([ORVANE, "invoice", "make", os.path.join(fx, "v3_en16931.xml"), "--compose", description, "-o", out,
             "--facturx"])
    check(r.returncode == 1 and b"ErrorInvalidParam" in r.stderr, f"compose at NaN: {r.returncode} {r.stderr}")

    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("invoices agree with the peers")
    return 0


sys.exit(main())
