#!/usr/bin/env python3
"""`orvane zugferd --flags 1` (schema check alone) against xmllint --noout --schema with the same
schema files, on a basic invoice and broken copies: both accept or both refuse each file, and
orvane reports a code-1 message line for every refusal. Then the content checks (the default
flags) of the good invoice give no message and exit 0.
usage: orvane_zugferd_vs_xmllint.py ORVANE"""
import json
import os
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
schema = os.path.join(root, "resources", "zugferd", "ZUGFeRD1p0.xsd")
orvane = sys.argv[1]

sums = "".join(f'<ram:{n} currencyID="EUR">100.00</ram:{n}>' for n in (
    "LineTotalAmount", "ChargeTotalAmount", "AllowanceTotalAmount", "TaxBasisTotalAmount",
    "TaxTotalAmount", "GrandTotalAmount"))
good = (
    '<?xml version="1.0" encoding="UTF-8"?>\n<rsm:CrossIndustryDocument '
    'xmlns:rsm="urn:ferd:CrossIndustryDocument:invoice:1p0" '
    'xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12" '
    'xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:15">'
    '<rsm:SpecifiedExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter>'
    '<ram:ID>urn:ferd:CrossIndustryDocument:invoice:1p0:basic</ram:ID>'
    '</ram:GuidelineSpecifiedDocumentContextParameter></rsm:SpecifiedExchangedDocumentContext>'
    '<rsm:HeaderExchangedDocument><ram:ID>RE-1</ram:ID><ram:Name>RECHNUNG</ram:Name>'
    '<ram:TypeCode>380</ram:TypeCode><ram:IssueDateTime><udt:DateTimeString format="102">20261219'
    '</udt:DateTimeString></ram:IssueDateTime></rsm:HeaderExchangedDocument>'
    '<rsm:SpecifiedSupplyChainTradeTransaction><ram:ApplicableSupplyChainTradeAgreement>'
    '<ram:SellerTradeParty><ram:Name>Lieferant GmbH</ram:Name></ram:SellerTradeParty>'
    '<ram:BuyerTradeParty><ram:Name>Kunde AG</ram:Name></ram:BuyerTradeParty>'
    '</ram:ApplicableSupplyChainTradeAgreement><ram:ApplicableSupplyChainTradeDelivery/>'
    '<ram:ApplicableSupplyChainTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>'
    f'<ram:SpecifiedTradeSettlementMonetarySummation>{sums}</ram:SpecifiedTradeSettlementMonetarySummation>'
    '</ram:ApplicableSupplyChainTradeSettlement><ram:IncludedSupplyChainTradeLineItem>'
    '<ram:AssociatedDocumentLineDocument/><ram:SpecifiedSupplyChainTradeDelivery>'
    '<ram:BilledQuantity unitCode="C62">2.0000</ram:BilledQuantity></ram:SpecifiedSupplyChainTradeDelivery>'
    '<ram:SpecifiedSupplyChainTradeSettlement/><ram:SpecifiedTradeProduct><ram:Name>Schrauben</ram:Name>'
    '</ram:SpecifiedTradeProduct></ram:IncludedSupplyChainTradeLineItem>'
    '</rsm:SpecifiedSupplyChainTradeTransaction></rsm:CrossIndustryDocument>\n')
copies = {
    "good": good,
    "unknown child": good.replace("<ram:Name>RECHNUNG</ram:Name>", "<ram:Name>RECHNUNG</ram:Name><ram:Foo/>"),
    "missing name": good.replace("<ram:Name>RECHNUNG</ram:Name>", ""),
    "children out of order": good.replace("<ram:ID>RE-1</ram:ID><ram:Name>RECHNUNG</ram:Name>",
                                          "<ram:Name>RECHNUNG</ram:Name><ram:ID>RE-1</ram:ID>"),
    "amount not a number": good.replace(">100.00<", ">1e3<", 1),
    "indicator not boolean": good.replace(
        "<ram:TypeCode>380</ram:TypeCode>",
        "<ram:TypeCode>380</ram:TypeCode>").replace(
        "</ram:IssueDateTime>", "</ram:IssueDateTime><ram:CopyIndicator><udt:Indicator>yes</udt:Indicator>"
        "</ram:CopyIndicator>"),
    "second header": good.replace("<rsm:SpecifiedSupplyChainTradeTransaction>",
                                  "<rsm:HeaderExchangedDocument/><rsm:SpecifiedSupplyChainTradeTransaction>"),
    "line item missing": good[:good.index("<ram:IncludedSupplyChainTradeLineItem>")] +
                         "</rsm:SpecifiedSupplyChainTradeTransaction></rsm:CrossIndustryDocument>\n",
}

failures = []
with tempfile.TemporaryDirectory() as folder:
    for name, text in copies.items():
        path = os.path.join(folder, name.replace(" ", "_") + ".xml")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        lint = subprocess.run(["xmllint", "--noout", "--schema", schema, path], capture_output=True)
        ours = subprocess.run([orvane, "zugferd", path, "--flags", "1"], capture_output=True, text=True)
        lines = [json.loads(line) for line in ours.stdout.splitlines() if line.strip()]
        if (lint.returncode == 0) != (ours.returncode == 0):
            failures.append(f"{name}: xmllint {lint.returncode}, orvane {ours.returncode}")
        if ours.returncode != 0 and not any(m["code"] == 1 and m["severity"] == "error" for m in lines):
            failures.append(f"{name}: no schema message in {ours.stdout!r}")
    path = os.path.join(folder, "good.xml")
    full = subprocess.run([orvane, "zugferd", path], capture_output=True, text=True)
    if full.returncode != 0 or full.stdout.strip():
        failures.append(f"good invoice, default flags: exit {full.returncode}, {full.stdout!r}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"orvane zugferd agrees with xmllint on {len(copies)} invoices")
