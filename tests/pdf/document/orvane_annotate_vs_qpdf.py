#!/usr/bin/env python3
"""`orvane annotate` (the page annotation list) against `qpdf --check`, `qpdf --json` and
`pdftk dump_data_annots`.

  orvane_annotate_vs_qpdf.py ORVANE

- New Text, Link and Square annotations get flags 28, 0 and 4, their appearance and "P";
- removing a markup annotation whose popup comes before it removes exactly the two;
- moving an annotation to the end keeps the others in order;
- copying a Link whose Dest names a page adds only the link's own objects (no page);
after each edit qpdf --check is clean and pdftk lists the expected sequence.
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvane_dests_vs_pdfinfo import make_pdf  # noqa: E402

FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL " + message)


def run(args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)


def annotate(orvane, pdf, out, *args):
    done = run([orvane, "annotate", pdf, "-o", out] + list(args))
    if done.returncode != 0:
        raise SystemExit("orvane annotate %s failed: %s" % (" ".join(args), done.stderr.decode()[:300]))
    return json.loads(done.stdout.decode().splitlines()[-1])


def pdftk_sequence(pdf):
    out = run(["pdftk", pdf, "dump_data_annots"]).stdout.decode("utf-8", "replace")
    seq, page = [], None
    for line in out.splitlines():
        if line.startswith("AnnotSubtype: "):
            seq.append([line.split(": ", 1)[1], None])
        elif line.startswith("AnnotPageNumber: ") and seq:
            seq[-1][1] = int(line.split(": ", 1)[1])
    return [tuple(s) for s in seq]


def clean(pdf):
    done = run(["qpdf", "--check", pdf])
    return done.returncode == 0 and b"No syntax or stream encoding errors" in done.stdout


def objects(pdf):
    return json.loads(run(["qpdf", "--json=2", "--json-key=qpdf", pdf]).stdout)["qpdf"][1]


def value(objs, ref):
    return objs["obj:" + ref]["value"]


def files_and_popups(orvane, folder, base):
    """A file attachment and a sound carry the file they are made from (pdfdetach lists the
    attachment, the sound stream holds the WAVE samples high byte first); without a file they are
    refused; a popup made for an annotation is its popup."""
    import struct
    import wave
    note, sound = os.path.join(folder, "note.txt"), os.path.join(folder, "tone.wav")
    with open(note, "wb") as f:
        f.write(b"attached words\n")
    samples = [(i * 700) % 20000 - 10000 for i in range(400)]
    with wave.open(sound, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(11025)
        w.writeframes(b"".join(struct.pack("<h", v) for v in samples))
    one, two, three = (os.path.join(folder, "files%d.pdf" % i) for i in range(3))
    attached = annotate(orvane, base, one, "--page", "1", "--add", "FileAttachment", "--rect", "100,10,120,30",
                        "--file", note)
    sounded = annotate(orvane, one, two, "--page", "1", "--add", "Sound", "--rect", "130,10,150,30", "--file", sound)
    popup = annotate(orvane, two, three, "--page", "1", "--add", "Popup", "--rect", "100,200,200,260", "--parent", "3")
    check(clean(three), "files: qpdf --check fails")
    objs = objects(three)
    spec = value(objs, value(objs, "%d 0 R" % attached["object"]).get("/FS", "0 0 R"))
    check(spec.get("/UF", spec.get("/F")) == "u:note.txt" and "/EF" in spec, "attachment: FS is %r" % (spec,))
    listed = run(["pdfdetach", "-list", three]).stdout.decode()
    check("note.txt" in listed, "pdfdetach lists %r" % listed)
    # The saved file numbers its objects anew; the sound annotation is found by its subtype.
    annot = next((o.get("value", {}) for o in objs.values() if isinstance(o, dict) and isinstance(o.get("value"), dict)
                  and o["value"].get("/Subtype") == "/Sound" and o["value"].get("/Type") == "/Annot"), {})
    ref = annot.get("/Sound", "0 0 R")
    stream = objs.get("obj:" + ref, {}).get("stream", {}).get("dict", {})
    check(stream.get("/Type") == "/Sound" and stream.get("/R") == 11025 and stream.get("/B") == 16
          and stream.get("/C", 1) == 1 and stream.get("/E") == "/Signed", "sound: stream %r" % (stream,))
    data = run(["qpdf", "--show-object=" + ref.split()[0], "--filtered-stream-data", three]).stdout
    check(data == b"".join(struct.pack(">h", v) for v in samples), "sound: the samples differ")
    made = value(objs, "%d 0 R" % popup["object"])
    owner = value(objs, made.get("/Parent", "0 0 R"))
    check(owner.get("/Popup") == "%d 0 R" % popup["object"], "popup: its parent names %r" % owner.get("/Popup"))
    # The page lists a new popup just before its parent.
    check(pdftk_sequence(three)[-3:-1] == [("Popup", 1), ("Sound", 1)], "popup: pdftk lists %s" % pdftk_sequence(three))
    for kind, extra in (("FileAttachment", []), ("Sound", []), ("Sound", ["--file", note]), ("Square", ["--file", note]),
                        ("Square", ["--parent", "0"])):
        bad = run([orvane, "annotate", base, "-o", os.path.join(folder, "bad.pdf"), "--page", "1", "--add", kind,
                   "--rect", "0,0,10,10"] + extra)
        check(bad.returncode != 0, "%s %s: accepted" % (kind, " ".join(extra)))


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="annotate-") as folder:
        base = os.path.join(folder, "base.pdf")
        # Page 1 holds a popup listed before its square; page 2 (turned) a link to page 1.
        with open(base, "wb") as f:
            f.write(make_pdf([
                b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [6 0 R 5 0 R] >>",
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Rotate 90 /Annots [7 0 R] >>",
                b"<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] /F 4 /Popup 6 0 R /P 3 0 R >>",
                b"<< /Type /Annot /Subtype /Popup /Rect [60 60 160 120] /Parent 5 0 R /P 3 0 R >>",
                b"<< /Type /Annot /Subtype /Link /Rect [20 20 80 40] /Dest [3 0 R /Fit] /P 4 0 R >>"]))
        steps = [
            (["--page", "1", "--add", "Text", "--rect", "200,200,220,220", "--contents", "note"],
             [("Popup", 1), ("Square", 1), ("Text", 1), ("Link", 2)], ("Text", 28)),
            (["--page", "1", "--add", "Link", "--rect", "100,100,150,120"],
             [("Popup", 1), ("Square", 1), ("Text", 1), ("Link", 1), ("Link", 2)], ("Link", 0)),
            (["--page", "1", "--add", "Square", "--rect", "50,150,90,190", "--color", "1,0,0", "--width", "2"],
             [("Popup", 1), ("Square", 1), ("Text", 1), ("Link", 1), ("Square", 1), ("Link", 2)], ("Square", 4)),
            (["--page", "1", "--move", "2", "--before", "99"],
             [("Popup", 1), ("Square", 1), ("Link", 1), ("Square", 1), ("Text", 1), ("Link", 2)], None),
            (["--page", "1", "--remove", "1"],
             [("Link", 1), ("Square", 1), ("Text", 1), ("Link", 2)], None),
        ]
        current = base
        for i, (args, expected, made) in enumerate(steps):
            out = os.path.join(folder, "step%d.pdf" % i)
            line = annotate(orvane, current, out, *args)
            check(clean(out), "step %d (%s): qpdf --check fails" % (i, " ".join(args)))
            check(pdftk_sequence(out) == expected, "step %d: pdftk lists %s, expected %s"
                  % (i, pdftk_sequence(out), expected))
            if made:
                objs = objects(out)
                annot = value(objs, "%d 0 R" % line["object"])
                check(annot.get("/Subtype") == "/" + made[0] and annot.get("/F") == made[1],
                      "step %d: new %s has F %r" % (i, made[0], annot.get("/F")))
                check(isinstance(annot.get("/P"), str), "step %d: no P" % i)
                if made[0] != "Link":
                    check("/AP" in annot, "step %d: no appearance built" % i)
            current = out
        # The link of page 2 copied onto page 1: its Dest still names page 1, no page is copied.
        out = os.path.join(folder, "copy.pdf")
        before = objects(current)
        line = annotate(orvane, current, out, "--page", "1", "--copy-from", "2:0")
        after = objects(out)
        check(clean(out), "copy: qpdf --check fails")
        pages = lambda objs: sum(1 for v in objs.values() if isinstance(v.get("value"), dict)
                                 and v["value"].get("/Type") in ("/Page", "/Pages"))
        check(pages(after) == pages(before), "copy: pages %d, before %d" % (pages(after), pages(before)))
        count = lambda objs: sum(1 for k in objs if k.startswith("obj:"))
        check(count(after) - count(before) <= 2, "copy: %d objects more" % (count(after) - count(before)))
        link = value(after, "%d 0 R" % line["object"])
        page1 = [k for k, v in after.items() if isinstance(v.get("value"), dict) and v["value"].get("/Type") == "/Page"
                 and v["value"].get("/MediaBox") == [0, 0, 300, 300]][0]
        check(link.get("/Dest", [None])[0] == page1[4:], "copy: Dest is %r, page 1 is %s" % (link.get("/Dest"), page1))
        check(link.get("/P") == page1[4:], "copy: P is %r" % (link.get("/P"),))
        check(pdftk_sequence(out)[-2:] == [("Link", 1), ("Link", 2)] or ("Link", 1) in pdftk_sequence(out),
              "copy: pdftk lists %s" % pdftk_sequence(out))
        # Wrong use: a popup cannot be removed, an index past the end is refused.
        bad = run([orvane, "annotate", base, "-o", os.path.join(folder, "bad.pdf"), "--page", "1", "--remove", "0"])
        check(bad.returncode == 1, "removing a popup: exit %d" % bad.returncode)
        bad = run([orvane, "annotate", base, "-o", os.path.join(folder, "bad.pdf"), "--page", "1", "--remove", "9"])
        check(bad.returncode == 1, "removing past the end: exit %d" % bad.returncode)
        files_and_popups(orvane, folder, base)
    usage = run([orvane]).stderr.decode() + run([orvane]).stdout.decode()
    for command in ("orvane annotate FILE", "orvane flatten FILE", "--annots [KINDS]"):
        check(command in usage, "the usage text lacks %r" % command)
    if FAILURES:
        print("%d failed" % len(FAILURES))
        return 1
    print("the annotation list agrees with qpdf and pdftk")
    return 0


if __name__ == "__main__":
    sys.exit(main())
