#!/usr/bin/python3
"""Writes the e-invoice fixtures into OUTDIR: a PDF/A base made by Ghostscript, CII invoice XML
of every profile (versions 2 to 4 valid against the UN/CEFACT D16B schema), ZUGFeRD 1.0 XML,
invoice PDFs made with pikepdf (attachment, relationship, AF, an XMP packet written here) and
broken copies of them, and one invoice PDF whose attachment inflates to 1 GB."""

import os
import subprocess
import sys
import zlib

import pikepdf
from pikepdf import Array, Dictionary, Name, String

OUT = None

NS = {
    2: ("urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100",
        "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100",
        "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100",
        "urn:un:unece:uncefact:data:standard:QualifiedDataType:100"),
    1: ("urn:ferd:CrossIndustryDocument:invoice:1p0",
        "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12",
        "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:15",
        "urn:un:unece:uncefact:data:standard:QualifiedDataType:12"),
}

# version, profile name, profile number, guideline ID
PROFILES = [
    (1, "basic", 3, "urn:ferd:CrossIndustryDocument:invoice:1p0:basic"),
    (1, "comfort", 4, "urn:ferd:CrossIndustryDocument:invoice:1p0:comfort"),
    (1, "extended", 5, "urn:ferd:CrossIndustryDocument:invoice:1p0:extended"),
    (2, "minimum", 1, "urn:zugferd.de:2p0:minimum"),
    (2, "basicwl", 2, "urn:zugferd.de:2p0:basicwl"),
    (2, "basic", 3, "urn:cen.eu:en16931:2017#compliant#urn:zugferd.de:2p0:basic"),
    (2, "en16931", 4, "urn:cen.eu:en16931:2017"),
    (2, "extended", 5, "urn:cen.eu:en16931:2017#conformant#urn:zugferd.de:2p0:extended"),
    (3, "minimum", 1, "urn:factur-x.eu:1p0:minimum"),
    (3, "basicwl", 2, "urn:factur-x.eu:1p0:basicwl"),
    (3, "basic", 3, "urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic"),
    (3, "en16931", 4, "urn:cen.eu:en16931:2017"),
    (3, "extended", 5, "urn:cen.eu:en16931:2017#conformant#urn:factur-x.eu:1p0:extended"),
    (4, "xrechnung", 4, "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0"),
]


