#!/usr/bin/env python3
"""Builds the PDF files of the file-level tests; make_fixtures.sh runs it.

  pdf_fixtures.py synth OUTDIR          hand-made files: page trees, hostile files
  pdf_fixtures.py derive OUTDIR         damaged variants, incremental updates and hybrid files
                                        of the base files that make_fixtures.sh made with
                                        ghostscript, qpdf and pdftocairo
  pdf_fixtures.py expect OUTDIR FILE..  for every file the object kinds, the decoded Flate
                                        streams and the page list as qpdf reports them

Every file is listed in OUTDIR/manifest.txt, one line per file: the file name, its group and
key=value traits the tests check. Groups: "good" (checked object by object against qpdf),
"damaged" (opens by repair with the page count of its base=), "salvage" (damaged beyond what
the engine's own repair of the file structure expects; qpdf= and mutool= are the page counts
those readers give, -1 for a refusal), "invalid" (refused with error=), "hostile" (ends quickly
with a clean engine error or an open document, as the test states for each).
"""
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import zlib

# ---------------------------------------------------------------------------------------------
# Writing files from objects


class Pdf:
    """Objects by number, written in the order given, with a classic table or an xref stream."""

    def __init__(self, version=b"1.7"):
        self.version = version
        self.objects = []  # (num, gen, body)

    def add(self, num, body, gen=0):
        self.objects.append((num, gen, body if isinstance(body, bytes) else body.encode()))
        return self

    def stream(self, num, entries, data, flate=True):
        if flate:
            data = zlib.compress(data)
            entries = entries + b" /Filter /FlateDecode"
        body = b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
        return self.add(num, body)

    def body(self):
        out = bytearray(b"%PDF-" + self.version + b"\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        for num, gen, body in self.objects:
            offsets[num] = (len(out), gen)
            out += b"%d %d obj\n" % (num, gen) + body + b"\nendobj\n"
        return out, offsets

    def build(self, trailer):
        out, offsets = self.body()
        size = max(offsets) + 1
        at = len(out)
        out += b"xref\n0 %d\n" % size
        for n in range(size):
            if n in offsets:
                out += b"%010d %05d n \n" % offsets[n]
            else:
                out += b"0000000000 65535 f \n"
        out += b"trailer\n<< /Size %d " % size + trailer + b" >>\nstartxref\n%d\n%%%%EOF\n" % at
        return bytes(out)


def xref_stream_object(num, rows, extra, flate=True):
    """An xref stream object with W [1 4 2]; rows maps number -> (type, field2, field3)."""
    nums = sorted(rows)
    index, data = [], bytearray()
    for n in nums:
        if index and index[-1][0] + index[-1][1] == n:
            index[-1][1] += 1
        else:
            index.append([n, 1])
        t, f2, f3 = rows[n]
        data += bytes([t]) + f2.to_bytes(4, "big") + f3.to_bytes(2, "big")
    if flate:
        data = zlib.compress(bytes(data))
    head = b"<< /Type /XRef /W [1 4 2] /Index [%s] /Length %d" % (
        b" ".join(b"%d %d" % (a, b) for a, b in index), len(data))
    if flate:
        head += b" /Filter /FlateDecode"
    return b"%d 0 obj\n" % num + head + b" " + extra + b" >>\nstream\n" + bytes(data) + b"\nendstream\nendobj\n"


def content(text):
    return b"BT /F1 24 Tf 72 700 Td (%s) Tj ET\n0 0 m 200 200 l S\n" % text


def write(outdir, name, data, manifest, group, **traits):
    with open(os.path.join(outdir, name), "wb") as f:
        f.write(data)
    manifest.append((name, group, traits))


def append_manifest(outdir, manifest):
    with open(os.path.join(outdir, "manifest.txt"), "a") as f:
        for name, group, traits in manifest:
            f.write(" ".join([name, group] + ["%s=%s" % kv for kv in sorted(traits.items())]) + "\n")


# ---------------------------------------------------------------------------------------------
# Hand-made page trees and hostile files

FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def tree_file(build_kids, extra_objects=(), root_entries=b""):
    """Catalog 1, root Pages 2, font 3, content 4; build_kids(pdf) adds the tree below 2 and
    returns the root's Kids and Count."""
    pdf = Pdf()
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(3, FONT)
    pdf.stream(4, b"", content(b"Page"))
    kids, count = build_kids(pdf)
    pdf.add(2, b"<< /Type /Pages /Kids [%s] /Count %d %s >>" % (kids, count, root_entries))
    for num, body in extra_objects:
        pdf.add(num, body)
    return pdf.build(b"/Root 1 0 R")


def leaf(parent=2, entries=b"/Type /Page"):
    return b"<< %s /Parent %d 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R >>" % (entries, parent)


def synth(outdir):
    m = []

    # Boxes and rotation inherited from the root and from a middle node, some overridden.
    def inherited(pdf):
        pdf.add(5, b"<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R] /Count 2 /Rotate 90"
                   b" /CropBox [10 10 300 400] >>")
        pdf.add(6, leaf(5))
        pdf.add(7, leaf(5, entries=b"/Type /Page /Rotate 180 /MediaBox [0 0 200 300]"))
        pdf.add(8, leaf(2))
        return b"5 0 R 8 0 R", 3
    write(outdir, "tree_inherited.pdf",
          tree_file(inherited, root_entries=b"/MediaBox [0 0 500 700]"), m, "good", revisions=1)

    def wrong_count(pdf):
        for n in (5, 6, 7):
            pdf.add(n, leaf(2, entries=b"/Type /Page /MediaBox [0 0 612 792]"))
        return b"5 0 R 6 0 R 7 0 R", 9
    write(outdir, "tree_wrong_count.pdf", tree_file(wrong_count), m, "good")

    # A middle node whose Kids lead back to the root.
    def cycle(pdf):
        pdf.add(5, b"<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 2 0 R] /Count 2 >>")
        pdf.add(6, leaf(5, entries=b"/Type /Page /MediaBox [0 0 612 792]"))
        pdf.add(7, leaf(2, entries=b"/Type /Page /MediaBox [0 0 612 792]"))
        return b"5 0 R 7 0 R", 2
    write(outdir, "tree_cycle.pdf", tree_file(cycle), m, "good", pages="6,7")

    def twice(pdf):
        pdf.add(5, leaf(2, entries=b"/Type /Page /MediaBox [0 0 612 792]"))
        pdf.add(6, leaf(2, entries=b"/Type /Page /MediaBox [0 0 612 792]"))
        return b"5 0 R 6 0 R 5 0 R", 3
    write(outdir, "tree_leaf_twice.pdf", tree_file(twice), m, "good")

    # The second leaf has no Type; the MediaBox it inherits makes it a page.
    def typeless(pdf):
        pdf.add(5, leaf(2))
        pdf.add(6, leaf(2, entries=b""))
        return b"5 0 R 6 0 R", 2
    write(outdir, "tree_typeless_leaf.pdf",
          tree_file(typeless, root_entries=b"/MediaBox [0 0 612 792]"), m, "good")

    def bad_kids(pdf):
        pdf.add(5, leaf(2, entries=b"/Type /Page /MediaBox [0 0 612 792]"))
        pdf.add(6, leaf(2, entries=b"/Type /Page /MediaBox [0 0 612 792]"))
        return b"5 0 R 42 null 99 0 R 6 0 R", 2
    write(outdir, "tree_bad_kids.pdf", tree_file(bad_kids), m, "good", pages="5,6")

    # 1000 pages in ten middle nodes of 100.
    def thousand(pdf):
        nodes = []
        for i in range(10):
            node = 10 + i * 101
            nodes.append(b"%d 0 R" % node)
            leaves = range(node + 1, node + 101)
            pdf.add(node, b"<< /Type /Pages /Parent 2 0 R /Count 100 /Kids [%s] >>" %
                    b" ".join(b"%d 0 R" % n for n in leaves))
            for n in leaves:
                pdf.add(n, leaf(node))
        return b" ".join(nodes), 1000
    write(outdir, "tree_1000_pages.pdf",
          tree_file(thousand, root_entries=b"/MediaBox [0 0 612 792]"), m, "good")

    # --- hostile files ---
    def small(extra_objects, trailer=b"/Root 1 0 R"):
        pdf = Pdf()
        pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
        pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>")
        pdf.stream(4, b"", content(b"Hostile"))
        for num, body in extra_objects:
            pdf.add(num, body)
        return pdf

    def hostile(name, data):
        write(outdir, name, data, m, "hostile")

    hostile("hostile_nested_arrays.pdf",
            small([(5, b"[" * 100000 + b"]" * 100000)]).build(b"/Root 1 0 R /Deep 5 0 R"))
    hostile("hostile_nested_arrays_open.pdf",
            small([(5, b"[" * 100000)]).build(b"/Root 1 0 R /Deep 5 0 R"))

    # A leaf listed twice whose font's table row points into another object: copying the
    # page for its second listing meets an object that cannot be read.
    twice_file = tree_file(twice)
    at = int(re.findall(rb"startxref\s+(\d+)", twice_file)[-1])
    row = twice_file.index(b"\n", twice_file.index(b"\n", at) + 1) + 1 + 20 * 3
    hostile("hostile_leaf_twice_bad_offset.pdf", twice_file[:row] + b"%010d" % 32 + twice_file[row + 10:])

    # Prev chains that loop: a section whose Prev is itself, and two sections naming each other.
    base = small([]).build(b"/Root 1 0 R")
    at = int(re.findall(rb"startxref\s+(\d+)", base)[-1])
    hostile("hostile_prev_self.pdf", base.replace(b"/Root 1 0 R", b"/Root 1 0 R /Prev %d" % at))
    pre = base.replace(b"/Root 1 0 R", b"/Root 1 0 R /Prev 0000000000")
    second = len(pre)
    update = (b"xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 5 /Root 1 0 R /Prev %010d >>\n"
              b"startxref\n%d\n%%%%EOF\n" % (at, second))
    hostile("hostile_prev_loop.pdf", pre.replace(b"/Prev 0000000000", b"/Prev %010d" % second) + update)
    hostile("hostile_xrefstm_self.pdf", base.replace(b"/Root 1 0 R", b"/Root 1 0 R /XRefStm %d" % at))

    # A classic subsection that claims four billion entries.
    hostile("hostile_subsection_huge.pdf", re.sub(rb"xref\n0 \d+\n", b"xref\n0 4000000000\n", base))

    # Cross-reference streams with impossible parameters.
    # The rows are right (W [1 4 2], objects 0 to 5); only the named parameter is not.
    def with_xref_stream(dict_entries):
        body, offsets = small([]).body()
        at = len(body)
        offsets[5] = (at, 0)
        rows = b"\0\0\0\0\0\xff\xff" + b"".join(
            b"\1" + offsets[n][0].to_bytes(4, "big") + b"\0\0" for n in range(1, 6))
        obj = (b"5 0 obj\n<< /Type /XRef /Root 1 0 R %s /Length %d >>\nstream\n" % (dict_entries, len(rows)) +
               rows + b"\nendstream\nendobj\n")
        return bytes(body) + obj + b"startxref\n%d\n%%%%EOF\n" % at

    hostile("hostile_xrefstream_size.pdf", with_xref_stream(b"/Size 2147483648 /W [1 4 2]"))
    hostile("hostile_xrefstream_w9.pdf", with_xref_stream(b"/Size 6 /W [1 9 1]"))
    hostile("hostile_xrefstream_w0.pdf", with_xref_stream(b"/Size 6 /W [0 0 0]"))
    hostile("hostile_xrefstream_odd_index.pdf", with_xref_stream(b"/Size 6 /W [1 4 2] /Index [0 3 5]"))
    hostile("hostile_xrefstream_index_huge.pdf",
            with_xref_stream(b"/Size 6 /W [1 4 2] /Index [0 4000000000]"))

    # Object streams with impossible parameters, named by a cross-reference stream.
    def with_object_stream(dict_entries, data):
        pdf = Pdf()
        pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
        pdf.add(6, b"<< /Type /ObjStm %s /Length %d >>\nstream\n" % (dict_entries, len(data)) + data +
                b"\nendstream")
        body, offsets = pdf.body()
        at = len(body)
        rows = {0: (0, 0, 65535), 1: (2, 6, 0), 2: (1, offsets[2][0], 0), 3: (1, offsets[3][0], 0),
                6: (1, offsets[6][0], 0), 7: (1, at, 0)}
        return bytes(body) + xref_stream_object(7, rows, b"/Size 8 /Root 1 0 R") + b"startxref\n%d\n%%%%EOF\n" % at

    objstm = b"1 0 << /Type /Catalog /Pages 2 0 R >>"
    hostile("hostile_objstm_n_huge.pdf", with_object_stream(b"/N 2147483648 /First 4", objstm))
    hostile("hostile_objstm_first_beyond.pdf", with_object_stream(b"/N 1 /First 100000", objstm))

    # Thousands of objects whose strings never close, and no usable table: every one of them
    # reads to the end of the file when the repair scan tries it.
    pdf = small([(100 + i, b"(never closed") for i in range(20000)])
    hostile("hostile_unclosed_strings.pdf", set_startxref(pdf.build(b"/Root 1 0 R"), b"0"))

    # A stream whose Length is the stream itself.
    pdf = small([(5, b"<< /Length 5 0 R >>\nstream\nabc\nendstream")])
    hostile("hostile_length_self.pdf", pdf.build(b"/Root 1 0 R /Self 5 0 R"))

    # A Flate stream that inflates to 1 GB of zeros.
    # Fully flushed blocks do not depend on what came before, so the compressed form of one
    # megabyte of zeros repeats; the stream ends with an empty final block and the checksum.
    z = zlib.compressobj(9)
    chunk = bytes(1 << 20)
    first = z.compress(chunk) + z.flush(zlib.Z_FULL_FLUSH)
    repeat = z.compress(chunk) + z.flush(zlib.Z_FULL_FLUSH)
    adler = 1
    for _ in range(1024):
        adler = zlib.adler32(chunk, adler)
    bomb = first + repeat * 1023 + b"\x03\x00" + adler.to_bytes(4, "big")
    pdf = small([(5, b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(bomb) + bomb + b"\nendstream")])
    hostile("hostile_flate_bomb.pdf", pdf.build(b"/Root 1 0 R /Bomb 5 0 R"))

    salvage(outdir, m)
    append_manifest(outdir, m)


def peer_pages(path):
    """The page counts qpdf and mutool give for a file; -1 where a tool refuses it."""
    q = subprocess.run(["qpdf", "--show-npages", path], capture_output=True)
    qpdf = int(q.stdout) if q.stdout.strip().isdigit() else -1
    mu = subprocess.run(["mutool", "info", path], capture_output=True)
    found = re.search(rb"^Pages: (\d+)", mu.stdout, re.M)
    return qpdf, int(found.group(1)) if found else -1


def write_salvage(outdir, m, name, data):
    """A damaged file that other readers open with pages; the manifest keeps their counts."""
    path = os.path.join(outdir, name)
    with open(path, "wb") as f:
        f.write(data)
    qpdf, mutool = peer_pages(path)
    m.append((name, "salvage", {"qpdf": qpdf, "mutool": mutool}))


def salvage(outdir, m):
    def peer(name, data):
        write_salvage(outdir, m, name, data)

    def pages(kids_bodies, count):
        pdf = Pdf()
        pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
        pdf.add(2, b"<< /Type /Pages /Kids [%s] /Count %d /MediaBox [0 0 612 792] >>" % (kids_bodies, count))
        return pdf

    def page(parent=2):
        return b"<< /Type /Page /Parent %d 0 R /Resources << /Font << /F1 5 0 R >> >> >>" % parent

    two = pages(b"3 0 R 4 0 R", 2).add(3, page()).add(4, page()).add(5, FONT)
    two_file = two.build(b"/Root 1 0 R")
    peer("salvage_no_header.pdf", two_file[two_file.index(b"\n") + 1:])
    body, _ = two.body()
    peer("salvage_objects_only.pdf", bytes(body))

    # A node whose Kids lead back to an ancestor, below pages that come before the loop.
    loop = pages(b"5 0 R 8 0 R", 3)
    loop.add(5, b"<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 9 0 R] /Count 2 >>")
    loop.add(9, b"<< /Type /Pages /Parent 5 0 R /Kids [7 0 R 5 0 R] /Count 1 >>")
    for n, parent in ((6, 5), (7, 9), (8, 2)):
        loop.add(n, page(parent))
    loop.add(3, FONT)
    peer("salvage_kids_to_ancestor.pdf", loop.build(b"/Root 1 0 R"))

    # A page whose Kids lead back to the root: it stays a page.
    back = pages(b"3 0 R 4 0 R", 2).add(4, page()).add(5, FONT)
    back.add(3, b"<< /Type /Page /Parent 2 0 R /Kids [2 0 R] /Count 1 >>")
    peer("salvage_page_kids_to_root.pdf", back.build(b"/Root 1 0 R"))

    # A chain of nodes 3000 deep, each with one page before the next node.
    depth = 3000
    deep = pages(b"10 0 R", depth)
    for i in range(depth):
        node, kid = 10 + 2 * i, 11 + 2 * i
        kids = b"%d 0 R %d 0 R" % (kid, node + 2) if i + 1 < depth else b"%d 0 R" % kid
        deep.add(node, b"<< /Type /Pages /Parent %d 0 R /Kids [%s] /Count %d >>" %
                 (2 if i == 0 else node - 2, kids, depth - i))
        deep.add(kid, b"<< /Type /Page /Parent %d 0 R >>" % node)
    deep.add(5, FONT)
    peer("salvage_deep_tree.pdf", deep.build(b"/Root 1 0 R"))

    # The cross-reference stream puts page 4 into object 6, a content stream and no object stream.
    named = pages(b"3 0 R 4 0 R", 2).add(3, page()).add(4, page()).add(5, FONT)
    named.stream(6, b"", content(b"Not an object stream"))
    body, offsets = named.body()
    at = len(body)
    rows = {0: (0, 0, 65535), 4: (2, 6, 0), 7: (1, at, 0)}
    rows.update({n: (1, offsets[n][0], 0) for n in (1, 2, 3, 5, 6)})
    peer("salvage_not_object_stream.pdf",
         bytes(body) + xref_stream_object(7, rows, b"/Size 8 /Root 1 0 R") + b"startxref\n%d\n%%%%EOF\n" % at)

    # Encrypt entries that lead to no dictionary.
    peer("salvage_encrypt_missing.pdf", two.build(b"/Root 1 0 R /Encrypt 99 0 R /ID [<01> <01>]"))
    broken = pages(b"3 0 R", 1).add(3, page()).add(5, FONT).add(6, b"[/Standard 4]")
    peer("salvage_encrypt_not_dictionary.pdf", broken.build(b"/Root 1 0 R /Encrypt 6 0 R /ID [<01> <01>]"))

    # Stray tokens among a page's entries.
    stray = pages(b"3 0 R 4 0 R", 2).add(4, page()).add(5, FONT)
    stray.add(3, b"<< /Type /Page 42 /Parent 2 0 R (text) /MediaBox [0 0 300 300] junk /Contents 7 0 R >>")
    stray.stream(7, b"", content(b"Stray"))
    peer("salvage_stray_token.pdf", stray.build(b"/Root 1 0 R"))


# ---------------------------------------------------------------------------------------------
# Variants of real files

def read(outdir, name):
    with open(os.path.join(outdir, name), "rb") as f:
        return f.read()


def startxref(data):
    return int(re.findall(rb"startxref\s+(\d+)", data)[-1])


def set_startxref(data, value):
    pos = data.rfind(b"startxref")
    tail = re.sub(rb"startxref\s+\d+", b"startxref\n%s" % value, data[pos:], count=1)
    return data[:pos] + tail


def trailer_value(data, key):
    found = re.findall(rb"/" + key + rb"\s*(\d+\s+\d+\s+R|\[[^\]]*\]|\d+)", data)
    return found[-1] if found else None


def qpdf_xref(path):
    """Entries of `qpdf --show-xref`: number -> ("u", offset) or ("c", stream, index)."""
    out = subprocess.run(["qpdf", "--show-xref", path], check=True, capture_output=True).stdout.decode()
    entries = {}
    for line in out.splitlines():
        u = re.match(r"(\d+)/(\d+): uncompressed; offset = (\d+)", line)
        c = re.match(r"(\d+)/(\d+): compressed; stream = (\d+), index = (\d+)", line)
        if u:
            entries[int(u.group(1))] = ("u", int(u.group(3)), int(u.group(2)))
        elif c:
            entries[int(c.group(1))] = ("c", int(c.group(3)), int(c.group(4)))
    return entries


def incremental(data, updates, as_stream=False):
    """Appends one update per entry of `updates` (number -> new body, or None for a fresh
    object given as (number, body))."""
    root = trailer_value(data, b"Root")
    ident = trailer_value(data, b"ID")
    size = int(trailer_value(data, b"Size"))
    for changes in updates:
        prev = startxref(data)
        out = bytearray(data)
        if not out.endswith(b"\n"):
            out += b"\n"
        offsets = {}
        for num, body in sorted(changes.items()):
            offsets[num] = len(out)
            out += b"%d 0 obj\n" % num + body + b"\nendobj\n"
            size = max(size, num + 1)
        trailer = b"/Root " + root + b" /Prev %d" % prev
        if ident:
            trailer += b" /ID " + ident
        info = [n for n, b in changes.items() if b.startswith(b"<< /Title")]
        if info:
            trailer += b" /Info %d 0 R" % info[0]
        at = len(out)
        if as_stream:
            rows = {n: (1, o, 0) for n, o in offsets.items()}
            rows[size] = (1, at, 0)
            size += 1
            out += xref_stream_object(size - 1, rows, b"/Size %d " % size + trailer)
        else:
            out += b"xref\n"
            for num, off in sorted(offsets.items()):
                out += b"%d 1\n%010d 00000 n \n" % (num, off)
            out += b"trailer\n<< /Size %d " % size + trailer + b" >>\n"
        out += b"startxref\n%d\n%%%%EOF\n" % at
        data = bytes(out)
    return data


def hybrid(outdir, name, free_listed):
    """A table for the objects at offsets plus an XRefStm stream for those in object streams."""
    path = os.path.join(outdir, name)
    data = read(outdir, name)
    entries = qpdf_xref(path)
    at = startxref(data)
    head = data[at:at + 2000]
    xref_num = int(re.match(rb"(\d+) 0 obj", head).group(1))
    root, ident, info = (trailer_value(head, k) for k in (b"Root", b"ID", b"Info"))
    out = bytearray(data[:at])
    compressed = {n: (2, e[1], e[2]) for n, e in entries.items() if e[0] == "c"}
    stm_at = len(out)
    compressed[xref_num] = (1, stm_at, 0)
    out += xref_stream_object(xref_num, compressed, b"/Size %d" % (max(entries) + 1))
    table_at = len(out)
    size = max(entries) + 1
    uncompressed = {n: e for n, e in entries.items() if e[0] == "u" and n != xref_num}
    out += b"xref\n"
    if free_listed:
        out += b"0 %d\n" % size
        for n in range(size):
            if n in uncompressed:
                out += b"%010d %05d n \n" % (uncompressed[n][1], uncompressed[n][2])
            else:
                out += b"0000000000 %05d f \n" % (65535 if n == 0 else 0)
    else:
        out += b"0 1\n0000000000 65535 f \n"
        for n in sorted(uncompressed):
            out += b"%d 1\n%010d %05d n \n" % (n, uncompressed[n][1], uncompressed[n][2])
    trailer = b"/Size %d /Root " % size + root + b" /XRefStm %d" % stm_at
    if info:
        trailer += b" /Info " + info
    if ident:
        trailer += b" /ID " + ident
    out += b"trailer\n<< " + trailer + b" >>\nstartxref\n%d\n%%%%EOF\n" % table_at
    return bytes(out)


def derive(outdir):
    m = []
    classic = read(outdir, "gs_classic.pdf")
    objstm = read(outdir, "qpdf_objstm.pdf")

    # Three revisions: the Info title changes in each update and the second adds an object.
    info = int(trailer_value(classic, b"Info").split()[0])
    updates = [{info: b"<< /Title (Revision 1) /Producer (fixtures) >>"},
               {info: b"<< /Title (Revision 2) /Producer (fixtures) /Extra 900 0 R >>", 900: b"[1 2 3]"}]
    write(outdir, "incremental_classic.pdf", incremental(classic, updates), m, "good", revisions=3,
          xref="table", title0="Revision_0", title2="Revision_2")
    info = int(trailer_value(objstm, b"Info").split()[0])
    updates = [{info: b"<< /Title (Revision 1) >>"}, {info: b"<< /Title (Revision 2) /Extra 900 0 R >>",
                                                       900: b"[1 2 3]"}]
    write(outdir, "incremental_stream.pdf", incremental(objstm, updates, as_stream=True), m, "good",
          revisions=3, xref="stream", title0="Revision_0", title2="Revision_2")

    write(outdir, "hybrid_sparse.pdf", hybrid(outdir, "qpdf_objstm.pdf", False), m, "good", xref="hybrid",
          revisions=1)
    write(outdir, "hybrid_free_listed.pdf", hybrid(outdir, "qpdf_objstm.pdf", True), m, "good",
          xref="hybrid", revisions=1)

    # Damaged variants of the ghostscript file: each opens by repair with the same pages.
    def damaged(name, data, base="gs_classic.pdf", **traits):
        write(outdir, name, data, m, "damaged", base=base, **traits)

    damaged("damaged_startxref_zero.pdf", set_startxref(classic, b"0"))
    damaged("damaged_startxref_past_end.pdf", set_startxref(classic, b"%d" % (len(classic) + 1000)))
    pos = classic.rfind(b"\nxref")
    damaged("damaged_xref_clobbered.pdf", classic[:pos + 1] + b"xryf" + classic[pos + 5:])
    line = classic.index(b"\n") + 1
    damaged("damaged_offsets_shifted.pdf", classic[:line] + b"%abc\n" + classic[line:])
    damaged("damaged_crlf.pdf", classic.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))
    damaged("damaged_objstm_startxref_zero.pdf", set_startxref(objstm, b"0"), base="qpdf_objstm.pdf")
    # Cut in the middle of the last object before the table.
    last = classic.rfind(b" obj", 0, classic.rfind(b"\nxref"))
    cut = int(re.match(rb"\d+", classic[classic.rfind(b"\n", 0, last) + 1:]).group(0))
    damaged("damaged_truncated.pdf", classic[:last + 12], lost=cut)
    # The first stream loses its "endstream" keyword; the table no longer matches either.
    pos = classic.index(b"endstream")
    stream = int(re.findall(rb"(\d+) 0 obj", classic[:pos])[-1])
    damaged("damaged_no_endstream.pdf", set_startxref(classic[:pos] + classic[pos + 9:], b"0"), lost=stream)

    # The table row of the third page points 10 bytes into its object.
    third = int(re.findall(r"^page 3: (\d+) 0 R", subprocess.run(
        ["qpdf", "--show-pages", os.path.join(outdir, "gs_classic.pdf")], capture_output=True,
        check=True).stdout.decode(), re.M)[0])
    at = startxref(classic)
    row = classic.index(b"\n", classic.index(b"\n", at) + 1) + 1 + 20 * third
    moved = int(classic[row:row + 10]) + 10
    write_salvage(outdir, m, "salvage_page_offset_moved.pdf", classic[:row] + b"%010d" % moved + classic[row + 10:])

    junk = bytes((i * 37 + 11) % 256 for i in range(1100)).replace(b"%", b"#")
    write(outdir, "junk_500.pdf", junk[:500] + classic, m, "good", base="gs_classic.pdf")
    # Too far from the start to count as the header: read as a file without one.
    write_salvage(outdir, m, "junk_1100.pdf", junk + classic)

    append_manifest(outdir, m)


