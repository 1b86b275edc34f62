#!/usr/bin/env bash
# Times reading the XMP of 100 files through the public XMP classes (orvane xmp --public, every
# standard property and the history read through the scheme classes) beside exiftool -xmp:all
# reading the same files, side by side in one hyperfine run, and prints the ratio.
# usage: xmp_public_compare.sh ORVANE
set -euo pipefail
orvane="${1:?usage: xmp_public_compare.sh ORVANE}"
runs="${RUNS:-10}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work/packets" <<'PY'
import os, sys
folder = sys.argv[1]
os.makedirs(folder)
for n in range(100):
    events = "".join(
        f'<rdf:li rdf:parseType="Resource"><stEvt:action>saved</stEvt:action><stEvt:instanceID>uuid:{n}-{e}</stEvt:instanceID>'
        f'<stEvt:when>2024-05-06T07:08:{e % 60:02}Z</stEvt:when><stEvt:softwareAgent>Writer {e}</stEvt:softwareAgent></rdf:li>'
        for e in range(20))
    subjects = "".join(f"<rdf:li>word {n} {s}</rdf:li>" for s in range(10))
    with open(os.path.join(folder, f"{n:03}.xmp"), "w", encoding="utf-8") as f:
        f.write(f'''<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/" pdfaid:part="3" pdfaid:conformance="B"/>
<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title><rdf:Alt><rdf:li xml:lang="x-default">Report {n}</rdf:li><rdf:li xml:lang="de">Bericht {n}</rdf:li></rdf:Alt></dc:title><dc:creator><rdf:Seq><rdf:li>Author {n}</rdf:li><rdf:li>Editor {n}</rdf:li></rdf:Seq></dc:creator><dc:subject><rdf:Bag>{subjects}</rdf:Bag></dc:subject><dc:format>application/pdf</dc:format><dc:description><rdf:Alt><rdf:li xml:lang="x-default">Description of {n}</rdf:li></rdf:Alt></dc:description></rdf:Description>
<rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/"><xmp:CreateDate>2024-05-06T07:08:09+02:00</xmp:CreateDate><xmp:ModifyDate>2024-05-07T07:08:09+02:00</xmp:ModifyDate><xmp:CreatorTool>Bench {n}</xmp:CreatorTool></rdf:Description>
<rdf:Description rdf:about="" xmlns:pdf="http://ns.adobe.com/pdf/1.3/"><pdf:Producer>Producer {n}</pdf:Producer><pdf:Keywords>a, b, c</pdf:Keywords></rdf:Description>
<rdf:Description rdf:about="" xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/" xmlns:stEvt="http://ns.adobe.com/xap/1.0/sType/ResourceEvent#"><xmpMM:DocumentID>uuid:doc-{n}</xmpMM:DocumentID><xmpMM:InstanceID>uuid:inst-{n}</xmpMM:InstanceID><xmpMM:History><rdf:Seq>{events}</rdf:Seq></xmpMM:History></rdf:Description>
<rdf:Description rdf:about="" xmlns:fx="urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#"><fx:DocumentType>INVOICE</fx:DocumentType><fx:DocumentFileName>factur-x.xml</fx:DocumentFileName><fx:Version>1.0</fx:Version><fx:ConformanceLevel>EN 16931</fx:ConformanceLevel></rdf:Description>
</rdf:RDF></x:xmpmeta>
<?xpacket end="w"?>
''')
PY

# Both read all 100 packets; a failed read fails the comparison.
"$orvane" xmp --public "$work"/packets/*.xmp > "$work/ours.jsonl"
test "$(grep -c '"result":5' "$work/ours.jsonl")" -eq 100
exiftool -q -xmp:all "$work"/packets/*.xmp > /dev/null

hyperfine --runs "$runs" --warmup 2 --export-json "$work/times.json" \
  -n ours "'$orvane' xmp --public $work/packets/*.xmp" \
  -n exiftool "exiftool -q -xmp:all $work/packets/*.xmp" >/dev/null
python3 - "$work/times.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
ours, theirs = r["ours"]["mean"], r["exiftool"]["mean"]
print(f"exiftool -xmp:all, 100 files               {theirs:7.3f} s")
print(f"public XMP classes (orvane xmp --public)    {ours:7.3f} s  {ours / theirs:5.2f}x exiftool")
print("target: at most 0.5x exiftool")
PY
