#!/usr/bin/python3
"""Main parts (word/document.xml) for the DOCX fuzzer, which places them in a package of fixed
styles, numbering, settings, a header (rIdH1), a footer (rIdF1), a picture (rIdImg) and an
external link (rIdLink).
    docx_seeds.py OUT_DIR"""

import os
import sys

NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"')


def doc(body, sect=None):
    sect = sect or ('<w:sectPr><w:headerReference w:type="default" r:id="rIdH1"/><w:footerReference w:type="default" '
                    'r:id="rIdF1"/><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" '
                    'w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>')
    return '<?xml version="1.0" encoding="UTF-8"?><w:document %s><w:body>%s%s</w:body></w:document>' % (NS, body, sect)


def p(text, ppr="", rpr=""):
    return '<w:p><w:pPr>%s</w:pPr><w:r><w:rPr>%s</w:rPr><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % (ppr, rpr, text)


TEXT = "The quick brown fox jumps over the lazy dog and keeps on running past the fence. " * 4


def cell(content, tcpr=""):
    return "<w:tc><w:tcPr>%s</w:tcPr>%s</w:tc>" % (tcpr, content)


def table(rows, cols=(2400, 2400, 2400)):
    grid = "".join('<w:gridCol w:w="%d"/>' % c for c in cols)
    return ('<w:tbl><w:tblPr><w:tblStyle w:val="Grid"/><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>%s</w:tblGrid>%s</w:tbl>'
            % (grid, "".join("<w:tr>%s</w:tr>" % "".join(r) for r in rows)))


PICTURE = ('<w:p><w:r><w:drawing><wp:inline><wp:extent cx="914400" cy="685800"/><wp:effectExtent l="0" t="0" r="0" b="0"/>'
           '<wp:docPr id="1" name="p"/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">'
           '<pic:pic><pic:nvPicPr><pic:cNvPr id="0" name="p"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rIdImg"/>'
           '<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="685800"/>'
           '</a:xfrm><a:prstGeom prst="rect"/></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>')

SEEDS = {
    "paragraphs": doc(p("Title", '<w:pStyle w:val="Heading1"/>') + p(TEXT, '<w:jc w:val="both"/>')
                      + p(TEXT, '<w:spacing w:line="360" w:lineRule="exact"/><w:ind w:firstLine="720"/>', "<w:b/><w:sz w:val='28'/>")
                      + p("Sub", '<w:pStyle w:val="Heading2"/>') + p(TEXT, '<w:jc w:val="center"/>')),
    "tabs": doc("".join(p("Name<w:tab/>12.50<w:tab/>right", '<w:tabs><w:tab w:val="decimal" w:pos="4320"/>'
                          '<w:tab w:val="right" w:leader="dot" w:pos="9000"/></w:tabs>').replace(
        '<w:t xml:space="preserve">Name<w:tab/>12.50<w:tab/>right</w:t>',
        '<w:t>Name</w:t><w:tab/><w:t>12.50</w:t><w:tab/><w:t>right</w:t>') for _ in range(5))),
    "lists": doc("".join(p("Item %d" % i, '<w:numPr><w:ilvl w:val="%d"/><w:numId w:val="%d"/></w:numPr>' % (i % 3, 1 + i % 4))
                         for i in range(12)) + p("Styled", '<w:pStyle w:val="ListPara"/>')),
    "tables": doc(table([[cell(p("Merged"), '<w:gridSpan w:val="2"/>'), cell(p("c"))],
                         [cell(p("Down"), '<w:vMerge w:val="restart"/>'), cell(p("b")), cell(p("c"))],
                         [cell(p(""), '<w:vMerge/>'), cell(table([[cell(p("inner")), cell(p("x"))]], (1000, 1000)) + p("")),
                          cell(p(TEXT))]])),
    "sections": doc(p(TEXT) + '<w:p><w:pPr><w:sectPr><w:titlePg/><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" '
                    'w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/><w:cols w:num="2" '
                    'w:space="720"/></w:sectPr></w:pPr><w:r><w:t>Closing the first section</w:t></w:r></w:p>'
                    + p(TEXT) + '<w:p><w:r><w:br w:type="column"/></w:r><w:r><w:br w:type="page"/></w:r></w:p>' + p(TEXT),
                    '<w:sectPr><w:type w:val="nextPage"/><w:headerReference w:type="even" r:id="rIdH1"/><w:pgSz w:w="15840" '
                    'w:h="12240" w:orient="landscape"/><w:pgMar w:top="720" w:right="720" w:bottom="720" w:left="720" '
                    'w:header="360" w:footer="360" w:gutter="0"/></w:sectPr>'),
    "inline": doc('<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val="Table of Contents"/></w:docPartObj></w:sdtPr>'
                  '<w:sdtContent>' + p("Contents entry") + '</w:sdtContent></w:sdt>'
                  '<w:p><w:bookmarkStart w:id="0" w:name="here"/><w:hyperlink r:id="rIdLink"><w:r><w:t>link</w:t></w:r></w:hyperlink>'
                  '<w:hyperlink w:anchor="here"><w:r><w:t> back</w:t></w:r></w:hyperlink><w:bookmarkEnd w:id="0"/>'
                  '<w:ins w:id="1" w:author="a"><w:r><w:t> inserted</w:t></w:r></w:ins><w:del w:id="2" w:author="a"><w:r>'
                  '<w:delText>deleted</w:delText></w:r></w:del><w:fldSimple w:instr=" PAGE "><w:r><w:t>1</w:t></w:r></w:fldSimple>'
                  '<w:r><w:footnoteReference w:id="1"/></w:r><w:smartTag><w:r><w:t> tagged</w:t></w:r></w:smartTag></w:p>'
                  + PICTURE + p(TEXT * 3)),
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, text in SEEDS.items():
        with open(os.path.join(out, name + ".xml"), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