def cii_xml(version, guideline):
    rsm, ram, udt, qdt = NS[1 if version == 1 else 2]
    if version == 1:
        return f"""<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryDocument xmlns:rsm="{rsm}" xmlns:ram="{ram}" xmlns:udt="{udt}">
<rsm:SpecifiedExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>{guideline}</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter></rsm:SpecifiedExchangedDocumentContext>
<rsm:HeaderExchangedDocument><ram:ID>INV-1</ram:ID><ram:TypeCode>380</ram:TypeCode><ram:IssueDateTime><udt:DateTimeString format="102">20240101</udt:DateTimeString></ram:IssueDateTime></rsm:HeaderExchangedDocument>
<rsm:SpecifiedSupplyChainTradeTransaction/>
</rsm:CrossIndustryDocument>
""".encode()
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="{rsm}" xmlns:ram="{ram}" xmlns:udt="{udt}" xmlns:qdt="{qdt}">
<rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>{guideline}</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>
<rsm:ExchangedDocument><ram:ID>INV-1</ram:ID><ram:TypeCode>380</ram:TypeCode><ram:IssueDateTime><udt:DateTimeString format="102">20240101</udt:DateTimeString></ram:IssueDateTime></rsm:ExchangedDocument>
<rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeAgreement/><ram:ApplicableHeaderTradeDelivery/><ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode></ram:ApplicableHeaderTradeSettlement></rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>
""".encode()


SCHEMES = {
    1: ("urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#", "zf", "1.0", "ZUGFeRD-invoice.xml",
        "ZUGFeRD PDFA Extension Schema"),
    2: ("urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#", "zf", "2p0", "zugferd-invoice.xml",
        "ZUGFeRD PDFA Extension Schema"),
    3: ("urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#", "fx", "1.0", "factur-x.xml",
        "Factur-X PDFA Extension Schema"),
}
LEVELS = {1: "MINIMUM", 2: "BASIC WL", 3: "BASIC", 4: "EN 16931", 5: "EXTENDED"}
LEVELS1 = {3: "BASIC", 4: "COMFORT", 5: "EXTENDED"}


def packet(version, profile, part="3", inner=False, version_text=None, ext_prefix=None, other=False):
    uri, prefix, ver, name, schema = SCHEMES[version]
    level = (LEVELS1 if version == 1 else LEVELS)[profile]
    ver = version_text or ver
    ext_prefix = ext_prefix or prefix

    def prop(n, d):
        body = (f"<pdfaProperty:name>{n}</pdfaProperty:name><pdfaProperty:valueType>Text</pdfaProperty:valueType>"
                f"<pdfaProperty:category>external</pdfaProperty:category>"
                f"<pdfaProperty:description>{d}</pdfaProperty:description>")
        return (f"<rdf:li><rdf:Description>{body}</rdf:Description></rdf:li>" if inner
                else f'<rdf:li rdf:parseType="Resource">{body}</rdf:li>')

    def description(u, p, s, props):
        body = (f"<pdfaSchema:schema>{s}</pdfaSchema:schema><pdfaSchema:namespaceURI>{u}</pdfaSchema:namespaceURI>"
                f"<pdfaSchema:prefix>{p}</pdfaSchema:prefix><pdfaSchema:property><rdf:Seq>{props}</rdf:Seq>"
                f"</pdfaSchema:property>")
        return (f"<rdf:li><rdf:Description>{body}</rdf:Description></rdf:li>" if inner
                else f'<rdf:li rdf:parseType="Resource">{body}</rdf:li>')

    props = "".join(prop(n, d) for n, d in [("DocumentFileName", "file name"), ("DocumentType", "INVOICE"),
                                           ("Version", "version"), ("ConformanceLevel", "level")])
    descriptions = description(uri, ext_prefix, schema, props)
    if other:
        descriptions = description("urn:example:other#", "oth", "Other Schema", prop("Thing", "a thing")) + descriptions
    text = f"""<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/"><pdfaid:part>{part}</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance></rdf:Description>
