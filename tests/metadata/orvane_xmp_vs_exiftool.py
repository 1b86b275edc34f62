"""`orvane xmp` on Ghostscript PDF/A files and on a bare packet written by exiftool: the result
line, then per scheme the values exiftool shows for the same packet; a packet that fails the
level's schemas exits 1 with result 4.

usage: orvane_xmp_vs_exiftool.py ORVANE
"""
import json
import os
import subprocess
import sys
import tempfile

orvane = sys.argv[1]


def run(args, check=True):
    done = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if check and done.returncode != 0:
        sys.exit(f"{args[0]} failed ({done.returncode}): {done.stderr}")
    return done


def exiftool(path):
    return json.loads(run(["exiftool", "-j", "-G1", "-a", "-struct", path]).stdout)[0]


def lines(path, level):
    done = run([orvane, "xmp", path, "--level", str(level)], check=False)
    return done.returncode, [json.loads(line) for line in done.stdout.splitlines()]


def scheme(records, number):
    for r in records:
        if r.get("scheme") == number:
            return r
    sys.exit(f"scheme {number} missing in {records}")


with tempfile.TemporaryDirectory() as work:
    ps = os.path.join(work, "page.ps")
    with open(ps, "w") as f:
        f.write("%!PS\n72 72 moveto 100 100 lineto stroke showpage\n")
    for part, level in ((1, 11), (2, 13), (3, 13)):
        pdf = os.path.join(work, f"a{part}.pdf")
        run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", f"-dPDFA={part}",
             "-sColorConversionStrategy=RGB", "-dPDFACompatibilityPolicy=1", "-o", pdf, ps])
        status, records = lines(pdf, level)
        if status != 0 or records[0] != {"result": 5}:
            sys.exit(f"PDF/A-{part}: {status} {records[:1]}")
        shown = exiftool(pdf)
        ident = scheme(records, 20)["properties"]
        if ident.get("part") != str(shown["XMP-pdfaid:Part"]) or ident.get("conformance") != shown["XMP-pdfaid:Conformance"]:
            sys.exit(f"PDF/A-{part} identification: {ident} vs {shown.get('XMP-pdfaid:Part')}")
        if scheme(records, 10)["properties"].get("Producer") != shown["XMP-pdf:Producer"]:
            sys.exit(f"PDF/A-{part} producer differs")
        if scheme(records, 1)["arrays"].get("title") != [shown["XMP-dc:Title"]]:
            sys.exit(f"PDF/A-{part} title differs")

    packet = os.path.join(work, "tool.xmp")
    run(["exiftool", "-q", "-o", packet, "-XMP-dc:Title=Grüße", "-XMP-dc:Subject=a", "-XMP-dc:Subject=b",
         "-XMP-xmp:CreatorTool=Tool"])
    status, records = lines(packet, 1)
    shown = exiftool(packet)
    if status != 0 or records[0] != {"result": 5}:
        sys.exit(f"exiftool packet: {status} {records}")
    dc = scheme(records, 1)["arrays"]
    if dc.get("title") != [shown["XMP-dc:Title"]] or dc.get("subject") != shown["XMP-dc:Subject"]:
        sys.exit(f"exiftool packet: {dc} vs {shown}")
    if scheme(records, 2)["properties"].get("CreatorTool") != shown["XMP-xmp:CreatorTool"]:
        sys.exit("exiftool packet: creator tool differs")

    bad = os.path.join(work, "bad.xmp")
    with open(bad, "w") as f:
        f.write('<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
                '<rdf:Description rdf:about="" xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/" pdfaid:part="three"/>'
                '</rdf:RDF></x:xmpmeta>')
    status, records = lines(bad, 13)
    if status != 1 or records != [{"result": 4}]:
        sys.exit(f"invalid packet: {status} {records}")
    status, records = lines(bad, 1)
    if status != 0 or records[0] != {"result": 5}:
        sys.exit(f"invalid packet at level 1: {status} {records}")

print("orvane xmp agrees with exiftool")
