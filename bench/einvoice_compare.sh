#!/usr/bin/env bash
# Invoice recognition beside the peers, in one run: 500 CII invoices read as the invoice data tree
# against `xmllint --noout --schema` with the official D16B schema on the same files (target:
# ours at most 1.0x), and 200 Factur-X PDFs (made by pikepdf) opened and checked with their XML
# against `pdfdetach -saveall` plus `xmllint --schema` per file (target: at most 1.0x).
# Usage: bench/einvoice_compare.sh [build dir, default build-rel] [repetitions, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-3}
xsd=/usr/lib/python3/dist-packages/trytond/modules/edocument_uncefact/tests/16B-CII/data/standard/CrossIndustryInvoice_100pD16B.xsd
for tool in pdfdetach xmllint gs; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
[ -f "$xsd" ] || { echo "missing schema: $xsd" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target einvoice_bench >/dev/null
work="$build/einvoice-files"
rm -rf "$work" && mkdir -p "$work/xml" "$work/pdf" "$work/out"
/usr/bin/python3 - "$work" tests/metadata <<'PY'
import os, sys
sys.path.insert(0, sys.argv[2])
import invoice_fixtures as fx
work = sys.argv[1]
rsm, ram, udt, qdt = fx.NS[2]
def invoice(i):
    lines = "".join(
        f"<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument><ram:LineID>{j + 1}"
        f"</ram:LineID></ram:AssociatedDocumentLineDocument><ram:SpecifiedTradeProduct><ram:Name>Artikel {j}"
        "</ram:Name></ram:SpecifiedTradeProduct><ram:SpecifiedLineTradeAgreement/><ram:SpecifiedLineTradeDelivery>"
        f'<ram:BilledQuantity unitCode="C62">{j + 1}</ram:BilledQuantity></ram:SpecifiedLineTradeDelivery>'
        "<ram:SpecifiedLineTradeSettlement/></ram:IncludedSupplyChainTradeLineItem>\n" for j in range(1 + i % 20))
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<rsm:CrossIndustryInvoice xmlns:rsm="{rsm}" '
            f'xmlns:ram="{ram}" xmlns:udt="{udt}" xmlns:qdt="{qdt}">\n<rsm:ExchangedDocumentContext>'
            "<ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>urn:cen.eu:en16931:2017</ram:ID>"
            "</ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>\n"
            f"<rsm:ExchangedDocument><ram:ID>RE-{i}</ram:ID><ram:TypeCode>380</ram:TypeCode><ram:IssueDateTime>"
            '<udt:DateTimeString format="102">20261219</udt:DateTimeString></ram:IssueDateTime>'
            "</rsm:ExchangedDocument>\n<rsm:SupplyChainTradeTransaction>\n" + lines +
            "<ram:ApplicableHeaderTradeAgreement/><ram:ApplicableHeaderTradeDelivery/>"
            "<ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>"
            "</ram:ApplicableHeaderTradeSettlement></rsm:SupplyChainTradeTransaction>\n</rsm:CrossIndustryInvoice>\n"
            ).encode()
for i in range(500):
    open(os.path.join(work, "xml", f"invoice{i:03d}.xml"), "wb").write(invoice(i))
base = os.path.join(work, "base.pdf")
fx.make_base(base)
for i in range(200):
    fx.invoice_pdf(os.path.join(work, "pdf", f"invoice{i:03d}.pdf"), invoice(i), 3, 4, base=base)
PY
xmllint --noout --schema "$xsd" "$work"/xml/invoice000.xml "$work"/xml/invoice019.xml 2>/dev/null ||
  { echo "the generated invoices do not validate" >&2; exit 1; }

best_ms() {  # fastest of $reps runs of the command, in milliseconds
  local best="" t start
  for _ in $(seq "$reps"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    t=$(( ($(date +%s%N) - start) / 1000000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
peer_pdfs() {
  for f in "$work"/pdf/*.pdf; do
    rm -rf "$work/out" && mkdir -p "$work/out"
    pdfdetach -saveall -o "$work/out" "$f"
    xmllint --noout --schema "$xsd" "$work/out/factur-x.xml"
  done
}
lint_xml_ms=$(best_ms taskset -c 2-14 xmllint --noout --schema "$xsd" "$work"/xml/*.xml)
lint_pdf_ms=$(best_ms taskset -c 2-14 bash -c "$(declare -f peer_pdfs); work='$work' xsd='$xsd' peer_pdfs")
result=$(TQ_BENCH_EINVOICE_XML="$work/xml" TQ_BENCH_EINVOICE_PDF="$work/pdf" taskset -c 2-14 \
  "$build/bench/einvoice_bench" --benchmark_format=csv 2>/dev/null)
trees_ms=$(echo "$result" | awk -F, '/BM_InvoiceDataTrees/ {print $3; exit}')
open_ms=$(echo "$result" | awk -F, '/BM_InvoiceOpen/ {print $3; exit}')
awk -v e="$trees_ms" -v l="$lint_xml_ms" 'BEGIN { printf "500 data trees: engine %.1f ms, xmllint %d ms, ratio %.2f\n", e, l, e / l }'
awk -v e="$open_ms" -v l="$lint_pdf_ms" 'BEGIN { printf "200 invoice PDFs: engine %.1f ms, pdfdetach + xmllint %d ms, ratio %.2f\n", e, l, e / l }'
