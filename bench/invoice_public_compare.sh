#!/usr/bin/env bash
# Times validating 100 ZUGFeRD 1.0 invoices through the public classes (the schema check, as
# xmllint makes it, and schema with content checks) beside xmllint --noout --schema with our
# schema files on the same files, and prints the ratios. Each measurement is repeated (RUNS,
# default 3) and the fastest counts.
# usage: invoice_public_compare.sh INVOICE_PUBLIC_BENCH
set -euo pipefail
bench="${1:?usage: invoice_public_compare.sh INVOICE_PUBLIC_BENCH}"
runs="${RUNS:-3}"
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys
folder = sys.argv[1]
head = ('<?xml version="1.0" encoding="UTF-8"?>\n<rsm:CrossIndustryDocument '
        'xmlns:rsm="urn:ferd:CrossIndustryDocument:invoice:1p0" '
        'xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12" '
        'xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:15">\n')
for i in range(100):
    sums = "".join(f'<ram:{n} currencyID="EUR">100.00</ram:{n}>' for n in (
        "LineTotalAmount", "ChargeTotalAmount", "AllowanceTotalAmount", "TaxBasisTotalAmount",
        "TaxTotalAmount", "GrandTotalAmount"))
    lines = "".join(
        '<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument/>'
        f'<ram:SpecifiedSupplyChainTradeDelivery><ram:BilledQuantity unitCode="C62">{j + 1}.0000'
        '</ram:BilledQuantity></ram:SpecifiedSupplyChainTradeDelivery><ram:SpecifiedSupplyChainTradeSettlement/>'
        f'<ram:SpecifiedTradeProduct><ram:Name>Artikel {j}</ram:Name></ram:SpecifiedTradeProduct>'
        '</ram:IncludedSupplyChainTradeLineItem>\n' for j in range(1 + i % 20))
    text = (head +
        '<rsm:SpecifiedExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter>'
        '<ram:ID>urn:ferd:CrossIndustryDocument:invoice:1p0:basic</ram:ID>'
        '</ram:GuidelineSpecifiedDocumentContextParameter></rsm:SpecifiedExchangedDocumentContext>\n'
        f'<rsm:HeaderExchangedDocument><ram:ID>RE-{i}</ram:ID><ram:Name>RECHNUNG</ram:Name>'
        '<ram:TypeCode>380</ram:TypeCode><ram:IssueDateTime><udt:DateTimeString format="102">20261219'
        f'</udt:DateTimeString></ram:IssueDateTime><ram:IncludedNote><ram:Content>Note {i}</ram:Content>'
        '</ram:IncludedNote></rsm:HeaderExchangedDocument>\n<rsm:SpecifiedSupplyChainTradeTransaction>'
        '<ram:ApplicableSupplyChainTradeAgreement><ram:SellerTradeParty><ram:Name>Lieferant GmbH</ram:Name>'
        '</ram:SellerTradeParty><ram:BuyerTradeParty><ram:Name>Kunde</ram:Name></ram:BuyerTradeParty>'
        '</ram:ApplicableSupplyChainTradeAgreement><ram:ApplicableSupplyChainTradeDelivery/>'
        '<ram:ApplicableSupplyChainTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>'
        f'<ram:SpecifiedTradeSettlementMonetarySummation>{sums}</ram:SpecifiedTradeSettlementMonetarySummation>'
        f'</ram:ApplicableSupplyChainTradeSettlement>\n{lines}</rsm:SpecifiedSupplyChainTradeTransaction>\n'
        '</rsm:CrossIndustryDocument>\n')
    with open(f"{folder}/invoice{i:03d}.xml", "w", encoding="utf-8") as f:
        f.write(text)
PY

best() {  # fastest wall seconds of $runs runs of the command
  local best="" t start
  for _ in $(seq "$runs"); do
    start="$(date +%s.%N)"
    "$@" >/dev/null 2>&1 || true
    t="$(echo "$(date +%s.%N) - $start" | bc -l)"
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best="$t"; fi
  done
  echo "$best"
}

# One benchmark iteration is one pass over the files; the benchmark reports its mean.
csv="$(TQ_BENCH_INVOICES="$work" taskset -c 2-14 "$bench" --benchmark_format=csv 2>/dev/null)"
schema_ms="$(echo "$csv" | awk -F, '/BM_InvoicePublicValidate\/1/ {print $3; exit}')"
full_ms="$(echo "$csv" | awk -F, '/BM_InvoicePublicValidate\/3/ {print $3; exit}')"
engine_ms="$(echo "$csv" | awk -F, '/BM_InvoiceEngineValidate\/1/ {print $3; exit}')"
lint_s="$(best taskset -c 2-14 xmllint --noout --schema "$root/resources/zugferd/ZUGFeRD1p0.xsd" "$work"/*.xml)"
awk -v s="$schema_ms" -v f="$full_ms" -v e="$engine_ms" -v l="$lint_s" 'BEGIN {
  printf "public schema %.1f ms, public schema+content %.1f ms, engine schema %.1f ms, xmllint %.1f ms\n", s, f, e, l * 1000
  printf "ratio public/xmllint %.2f (schema), %.2f (schema+content); public/engine %.2f\n", s / (l * 1000), f / (l * 1000), s / e }'
