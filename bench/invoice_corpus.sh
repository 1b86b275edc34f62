# Shared by the invoice benchmarks' compare scripts: writes COUNT ZUGFeRD 1.0 invoices of 1 to 20
# lines into DIR (make_invoices DIR COUNT), and times a command as the fastest of $runs runs (best).
make_invoices() {
  python3 - "$1" "$2" <<'PY'
import sys
folder, count = sys.argv[1], int(sys.argv[2])
head = ('<?xml version="1.0" encoding="UTF-8"?>\n<rsm:CrossIndustryDocument '
        'xmlns:rsm="urn:ferd:CrossIndustryDocument:invoice:1p0" '
        'xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12" '
        'xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:15">\n')
for i in range(count):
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
}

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
