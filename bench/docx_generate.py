#!/usr/bin/python3
"""Writes a DOCX of about 100 Letter pages (101 as LibreOffice lays it out) for the layout benchmark: headings, justified body
text, numbered and bulleted lists, and a table every few pages, with a numbered footer.
    docx_generate.py OUT.docx [CHAPTERS]"""

import random
import sys
import zipfile

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
CT = "application/vnd.openxmlformats-officedocument.wordprocessingml."
VOCAB = ("amber basin cedar delta ember fjord garnet harbor island juniper kestrel lantern meadow nectar orchid "
         "pebble quarry river summit thicket umber valley willow yonder zephyr anchor bridge canyon dune estuary "
         "forest glacier hollow inlet jetty knoll lagoon marsh north ocean prairie quartz ridge spring tundra").split()


def sentence(r, n):
    return " ".join(r.choice(VOCAB) for _ in range(n)).capitalize() + "."


def para(text, style=None, num=None):
    ppr = ""
    if style:
        ppr += '<w:pStyle w:val="%s"/>' % style
    if num:
        ppr += '<w:numPr><w:ilvl w:val="%d"/><w:numId w:val="%d"/></w:numPr>' % num
    return '<w:p><w:pPr>%s</w:pPr><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % (ppr, text)


def table(r, rows, cols=4):
    width = 9360 // cols
    grid = "".join('<w:gridCol w:w="%d"/>' % width for _ in range(cols))
    body = "".join("<w:tr>%s</w:tr>" % "".join('<w:tc><w:tcPr><w:tcW w:w="%d" w:type="dxa"/></w:tcPr>%s</w:tc>'
                                               % (width, para(sentence(r, r.randint(2, 9)))) for _ in range(cols))
                   for _ in range(rows))
    return ('<w:tbl><w:tblPr><w:tblW w:w="9360" w:type="dxa"/><w:tblBorders><w:insideH w:val="single" w:sz="4"/>'
            '</w:tblBorders></w:tblPr><w:tblGrid>%s</w:tblGrid>%s</w:tbl>' % (grid, body))


def main():
    out = sys.argv[1]
    chapters = int(sys.argv[2]) if len(sys.argv) > 2 else 43
    r = random.Random(96)
    body = []
    for c in range(chapters):
        body.append(para("Chapter %d %s" % (c + 1, sentence(r, 3)), "Heading1"))
        for _ in range(6):
            body.append(para(" ".join(sentence(r, r.randint(8, 20)) for _ in range(5)), "Body"))
        for i in range(8):
            body.append(para(sentence(r, r.randint(6, 14)), None, (i % 2, 1)))
        body.append(table(r, 12))
        for i in range(5):
            body.append(para(sentence(r, r.randint(6, 12)), None, (0, 2)))
        for _ in range(4):
            body.append(para(" ".join(sentence(r, r.randint(8, 20)) for _ in range(5)), "Body"))
    sect = ('<w:sectPr><w:footerReference w:type="default" r:id="rId4"/><w:pgSz w:w="12240" w:h="15840"/>'
            '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>')
    document = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document %s><w:body>%s%s</w:body></w:document>' % (
        W, "".join(body), sect)
    styles = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles %s><w:docDefaults><w:rPrDefault><w:rPr>'
              '<w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif"/><w:sz w:val="22"/></w:rPr></w:rPrDefault>'
              '<w:pPrDefault><w:pPr><w:spacing w:after="120"/></w:pPr></w:pPrDefault></w:docDefaults>'
              '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
              '<w:style w:type="paragraph" w:styleId="Body"><w:basedOn w:val="Normal"/><w:pPr><w:jc w:val="both"/></w:pPr></w:style>'
              '<w:style w:type="paragraph" w:styleId="Heading1"><w:basedOn w:val="Normal"/><w:pPr><w:keepNext/>'
              '<w:spacing w:before="360" w:after="120"/></w:pPr><w:rPr><w:rFonts w:ascii="Liberation Sans" '
              'w:hAnsi="Liberation Sans"/><w:b/><w:sz w:val="32"/></w:rPr></w:style></w:styles>' % W)
    lvl = lambda i, fmt, text: ('<w:lvl w:ilvl="%d"><w:start w:val="1"/><w:numFmt w:val="%s"/><w:lvlText w:val="%s"/>'
                                '<w:pPr><w:ind w:left="%d" w:hanging="360"/></w:pPr></w:lvl>' % (i, fmt, text, 720 * (i + 1)))
    numbering = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:numbering %s>'
                 '<w:abstractNum w:abstractNumId="0">%s%s</w:abstractNum>'
                 '<w:abstractNum w:abstractNumId="1">%s</w:abstractNum>'
                 '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>'
                 '</w:numbering>' % (W, lvl(0, "decimal", "%1."), lvl(1, "decimal", "%1.%2."), lvl(0, "bullet", "-")))
    footer = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:ftr %s><w:p><w:pPr><w:jc w:val="center"/></w:pPr>'
              '<w:r><w:t xml:space="preserve">Page </w:t></w:r><w:fldSimple w:instr=" PAGE "><w:r><w:t>1</w:t></w:r>'
              '</w:fldSimple></w:p></w:ftr>' % W)
    settings = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:settings %s><w:defaultTabStop w:val="720"/>'
                '</w:settings>' % W)
    rels = "".join('<Relationship Id="rId%d" Type="%s%s" Target="%s"/>' % (i, REL, t, n) for i, (t, n) in enumerate(
        [("styles", "styles.xml"), ("numbering", "numbering.xml"), ("settings", "settings.xml"), ("footer", "footer1.xml")], 1))
    types = "".join('<Override PartName="/word/%s.xml" ContentType="%s%s+xml"/>' % (n, CT, t) for n, t in (
        ("document", "document.main"), ("styles", "styles"), ("numbering", "numbering"), ("settings", "settings"),
        ("footer1", "footer")))
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
                   'package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
                   'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>%s</Types>' % types)
        z.writestr("_rels/.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
                   'package/2006/relationships"><Relationship Id="rId1" Type="%sofficeDocument" Target="word/document.xml"/>'
                   '</Relationships>' % REL)
        z.writestr("word/_rels/document.xml.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://'
                   'schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>' % rels)
        for name, text in (("document", document), ("styles", styles), ("numbering", numbering), ("settings", settings),
                           ("footer1", footer)):
            z.writestr("word/%s.xml" % name, text)


if __name__ == "__main__":
    main()
