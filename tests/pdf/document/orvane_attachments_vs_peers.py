#!/usr/bin/env python3
"""`orvane attach` and `orvane detach` against qpdf and pdfdetach: the bytes of 0 B, 1 B, 5 MB
and binary files come back equal through `qpdf --show-attachment` and `pdfdetach -save N`, on a
plain file, on a file qpdf encrypted with AES-256 and on our own encrypted save; qpdf lists our
dates and sees the associated-file relationship; `orvane detach` writes the same bytes."""
import json
import os
import random
import subprocess
import sys
import tempfile


def run(*args, **kw):
    return subprocess.run(list(args), check=True, capture_output=True, **kw).stdout


def base_pdf(path, objects=None):
    objects = objects or [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"]
    out = b"%PDF-1.7\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def annotation_pdf(path):
    # Two FileAttachment annotations on the second page, one of them with a name the tree's file
    # has too; the file of a third annotation is only named, not embedded.
    def annot(spec):
        return b"<< /Type /Annot /Subtype /FileAttachment /Rect [10 10 30 30] /FS " + spec + b" >>"

    def embedded(data):
        return b"<< /Type /EmbeddedFile /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [5 0 R 6 0 R 7 0 R] >>",
               annot(b"<< /Type /Filespec /F (notes.txt) /UF (notes.txt) /EF << /F 8 0 R >> >>"),
               annot(b"<< /Type /Filespec /F (one.txt) /EF << /F 9 0 R >> >>"),
               annot(b"(elsewhere.txt)"),
               embedded(b"annotated notes"), embedded(b"the annotation's one")]
    base_pdf(path, objects)


def check_file(pdf, sources, password=None):
    qpdf_pw = ["--password=" + password] if password else []
    listing = run("qpdf", *qpdf_pw, "--list-attachments", "--verbose", pdf).decode()
    if "creation date: D:" not in listing or "modification date: D:" not in listing:
        sys.exit("qpdf lists no dates:\n" + listing)
    # pdfdetach numbers the files in key order, as the tree holds them.
    names = sorted(sources)
    for number, name in enumerate(names, 1):
        expected = open(sources[name], "rb").read()
        shown = run("qpdf", *qpdf_pw, "--show-attachment=" + name, pdf)
        if shown != expected:
            sys.exit("%s: qpdf shows %d bytes of %s, expected %d" % (pdf, len(shown), name, len(expected)))
        with tempfile.TemporaryDirectory() as out:
            target = os.path.join(out, "f")
            pdfdetach_pw = ["-upw", password] if password else []
            run("pdfdetach", *pdfdetach_pw, "-save", str(number), "-o", target, pdf)
            if open(target, "rb").read() != expected:
                sys.exit("%s: pdfdetach -save %d differs from %s" % (pdf, number, name))
    doc = json.loads(run("qpdf", *qpdf_pw, "--json=2", "--json-key=qpdf", pdf))
    objects = doc["qpdf"][1]
    sizes = {}
    relationships = 0
    for value in objects.values():
        body = value.get("value") or value.get("stream", {}).get("dict") or {}
        if isinstance(body, dict):
            if body.get("/AFRelationship") == "/Data":
                relationships += 1
            if "/Size" in body and "/ModDate" in body:
                sizes.setdefault(body["/Size"], 0)
                sizes[body["/Size"]] += 1
    for name, path in sources.items():
        if os.path.getsize(path) not in sizes:
            sys.exit("%s: no Params with Size %d for %s" % (pdf, os.path.getsize(path), name))
    if relationships != len(sources):
        sys.exit("%s: %d files with AFRelationship /Data, expected %d" % (pdf, relationships, len(sources)))


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        rng = random.Random(7)
        sources = {"empty.bin": b"", "one.txt": b"x", "large.bin": bytes(rng.getrandbits(8) for _ in range(5000000)),
                   "binary.dat": bytes(range(256)) * 3}
        paths = {}
        for name, data in sources.items():
            paths[name] = os.path.join(work, name)
            with open(paths[name], "wb") as f:
                f.write(data)
        base = os.path.join(work, "base.pdf")
        base_pdf(base)
        files = [paths[n] for n in sources]

        plain = os.path.join(work, "plain.pdf")
        run(orvane, "attach", base, *files, "--desc", "test file", "--relationship", "Data", "-o", plain)
        run("qpdf", "--check", plain)
        check_file(plain, paths)

        encrypted_in = os.path.join(work, "enc-in.pdf")
        run("qpdf", "--encrypt", "u", "o", "256", "--", base, encrypted_in)
        encrypted_attached = os.path.join(work, "enc-attached.pdf")
        run(orvane, "attach", encrypted_in, *files, "--relationship", "Data", "-o", encrypted_attached,
            "--password", "u")
        check_file(encrypted_attached, paths, "u")

        ours = os.path.join(work, "ours-encrypted.pdf")
        run(orvane, "save", plain, ours, "--encrypt", "aes-256", "--user-password", "u", "--owner-password", "o")
        check_file(ours, paths, "u")

        out = os.path.join(work, "out")
        os.mkdir(out)
        run(orvane, "detach", ours, "--all", "-o", out, "--password", "u")
        for name, path in paths.items():
            if open(os.path.join(out, name), "rb").read() != open(path, "rb").read():
                sys.exit("detach wrote other bytes for " + name)

        # --all writes the files of FileAttachment annotations as well, as pdfdetach saves them;
        # --embedded the name tree's only.
        annotated = os.path.join(work, "annotated.pdf")
        annotation_pdf(annotated)
        both = os.path.join(work, "both.pdf")
        run("qpdf", annotated, "--add-attachment", paths["one.txt"], "--key=one.txt", "--", both)
        peer, mine, tree = (os.path.join(work, d) for d in ("peer", "mine", "tree"))
        for d in (peer, mine, tree):
            os.mkdir(d)
        # pdfdetach lists the named-only file too but cannot save it: the three others, by number.
        for number in (1, 2, 3):
            run("pdfdetach", "-save", str(number), "-o", os.path.join(peer, str(number)), both)
        listed = [json.loads(line) for line in run(orvane, "detach", both, "--all", "-o", mine).splitlines()]
        theirs = sorted(open(os.path.join(peer, n), "rb").read() for n in os.listdir(peer))
        ours_all = sorted(open(os.path.join(mine, n), "rb").read() for n in os.listdir(mine))
        if ours_all != theirs or len(theirs) != 3:
            sys.exit("detach --all wrote %r, pdfdetach %r" % (sorted(os.listdir(mine)), sorted(os.listdir(peer))))
        # The annotation's one.txt meets the tree's and is written under its number.
        if sorted(os.listdir(mine)) != ["attachment-3", "notes.txt", "one.txt"] or \
                [e.get("page") for e in listed] != [None, 2, 2]:
            sys.exit("detach --all names: %r" % listed)
        run(orvane, "detach", both, "--embedded", "-o", tree)
        if os.listdir(tree) != ["one.txt"] or open(os.path.join(tree, "one.txt"), "rb").read() != b"x":
            sys.exit("detach --embedded wrote %r" % os.listdir(tree))
    print("attachments agree with qpdf and pdfdetach")


if __name__ == "__main__":
    main()