# ---------------------------------------------------------------------------------------------
# What qpdf says about each file

KINDS = {dict: "dictionary", list: "array", bool: "boolean", int: "number", float: "number"}


def kind_of(value):
    if "stream" in value:
        return "stream"
    v = value["value"]
    if v is None:
        return "null"
    if isinstance(v, str):
        if re.fullmatch(r"\d+ \d+ R", v):
            return "reference"
        if v.startswith("/"):
            return "name"
        if v.startswith("u:") or v.startswith("b:"):
            return "string"
        return "number"
    return KINDS[type(v)]


def only_flate(filters):
    if isinstance(filters, str):
        filters = [filters]
    return bool(filters) and all(f == "/FlateDecode" for f in filters)


def expect(outdir, names):
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        for done in pool.map(lambda name: expect_one(outdir, name), names):
            pass


def expect_one(outdir, name):
    path = os.path.join(outdir, name)
    folder = path + ".streams"
    os.makedirs(folder, exist_ok=True)
    run = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=none", path],
                         capture_output=True)
    objects = json.loads(run.stdout)["qpdf"][1]
    lines = []
    flate = []
    xref = qpdf_xref(path)
    for num in sorted(xref):
        gen = xref[num][2] if xref[num][0] == "u" else 0
        value = objects.get("obj:%d %d R" % (num, gen))
        if value is None:
            continue
        kind = kind_of(value)
        lines.append("object %d %d %s" % (num, gen, kind))
        if kind == "stream" and only_flate(value["stream"]["dict"].get("/Filter")):
            flate.append((num, gen))
    # One qpdf run writes every stream's data, decoded as --filtered-stream-data does.
    subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=file",
                    "--json-stream-prefix=" + os.path.join(folder, "s"), path], capture_output=True)
    for num, gen in flate:
        written = os.path.join(folder, "s-%d" % num)
        if os.path.exists(written):
            os.rename(written, os.path.join(folder, "%d_%d.bin" % (num, gen)))
            lines.append("flate %d %d" % (num, gen))
    for leftover in os.listdir(folder):
        if leftover.startswith("s-"):
            os.remove(os.path.join(folder, leftover))
    pages = subprocess.run(["qpdf", "--show-pages", path], capture_output=True).stdout.decode()
    for p in re.findall(r"^page \d+: (\d+) (\d+) R", pages, re.M):
        lines.append("page %s %s" % p)
    with open(path + ".expect", "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    command, outdir = sys.argv[1], sys.argv[2]
    {"synth": lambda: synth(outdir), "derive": lambda: derive(outdir),
     "expect": lambda: expect(outdir, sys.argv[3:])}[command]()
