#!/usr/bin/env bash
# Times 2,000 XMP packets loaded, validated against the PDF/A-3 schema files and saved by the
# engine beside xmllint --noout --schema validating the same files against the same schema
# files (resources/xmp/pdfa3/, imported by one schema document), and prints the ratio. The
# fastest of RUNS runs (default 3) counts, since other work on the machine only ever adds time.
# usage: xmp_compare.sh XMP_BENCH
set -euo pipefail
bench="${1:?usage: xmp_compare.sh XMP_BENCH}"
runs="${RUNS:-3}"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The packets, each with its own values, as the benchmark would make them.
python3 - "$work/packets" <<'PY'
import os, sys
folder = sys.argv[1]
os.makedirs(folder)
for n in range(2000):
    with open(os.path.join(folder, f"{n:05}.xmp"), "w", encoding="utf-8") as f:
        f.write(f'''<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/" pdfaid:part="3" pdfaid:conformance="B"/>
<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title><rdf:Alt><rdf:li xml:lang="x-default">Invoice {n}</rdf:li></rdf:Alt></dc:title><dc:creator><rdf:Seq><rdf:li>Seller {n}</rdf:li></rdf:Seq></dc:creator></rdf:Description>
<rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/"><xmp:CreateDate>2024-05-06T07:08:09+02:00</xmp:CreateDate><xmp:CreatorTool>Bench {n}</xmp:CreatorTool></rdf:Description>
<rdf:Description rdf:about="" xmlns:fx="urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#"><fx:DocumentType>INVOICE</fx:DocumentType><fx:DocumentFileName>factur-x.xml</fx:DocumentFileName><fx:Version>1.0</fx:Version><fx:ConformanceLevel>EN 16931</fx:ConformanceLevel></rdf:Description>
<rdf:Description rdf:about="" xmlns:pdfaExtension="http://www.aiim.org/pdfa/ns/extension/" xmlns:pdfaSchema="http://www.aiim.org/pdfa/ns/schema#" xmlns:pdfaProperty="http://www.aiim.org/pdfa/ns/property#"><pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType="Resource"><pdfaSchema:schema>Factur-X PDFA Extension Schema</pdfaSchema:schema><pdfaSchema:namespaceURI>urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#</pdfaSchema:namespaceURI><pdfaSchema:prefix>fx</pdfaSchema:prefix><pdfaSchema:property><rdf:Seq><rdf:li rdf:parseType="Resource"><pdfaProperty:name>DocumentFileName</pdfaProperty:name><pdfaProperty:valueType>Text</pdfaProperty:valueType><pdfaProperty:category>external</pdfaProperty:category><pdfaProperty:description>name of the embedded XML invoice file</pdfaProperty:description></rdf:li><rdf:li rdf:parseType="Resource"><pdfaProperty:name>DocumentType</pdfaProperty:name><pdfaProperty:valueType>Text</pdfaProperty:valueType><pdfaProperty:category>external</pdfaProperty:category><pdfaProperty:description>INVOICE</pdfaProperty:description></rdf:li></rdf:Seq></pdfaSchema:property></rdf:li></rdf:Bag></pdfaExtension:schemas></rdf:Description>
</rdf:RDF></x:xmpmeta>
<?xpacket end="w"?>
''')
PY

schemas="$source_dir/resources/xmp/pdfa3"
{
  echo '<?xml version="1.0"?><xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">'
  for pair in "http://www.w3.org/XML/1998/namespace xml.xsd" "adobe:ns:meta/ xmpmeta.xsd" \
      "http://www.w3.org/1999/02/22-rdf-syntax-ns# rdf.xsd" "http://www.aiim.org/pdfa/ns/id/ pdfaid.xsd" \
      "http://www.aiim.org/pdfa/ns/extension/ pdfaex.xsd" "http://www.aiim.org/pdfa/ns/schema# pdfaschema.xsd" \
      "http://www.aiim.org/pdfa/ns/property# pdfaproperty.xsd" "http://www.aiim.org/pdfa/ns/type# pdfatype.xsd" \
      "http://www.aiim.org/pdfa/ns/field# pdfafield.xsd"; do
    echo "<xs:import namespace=\"${pair% *}\" schemaLocation=\"$schemas/${pair#* }\"/>"
  done
  echo '</xs:schema>'
} > "$work/driver.xsd"

best() {  # command...: the fastest wall time of $runs runs, in seconds
  local top="" t
  for _ in $(seq "$runs"); do
    t="$("$@")"
    if [ -z "$top" ] || awk -v a="$t" -v b="$top" 'BEGIN { exit !(a < b) }'; then top="$t"; fi
  done
  echo "$top"
}

lint_run() {
  local start end
  start=$(date +%s.%N)
  xmllint --noout --nonet --schema "$work/driver.xsd" "$work"/packets/*.xmp 2>/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

bench_run() {  # filter
  TQ_BENCH_XMP_DIR="$work/packets" "$bench" --benchmark_filter="$1" --benchmark_out="$work/run.json" \
    --benchmark_out_format=json >/dev/null
  python3 - "$work/run.json" <<'PY'
import json, sys
run = json.load(open(sys.argv[1]))["benchmarks"][0]
if run.get("error_occurred"):
    sys.exit("benchmark failed: " + run.get("error_message", ""))
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
print(f'{run["real_time"] * scale:.3f}')
PY
}

lint="$(best lint_run)"
ours="$(best bench_run BM_XmpLoadValidateSave)"
plain="$(best bench_run BM_XmpLoadSave)"
printf '%-44s %7.3f s\n' "xmllint --noout --schema, 2,000 packets" "$lint"
printf '%-44s %7.3f s  %5.2fx xmllint\n' "engine load at level 13 and save" "$ours" \
  "$(awk -v a="$ours" -v b="$lint" 'BEGIN { print a / b }')"
printf '%-44s %7.3f s\n' "engine load at level 1 and save" "$plain"
echo "target: the engine at most 1.0x xmllint"