<rdf:Description rdf:about="" xmlns:inv{version}="{uri}"><inv{version}:DocumentType>INVOICE</inv{version}:DocumentType><inv{version}:DocumentFileName>{name}</inv{version}:DocumentFileName><inv{version}:Version>{ver}</inv{version}:Version><inv{version}:ConformanceLevel>{level}</inv{version}:ConformanceLevel></rdf:Description>
<rdf:Description rdf:about="" xmlns:pdfaExtension="http://www.aiim.org/pdfa/ns/extension/" xmlns:pdfaSchema="http://www.aiim.org/pdfa/ns/schema#" xmlns:pdfaProperty="http://www.aiim.org/pdfa/ns/property#"><pdfaExtension:schemas><rdf:Bag>{descriptions}</rdf:Bag></pdfaExtension:schemas></rdf:Description>
</rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>"""
    return text.encode("utf-8")


def invoice_pdf(path, xml, version, profile, *, meta=None, attach=True, mime="text/xml", rel=None,
                raw_attachment=None, name=None, base=None):
    pdf = pikepdf.open(base or os.path.join(OUT, "base.pdf"))
    if meta is None:
        meta = packet(version, profile)
    if meta is not False:
        pdf.Root.Metadata = pdf.make_indirect(
            pikepdf.Stream(pdf, meta, Type=Name.Metadata, Subtype=Name.XML))
    elif "/Metadata" in pdf.Root:
        del pdf.Root.Metadata
    if attach:
        name = name or SCHEMES[min(version, 3)][3]
        if rel is None:
            rel = "Data" if profile in (1, 2) else "Alternative"
        data = raw_attachment if raw_attachment is not None else zlib.compress(xml)
        size = 1 << 30 if raw_attachment is not None else len(xml)
        ef = pikepdf.Stream(pdf, b"")
        ef.write(data, filter=Name.FlateDecode)
        ef.Type = Name.EmbeddedFile
        ef.Subtype = Name("/" + mime)
        ef.Params = Dictionary(Size=size, ModDate=String("D:20240101000000Z"))
        spec = pdf.make_indirect(Dictionary(Type=Name.Filespec, F=String(name), UF=String(name),
                                            EF=Dictionary(F=pdf.make_indirect(ef), UF=pdf.make_indirect(ef)),
                                            AFRelationship=Name("/" + rel)))
        pdf.Root.Names = Dictionary(EmbeddedFiles=Dictionary(Names=Array([String(name), spec])))
        pdf.Root.AF = Array([spec])
    pdf.save(path, compress_streams=False, stream_decode_level=pikepdf.StreamDecodeLevel.none)


def make_base(base):
    subprocess.run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-dPDFA=2", "-dPDFACompatibilityPolicy=1",
                    "-sColorConversionStrategy=RGB", "-sDEVICE=pdfwrite", "-o", base, "-c",
                    "/Helvetica findfont 24 scalefont setfont 72 720 moveto (Invoice INV-1) show showpage"],
                   check=True)


def main():
    base = os.path.join(OUT, "base.pdf")
    make_base(base)
    for version, pname, profile, guideline in PROFILES:
        xml = cii_xml(version, guideline)
        with open(os.path.join(OUT, f"v{version}_{pname}.xml"), "wb") as f:
            f.write(xml)
        if version == 4:
            continue
        invoice_pdf(os.path.join(OUT, f"pk_v{version}_{pname}.pdf"), xml, version, profile)
    # Structure forms and prefixes: descriptions in the inner form, with another schema beside.
    fx = cii_xml(3, "urn:cen.eu:en16931:2017")
    invoice_pdf(os.path.join(OUT, "pk_inner.pdf"), fx, 3, 4, meta=packet(3, 4, inner=True, other=True))
    invoice_pdf(os.path.join(OUT, "pk_other.pdf"), fx, 3, 4, meta=packet(3, 4, other=True))
    # Broken copies.
    broken = {
        "no_packet": dict(meta=False),
        "invalid13": dict(meta=packet(3, 4, part="three")),
        "part2": dict(meta=packet(3, 4, part="2")),
        "fx_version": dict(meta=packet(3, 4, version_text="2p0")),
        "fx_zf_prefix": dict(meta=packet(3, 4, ext_prefix="zf")),
        "no_attachment": dict(attach=False),
        "text_plain": dict(mime="text/plain"),
        "unspecified": dict(rel="Unspecified"),
    }
    for key, args in broken.items():
        invoice_pdf(os.path.join(OUT, f"broken_{key}.pdf"), fx, 3, 4, **args)
    basic = cii_xml(3, "urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic")
    invoice_pdf(os.path.join(OUT, "broken_other_profile.pdf"), basic, 3, 4)
    subprocess.run(["qpdf", "--encrypt", "", "owner", "256", "--", os.path.join(OUT, "pk_v3_en16931.pdf"),
                    os.path.join(OUT, "broken_encrypted.pdf")], check=True)
    # 1 GB of blanks behind a megabyte of Flate data.
    deflate = zlib.compressobj(9)
    chunk = b" " * (1 << 24)
    parts = [deflate.compress(chunk) for _ in range(64)]
    parts.append(deflate.flush())
    invoice_pdf(os.path.join(OUT, "bomb.pdf"), fx, 3, 4, raw_attachment=b"".join(parts))


if __name__ == "__main__":
    OUT = sys.argv[1]
    os.makedirs(OUT, exist_ok=True)
    main()
