#!/usr/bin/python3
"""A word-processing package of about 50 MB for opc_bench, written into OUT as large.docx.

pandoc writes the package; its document part is then grown to some 60 MB of varied paragraphs
(which deflate about tenfold) and 43 pictures of incompressible bytes are added beside it,
each with its relationship and content type, as a producer of picture-heavy reports writes them.
"""
import os
import random
import subprocess
import sys
import zipfile

out = os.path.abspath(sys.argv[1])
os.makedirs(out, exist_ok=True)
source = os.path.join(out, "source.md")
with open(source, "w") as f:
    f.write("# Report\n\nThe first paragraph.\n")
base = os.path.join(out, "base.docx")
subprocess.run(["pandoc", source, "-o", base], check=True)

random.seed(7)
words = ["alpha", "beta", "gamma", "delta", "report", "quarter", "growth", "Grüße", "figure", "table"]
with zipfile.ZipFile(base) as z:
    parts = {name: z.read(name) for name in z.namelist()}
body = []
for i in range(220000):
    text = " ".join(random.choice(words) for _ in range(28))
    body.append('<w:p><w:r><w:t xml:space="preserve">%d %s</w:t></w:r></w:p>' % (i, text))
document = parts["word/document.xml"].decode()
document = document.replace("<w:sectPr", "".join(body) + "<w:sectPr", 1)
parts["word/document.xml"] = document.encode()
rels = parts["word/_rels/document.xml.rels"].decode()
added = "".join('<Relationship Id="rIdPic%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                'relationships/image" Target="media/picture%d.png"/>' % (i, i) for i in range(43))
parts["word/_rels/document.xml.rels"] = rels.replace("</Relationships>", added + "</Relationships>").encode()
types = parts["[Content_Types].xml"].decode()
if 'Extension="png"' not in types:
    types = types.replace("</Types>", '<Default Extension="png" ContentType="image/png"/></Types>')
parts["[Content_Types].xml"] = types.encode()
with zipfile.ZipFile(os.path.join(out, "large.docx"), "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    for name, data in parts.items():
        z.writestr(name, data)
    for i in range(43):
        # Pictures are stored: their bytes do not deflate.
        z.writestr(zipfile.ZipInfo("word/media/picture%d.png" % i), random.randbytes(1 << 20), zipfile.ZIP_STORED)
