#!/usr/bin/env python3
"""`orvane afrun` over a form written here: the field's own action for the trigger, or the
script given, runs through one field event; the JSON line reports the event's outcome."""

import json
import os
import subprocess
import sys
import tempfile

orvane = sys.argv[1]


def pdf(fields):
    refs = " ".join(f"{5 + i} 0 R" for i in range(len(fields)))
    objects = ["<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [{refs}] >>",
               f"<< /Fields [{refs}] /DA (/Helv 0 Tf 0 g) >>"]
    objects += [f"<< /Type /Annot /Subtype /Widget /P 3 0 R /Rect [0 {30 * i} 100 {30 * i + 20}] {f} >>"
                for i, f in enumerate(fields)]
    out, offsets = b"%PDF-1.7\n", []
    for i, o in enumerate(objects):
        offsets.append(len(out))
        out += f"{i + 1} 0 obj\n{o}\nendobj\n".encode("latin-1")
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    out += b"".join(f"{o:010d} 00000 n \n".encode() for o in offsets)
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    return out


FIELDS = [
    r'/T (price) /FT /Tx /V (-1234.5) /AA << /F << /S /JavaScript /JS (AFNumber_Format\(2, 0, 2, 0, "\\u20ac", true\);) >> >>',
    r'/T (when) /FT /Tx /AA << /K << /S /JavaScript /JS (AFDate_KeystrokeEx\("dd.mm.yyyy"\);) >> >>',
    r'/T (a) /FT /Tx /V (1.5)',
    r'/T (b) /FT /Tx /V (2)',
    r'/T (sum) /FT /Tx /AA << /C << /S /JavaScript /JS (AFSimple_Calculate\("SUM", new Array \("a", "b"\)\);) >> >>',
]

CASES = [
    (["price", "--trigger", "format"], dict(result=0, value="(\u20ac 1,234.50)", rejected=False)),
    (["when", "--trigger", "keystroke", "--value", "31.02.2024"],
     dict(result=7, value="31.02.2024", rejected=True, message2="dd.mm.yyyy")),
    (["when", "--trigger", "keystroke", "--value", "29.02.2024"], dict(result=0, rejected=False)),
    (["sum", "--trigger", "calculate"], dict(result=0, value="3.500000")),
    (["when", "--trigger", "validate", "--value", "150", "--script", "AFRange_Validate(true, 0, true, 100);"],
     dict(result=4, rejected=True, message1="0", message2="100")),
    (["when", "--trigger", "format", "--value", "x"], dict(result=1, value="x")),
]

failures = []
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "form.pdf")
    with open(path, "wb") as f:
        f.write(pdf(FIELDS))
    for args, want in CASES:
        run = subprocess.run([orvane, "afrun", path] + args, capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            failures.append(f"{args}: exit {run.returncode}: {run.stderr.strip()}")
            continue
        got = json.loads(run.stdout)
        for key, value in want.items():
            if got.get(key) != value:
                failures.append(f"{args}: {key} is {got.get(key)!r}, want {value!r}")
    missing = subprocess.run([orvane, "afrun", path, "nope", "--trigger", "format"], capture_output=True)
    if missing.returncode != 1:
        failures.append(f"a field the form lacks: exit {missing.returncode}")
    usage = subprocess.run([orvane, "afrun", path, "price", "--trigger", "blur"], capture_output=True)
    if usage.returncode != 2:
        failures.append(f"an unknown trigger: exit {usage.returncode}")

for failure in failures:
    print(failure)
if failures:
    sys.exit(1)
print("orvane afrun reports the field events")
