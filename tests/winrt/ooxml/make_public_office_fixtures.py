#!/usr/bin/env python3
"""Office packages for the public OOXML classes, written into OUT from pandoc's document in OPC:
a copy whose custom properties hold one value of each type, and a package whose main part has
a content type of no known kind.
"""
import os
import sys
import zipfile

opc, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)

custom = ('<?xml version="1.0" encoding="UTF-8"?>'
          '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/custom-properties" '
          'xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">'
          '<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="2" name="Project">'
          '<vt:lpwstr>Grüße</vt:lpwstr></property>'
          '<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="3" name="Count">'
          '<vt:i4>42</vt:i4></property>'
          '<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="4" name="When">'
          '<vt:filetime>2021-03-04T05:06:07Z</vt:filetime></property>'
          '<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="5" name="Flag">'
          '<vt:bool>false</vt:bool></property></Properties>')
with zipfile.ZipFile(os.path.join(opc, "pandoc.docx")) as source, \
        zipfile.ZipFile(os.path.join(out, "custom.docx"), "w", zipfile.ZIP_DEFLATED) as target:
    for info in source.infolist():
        data = source.read(info.filename)
        if info.filename == "docProps/custom.xml":
            data = custom.encode()
        target.writestr(info.filename, data)

with zipfile.ZipFile(os.path.join(out, "other.zip"), "w") as z:
    z.writestr("[Content_Types].xml",
               '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
               '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
               '<Default Extension="xml" ContentType="application/xml"/></Types>')
    z.writestr("_rels/.rels",
               '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               '<Relationship Id="r1" Target="main.xml" Type="http://schemas.openxmlformats.org/'
               'officeDocument/2006/relationships/officeDocument"/></Relationships>')
    z.writestr("main.xml", "<main/>")
print("packages written to", out)
