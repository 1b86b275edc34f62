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


def pdf_with_packet(path, packet, info=""):
    """A one-page file whose catalog holds the packet, with an information dictionary when given."""
    data = packet.encode()
    objects = [b"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
               b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n%s\nendstream" % (len(data), data)]
    if info:
        objects.append(info.encode())
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R%s >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, b" /Info 5 0 R" if info else b"", xref)
    with open(path, "wb") as f:
        f.write(out)


# What a save renews in every packet: the dates of the change and the producer.
RENEWED = {"XMP-xmp:ModifyDate", "XMP-xmp:MetadataDate", "XMP-pdf:Producer"}


def xmp_values(path):
    return {k: v for k, v in exiftool(path).items() if k.startswith("XMP-") and k not in RENEWED}


def check_kept(what, before, after):
    """Every XMP property exiftool lists before the save is there after it, with its value."""
    theirs, ours = xmp_values(before), xmp_values(after)
    lost = {k: (v, ours.get(k)) for k, v in theirs.items() if ours.get(k) != v}
    if lost:
        sys.exit(f"{what}: changed by the save: {lost}")
    return ours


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
        saved = os.path.join(work, f"a{part}_saved.pdf")
        run([orvane, "save", pdf, saved])
        check_kept(f"PDF/A-{part} save", pdf, saved)

    # Packets that hold values of their own: a title and author only the packet has (no
    # information dictionary), a root without x:xmpmeta, and a PDF/A-4 identification.
    rdf = "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'"
    ident = "<rdf:Description rdf:about='' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'>%s</rdf:Description>"
    own = ("<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt>"
           "<rdf:li xml:lang='x-default'>Jahresbericht 2025</rdf:li></rdf:Alt></dc:title><dc:creator><rdf:Seq>"
           "<rdf:li>Jane Roe</rdf:li></rdf:Seq></dc:creator></rdf:Description>")
    wrap = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>%s</x:xmpmeta>" \
           "<?xpacket end='w'?>"
    cases = [
        ("PDF/A-2B, values only in the packet", wrap % ("<rdf:RDF %s>%s%s</rdf:RDF>" % (
            rdf, own, ident % "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>")), "", "save"),
        ("root without x:xmpmeta", "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><rdf:RDF %s>%s</rdf:RDF>"
         "<?xpacket end='r'?>" % (rdf, ident % "<pdfaid:part>1</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>"),
         "", "save"),
        ("PDF/A-4, update", wrap % ("<rdf:RDF %s>%s%s</rdf:RDF>" % (
            rdf, own, ident % "<pdfaid:part>4</pdfaid:part><pdfaid:rev>2020</pdfaid:rev>")), "", "update"),
        ("information without text", wrap % ("<rdf:RDF %s>%s%s</rdf:RDF>" % (
            rdf, own, ident % "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>")),
         "<< /Trapped /False >>", "save"),
    ]
    for number, (what, packet, info, how) in enumerate(cases):
        source, saved = os.path.join(work, f"own{number}.pdf"), os.path.join(work, f"own{number}_saved.pdf")
        pdf_with_packet(source, packet, info)
        if how == "save":
            run([orvane, "save", source, saved])
        else:
            run([orvane, "metadata", source, "--update", "-o", saved])
        ours = check_kept(what, source, saved)
        if not any(k.startswith("XMP-pdfaid:") for k in ours):
            sys.exit(f"{what}: identification lost")
        empty = [k for k in ("XMP-dc:Title", "XMP-dc:Creator", "XMP-dc:Description") if ours.get(k, "x") in ("", [""])]
        if empty:
            sys.exit(f"{what}: empty {empty}")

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
