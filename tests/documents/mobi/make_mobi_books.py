#!/usr/bin/python3
"""Writes small Palm database e-books for the MOBI reader's tests.

Usage: make_mobi_books.py OUTDIR [--bench-mb N]

For every book NAME it writes NAME.mobi (or .pdb) and beside it what a reader must find:
NAME.text (the decoded text records, byte for byte), NAME.meta (title and author lines) and,
when the book has a table of contents, NAME.toc (one line per entry: depth, label, target 1 and
target 2, tab-separated, in reading order). KF8 books also get NAME.pages (the assembled pages,
separated by a form feed) and NAME.positions ("fragment page offset" lines).

Hostile books (hostile_*.mobi) are damaged on purpose; each must end quickly with an error or a
partial result. --bench-mb writes only bench_huff.mobi, a HUFF/CDIC book of about N MB of text.
"""

import os
import struct
import sys
import zlib

RECORD_TEXT = 4096
NONE = 0xFFFFFFFF

WORDS = ("the quick brown fox jumps over lazy dogs while seven wizards quietly hex "
         "jumbled packs of liquor boxes and the mobi reader checks every record").split()


def sample_text(paragraphs, seed=1, prefix="Chapter"):
    """HTML-ish markup with non-ASCII words, deterministic."""
    out = []
    x = seed
    for p in range(paragraphs):
        words = []
        for _ in range(40 + p % 17):
            x = (x * 1103515245 + 12345) & 0x7FFFFFFF
            words.append(WORDS[x % len(WORDS)])
        words.insert(3, "caf\u00e9")
        words.insert(9, "na\u00efve")
        words.insert(5, "the quick brown fox")
        out.append("<h2>%s %d</h2><p>%s.</p>\n" % (prefix, p + 1, " ".join(words)))
    return ("<html><body>" + "".join(out) + "</body></html>").encode("utf-8")


# ---------------------------------------------------------------- encodings

def varint_forward(v):
    """7 bits per byte, most significant first, bit 7 on the last byte."""
    groups = [v & 0x7F]
    v >>= 7
    while v:
        groups.append(v & 0x7F)
        v >>= 7
    groups.reverse()
    groups[-1] |= 0x80
    return bytes(groups)


def varint_backward(v):
    """Read from the last byte back: low 7 bits last, bit 7 on the first byte."""
    groups = [v & 0x7F]
    v >>= 7
    while v:
        groups.append(v & 0x7F)
        v >>= 7
    groups.reverse()
    groups[0] |= 0x80
    return bytes(groups)


def trailing_entry(payload):
    """An entry that ends in its own size, the size bytes included."""
    size = len(payload) + 1
    while True:
        tail = varint_backward(size)
        if len(payload) + len(tail) == size:
            return payload + tail
        size = len(payload) + len(tail)


def palmdoc_compress(data, bare_nul=False):
    """PalmDOC LZ77: back references of 3 to 10 bytes up to 2047 back, space pairs, literals.
    With `bare_nul` a NUL byte is written as itself, as some encoders do, not inside a run."""
    out = bytearray()
    i = 0
    n = len(data)
    while i < n:
        best_len, best_dist = 0, 0
        if i >= 1 and n - i >= 3:
            start = max(0, i - 2047)
            window = data[start:i]
            length = min(10, n - i)
            while length >= 3:
                at = window.rfind(data[i:i + length])
                if at >= 0:
                    best_len, best_dist = length, i - (start + at)
                    break
                length -= 1
        if best_len >= 3:
            pair = 0x8000 | (best_dist << 3) | (best_len - 3)
            out += struct.pack(">H", pair)
            i += best_len
            continue
        b = data[i]
        if b == 0x20 and i + 1 < n and 0x40 <= data[i + 1] <= 0x7F:
            out.append(data[i + 1] ^ 0x80)
            i += 2
            continue
        if 0x09 <= b <= 0x7F or (bare_nul and b == 0):
            out.append(b)
            i += 1
            continue
        # A literal run (0 included, so that no reader takes it for anything else).
        run = bytearray()
        while i < n and len(run) < 8 and not (0x09 <= data[i] <= 0x7F or (bare_nul and data[i] == 0)):
            run.append(data[i])
            i += 1
        out.append(len(run))
        out += run
    return bytes(out)


class HuffCdic:
    """A tiny HUFF/CDIC encoder: 8-bit codes for 256 phrases; top bytes below 0x80 are final
    code-table entries, the rest go through the limit table. Phrase r is written as 255 - r.
    Phrases: every byte of the text, a few frequent words, and coded phrases made of others."""

    def __init__(self, text, bits=7):
        self.bits = bits
        singles = sorted(set(text))
        words = []
        for w in [b" the ", b"the ", b"and ", b" of ", b"<p>", b"</p>\n", b"<h2>", b"</h2>", b"quick ",
                  b"wizards ", b"mobi ", b"record", b"every ", b"jumps ", b"over ", b"lazy ", b"dogs "]:
            if len(singles) + len(words) < 250 and w not in words:
                words.append(w)
        if len(singles) + len(words) > 254:
            raise ValueError("too many distinct bytes for the tiny encoder")
        self.phrases = [(True, bytes([b])) for b in singles] + [(True, w) for w in words]
        self.index = {p: r for r, (_, p) in enumerate(self.phrases)}
        # Coded phrases: their bytes are codes of other phrases (one nests another).
        self.coded = {}
        for text_of in [b"quick brown", b" the quick brown fox"]:
            try:
                codes = self.encode_plain(text_of)
            except ValueError:
                continue
            self.coded[text_of] = len(self.phrases)
            self.index[text_of] = len(self.phrases)
            self.phrases.append((False, codes))
        while len(self.phrases) < 256:
            self.phrases.append((True, b""))

    def encode_plain(self, data):
        out = bytearray()
        i = 0
        while i < len(data):
            for length in range(min(20, len(data) - i), 0, -1):
                r = self.index.get(data[i:i + length])
                if r is not None:
                    out.append(255 - r)
                    i += length
                    break
            else:
                raise ValueError("byte without phrase")
        return bytes(out)

    def encode(self, data):
        return self.encode_plain(data)

    def huff_record(self):
        table = []
        for top in range(256):
            if top < 0x80:
                table.append((255 << 8) | 0x80 | 8)
            else:
                table.append(8)
        # Every code is 8 bits long; the limit table names that length alone.
        limits = []
        for n in range(1, 33):
            limits += [0, 255] if n == 8 else [0, 0]
        # Producers write both tables twice, big-endian and little-endian, and name all four.
        rec = b"HUFF" + struct.pack(">IIIII", 24, 24, 24 + 1024, 24 + 1280, 24 + 2304)
        rec += struct.pack(">256I", *table) + struct.pack(">64I", *limits)
        rec += struct.pack("<256I", *table) + struct.pack("<64I", *limits)
        return rec

    def cdic_records(self):
        per = 1 << self.bits
        recs = []
        for start in range(0, 256, per):
            chunk = self.phrases[start:start + per]
            offsets = []
            body = bytearray()
            base = 2 * len(chunk)
            for literal, data in chunk:
                offsets.append(base + len(body))
                body += struct.pack(">H", (0x8000 if literal else 0) | len(data)) + data
            rec = b"CDIC" + struct.pack(">III", 16, 256, self.bits)
            rec += b"".join(struct.pack(">H", o) for o in offsets) + bytes(body)
            recs.append(rec)
        return recs


# ---------------------------------------------------------------- indexes

def index_records(tagx, entries, cncx=None, encoding=65001, index_type=0, per_record=None):
    """A primary INDX record, its entry records and the CNCX record (when given).
    tagx: list of (tag, values per entry, mask, end flag); entries: (label bytes, control bytes,
    value list)."""
    control_count = sum(1 for t in tagx if t[3] == 1)
    tagx_bytes = b"TAGX" + struct.pack(">II", 12 + 4 * len(tagx), control_count)
    tagx_bytes += b"".join(bytes(t) for t in tagx)
    per_record = per_record or max(1, len(entries))
    chunks = [entries[i:i + per_record] for i in range(0, len(entries), per_record)] or [[]]
    records = []
    for chunk in chunks:
        body = bytearray()
        offsets = []
        for label, control, values in chunk:
            offsets.append(192 + len(body))
            body += bytes([len(label)]) + label + control + b"".join(varint_forward(v) for v in values)
        while len(body) % 4:
            body.append(0)
        idxt = 192 + len(body)
        head = bytearray(192)
        head[0:4] = b"INDX"
        struct.pack_into(">IIIII", head, 4, 192, 0, 1, 0, idxt)
        struct.pack_into(">I", head, 24, len(chunk))
        struct.pack_into(">I", head, 28, NONE)
        tail = b"IDXT" + b"".join(struct.pack(">H", o) for o in offsets)
        while len(tail) % 4:
            tail += b"\0"
        records.append(bytes(head) + bytes(body) + tail)
    primary = bytearray(192)
    primary[0:4] = b"INDX"
    struct.pack_into(">I", primary, 4, 192)
    struct.pack_into(">I", primary, 12, index_type)
    struct.pack_into(">I", primary, 24, len(records))
    struct.pack_into(">I", primary, 28, encoding)
    struct.pack_into(">I", primary, 32, NONE)
    struct.pack_into(">I", primary, 36, len(entries))
    struct.pack_into(">I", primary, 52, 1 if cncx is not None else 0)
    geometry = bytearray()
    for chunk in chunks:
        last = chunk[-1][0] if chunk else b""
        geometry += bytes([len(last)]) + last + struct.pack(">H", len(chunk))
    body = tagx_bytes + bytes(geometry)
    while len(body) % 4:
        body += b"\0"
    idxt = 192 + len(body)
    struct.pack_into(">I", primary, 20, idxt)
    out = [bytes(primary) + body + b"IDXT" + struct.pack(">H", 192 + len(tagx_bytes)) + b"\0\0"] + records
    if cncx is not None:
        out.append(bytes(cncx))
    return out


class Cncx:
    def __init__(self):
        self.data = bytearray()

    def add(self, text):
        at = len(self.data)
        raw = text.encode("utf-8")
        self.data += varint_forward(len(raw)) + raw
        return at


def ncx_index(toc, kf8, links=None):
    """toc: list of (depth, label, target1, target2) in reading order (depth from 0); links,
    when given, replaces the (parent, first child, last child) of each entry (None: absent)."""
    cncx = Cncx()
    parents = []
    stack = []
    for i, (depth, _, _, _) in enumerate(toc):
        while len(stack) > depth:
            stack.pop()
        parents.append(stack[-1] if stack else None)
        stack.append(i)
    children = {i: [j for j, p in enumerate(parents) if p == i] for i in range(len(toc))}
    if kf8:
        tagx = [(3, 1, 0x01, 0), (4, 1, 0x02, 0), (6, 2, 0x04, 0), (21, 1, 0x08, 0), (22, 1, 0x10, 0),
                (23, 1, 0x20, 0), (0, 0, 0, 1)]
    else:
        tagx = [(1, 1, 0x01, 0), (2, 1, 0x02, 0), (3, 1, 0x04, 0), (4, 1, 0x08, 0), (21, 1, 0x10, 0),
                (22, 1, 0x20, 0), (23, 1, 0x40, 0), (0, 0, 0, 1)]
    entries = []
    for i, (depth, label, t1, t2) in enumerate(toc):
        off = cncx.add(label)
        kids = children[i]
        if links is not None:
            parents[i] = links[i][0]
            kids = [] if links[i][1] is None else [links[i][1], links[i][2]]
        if kf8:
            control = 0x01 | 0x02 | 0x04
            values = [off, depth, t1, t2]
        else:
            control = 0x01 | 0x02 | 0x04 | 0x08
            values = [t1, 10, off, depth]
        if parents[i] is not None:
            control |= 0x08 if kf8 else 0x10
            values.append(parents[i])
        if kids:
            control |= (0x10 | 0x20) if kf8 else (0x20 | 0x40)
            values += [kids[0], kids[-1]]
        entries.append((("%03d" % i).encode(), bytes([control]), values))
    return index_records(tagx, entries, cncx.data, per_record=3)


# ---------------------------------------------------------------- books

def palm_database(name, type_creator, records):
    count = len(records)
    head = bytearray(78)
    head[0:len(name)] = name[:31]
    head[60:68] = type_creator
    struct.pack_into(">H", head, 76, count)
    offset = 78 + 8 * count + 2
    table = bytearray()
    for i, rec in enumerate(records):
        table += struct.pack(">II", offset, (2 * i) & 0xFFFFFF)
        offset += len(rec)
    return bytes(head) + bytes(table) + b"\0\0" + b"".join(records)


def exth_block(items):
    body = b"".join(struct.pack(">II", t, len(v) + 8) + v for t, v in items)
    block = b"EXTH" + struct.pack(">II", 12 + len(body), len(items)) + body
    while len(block) % 4:
        block += b"\0"
    return block


def text_records(text, compression, flags, huff=None, seed=7, bare_nul=False):
    records = []
    x = seed
    for start in range(0, len(text), RECORD_TEXT):
        chunk = text[start:start + RECORD_TEXT]
        if compression == 2:
            data = palmdoc_compress(chunk, bare_nul)
        elif compression == 17480:
            # Split only at phrase boundaries: the tiny code has a phrase for every byte.
            data = huff.encode(chunk)
        else:
            data = chunk
        if flags & 1:
            x = (x * 69069 + 1) & 0xFFFF
            k = x % 4
            data += bytes([0xA0 + j for j in range(k)]) + bytes([k])
        for bit in range(1, 16):
            if flags & (1 << bit):
                x = (x * 69069 + 1) & 0xFFFF
                data += trailing_entry(bytes([0x55] * (x % 5)))
        records.append(data)
    return records


def mobi_header(length, version, text, text_count, compression, full_name_offset, full_name, extra):
    """Record 0 up to the EXTH block: the PalmDOC header and a MOBI header of `length` bytes."""
    rec = bytearray(16 + length)
    struct.pack_into(">HHIHHH", rec, 0, compression, 0, len(text), text_count, RECORD_TEXT, 0)
    rec[16:20] = b"MOBI"
    struct.pack_into(">III", rec, 20, length, 2, 65001)
    struct.pack_into(">II", rec, 32, 0x1234, version)
    for off in range(40, 80, 4):
        struct.pack_into(">I", rec, off, NONE)
    for off in (112, 120, 164, 192, 200, 208, 224, 232, 236, 244, 248, 252, 256, 260):
        if off + 4 <= 16 + length:
            struct.pack_into(">I", rec, off, NONE)
    struct.pack_into(">II", rec, 84, full_name_offset, len(full_name))
    struct.pack_into(">I", rec, 104, version)
    struct.pack_into(">I", rec, 128, 0x50)
    for off, value in extra.items():
        if off + 4 <= 16 + length:
            struct.pack_into(">I", rec, off, value)
    return rec


def record0(version, text, text_count, compression, title, author, extra, exth_more=(), header_length=None,
            encoding=65001):
    length = header_length or (232 if version < 8 else 264)
    exth_items = [(100, author.encode("utf-8")), (503, title.encode("utf-8"))] + list(exth_more)
    exth = exth_block(exth_items)
    full_name = title.encode("utf-8")
    offset = 16 + length + len(exth)
    rec = mobi_header(length, version, text, text_count, compression, offset, full_name, extra)
    struct.pack_into(">I", rec, 28, encoding)
    rec = bytes(rec) + exth + full_name + b"\0\0"
    while len(rec) % 4:
        rec += b"\0"
    return rec


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def write_expect(out, name, text=None, title="", author="", toc=None, pages=None, positions=None):
    if text is not None:
        write(os.path.join(out, name + ".text"), text)
    write(os.path.join(out, name + ".meta"), ("%s\n%s\n" % (title, author)).encode("utf-8"))
    if toc is not None:
        lines = "".join("%d\t%s\t%d\t%d\n" % e for e in toc)
        write(os.path.join(out, name + ".toc"), lines.encode("utf-8"))
    if pages is not None:
        write(os.path.join(out, name + ".pages"), b"\f".join(pages))
    if positions is not None:
        write(os.path.join(out, name + ".positions"),
              "".join("%d %d %d\n" % (j, p, o) for j, (p, o) in sorted(positions.items())).encode())


def mobi6_book(text, compression=2, flags=0, title="A Book", author="An Author", toc=None, images=(),
               cover=None, version=6, exth_more=(), toc_links=None, bare_nul=False):
    """A MOBI 6 book: record 0, text records, HUFF/CDIC records, NCX index, images, EOF."""
    huff = HuffCdic(text) if compression == 17480 else None
    texts = text_records(text, compression, flags, huff, bare_nul=bare_nul)
    records = [None] + texts
    extra = {240: flags}
    records.append(b"\0\0")  # padding record after the text, as real books have
    if huff:
        extra[112] = len(records)
        extra[116] = 1 + len(huff.cdic_records())
        records.append(huff.huff_record())
        records += huff.cdic_records()
    if toc:
        extra[244] = len(records)
        records += ncx_index(toc, False, toc_links)
    if images:
        extra[108] = len(records)
        records += list(images)
    else:
        extra[108] = NONE
    exth = list(exth_more)
    if cover is not None:
        exth.append((201, struct.pack(">I", cover)))
    records.append(b"\xe9\x8e\x0d\x0a")
    records[0] = record0(version, text, len(texts), compression, title, author, extra, exth)
    return palm_database(b"A_Book", b"BOOKMOBI", records)


def kf8_parts(pages):
    """Cuts each page (skeleton markup with fragment markers) into a skeleton and fragments.
    A page is (skeleton with '|' where fragments go, [fragment bytes]); gives flow 0, the skeleton
    and fragment entries, the assembled pages and the positions."""
    flow = bytearray()
    skel_entries = []
    frag_entries = []
    assembled = []
    positions = {}
    base = 0
    j = 0
    for i, (skeleton, fragments) in enumerate(pages):
        parts = skeleton.split(b"|")
        skel_bytes = b"".join(parts)
        start = len(flow)
        flow += skel_bytes
        skel_entries.append((("SKEL%010d" % i).encode(), bytes([0x0A]),
                             [len(fragments), len(fragments), start, len(skel_bytes), start, len(skel_bytes)]))
        page = bytearray(skel_bytes)
        insert_at = 0
        for k, frag in enumerate(fragments):
            insert_at += len(parts[k])
            insert = base + insert_at
            frag_entries.append((("%010d" % insert).encode(), bytes([0x0F]), [0, i, j, 0, len(frag)]))
            positions[j] = (i, insert_at)
            page[insert_at:insert_at] = frag
            insert_at += len(frag)
            flow += frag
            j += 1
        assembled.append(bytes(page))
        base += len(page)
    return bytes(flow), skel_entries, frag_entries, assembled, positions


def hybrid_book(pages, mobi6_text, css=b"p { margin: 0 }", title="KF8 Book", author="KF8 Author", toc=None,
                compression=2, flags=3):
    """A MOBI 6 part holding `mobi6_text`, a BOUNDARY record, then a KF8 part of `pages`; the
    record numbers of the KF8 header count from its own record 0."""
    flow0, skel, frag, assembled, positions = kf8_parts(pages)
    text = flow0 + css
    texts6 = text_records(mobi6_text, 2, 1)
    records = [None] + texts6 + [b"BOUNDARY"]
    kf8_start = len(records)
    records.append(None)
    texts = text_records(text, compression, flags)
    records += texts

    def rel(n):
        return n - kf8_start

    extra = {240: flags, 196: 2, 108: NONE}
    extra[192] = rel(len(records))
    records.append(b"FDST" + struct.pack(">II", 12, 2) +
                   struct.pack(">IIII", 0, len(flow0), len(flow0), len(text)))
    frag_tagx = [(2, 1, 0x01, 0), (3, 1, 0x02, 0), (4, 1, 0x04, 0), (6, 2, 0x08, 0), (0, 0, 0, 1)]
    skel_tagx = [(1, 1, 0x03, 0), (6, 2, 0x0C, 0), (0, 0, 0, 1)]
    extra[248] = rel(len(records))
    cncx = Cncx()
    cncx.add("P-//*[@aid='0']")
    records += index_records(frag_tagx, frag, cncx.data, per_record=2)
    extra[252] = rel(len(records))
    records += index_records(skel_tagx, skel)
    if toc:
        extra[244] = rel(len(records))
        records += ncx_index(toc, True)
    records.append(b"\xe9\x8e\x0d\x0a")
    records[kf8_start] = record0(8, text, len(texts), compression, title, author, extra)
    records[0] = record0(6, mobi6_text, len(texts6), 2, title, author, {240: 1, 108: NONE},
                         [(121, struct.pack(">I", kf8_start))])
    return palm_database(b"KF8_Book", b"BOOKMOBI", records), text, assembled, positions


def kf8_only_book(pages, title="KF8 Only", author="KF8 Author", toc=None, compression=2, flags=3,
                  skel_override=None, fonts=(), source=None):
    flow0, skel, frag, assembled, positions = kf8_parts(pages)
    text = flow0 + b"p { margin: 0 }"
    records = [None]
    texts = text_records(text, compression, flags)
    records += texts
    extra = {240: flags, 196: 2}
    extra[192] = len(records)
    records.append(b"FDST" + struct.pack(">II", 12, 2) +
                   struct.pack(">IIII", 0, len(flow0), len(flow0), len(text)))
    frag_tagx = [(2, 1, 0x01, 0), (3, 1, 0x02, 0), (4, 1, 0x04, 0), (6, 2, 0x08, 0), (0, 0, 0, 1)]
    skel_tagx = [(1, 1, 0x03, 0), (6, 2, 0x0C, 0), (0, 0, 0, 1)]
    cncx = Cncx()
    cncx.add("P-//*[@aid='0']")
    extra[248] = len(records)
    records += index_records(frag_tagx, frag, cncx.data, per_record=2)
    extra[252] = len(records)
    records += index_records(skel_tagx, skel_override or skel)
    if toc:
        extra[244] = len(records)
        records += ncx_index(toc, True)
    extra[108] = len(records) if fonts else NONE
    records += list(fonts)
    records.append(b"\xe9\x8e\x0d\x0a")
    if source is not None:
        extra[224] = len(records)
        extra[228] = 1
        records.append(b"SRCS" + struct.pack(">III", 16, len(source), 0) + source)
    records[0] = record0(8, text, len(texts), compression, title, author, extra)
    return palm_database(b"KF8_Only", b"BOOKMOBI", records), text, assembled, positions


def source_archive():
    """The ZIP archive of sources some producers embed."""
    import io
    import zipfile
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        info = zipfile.ZipInfo("book.html", (2020, 1, 1, 0, 0, 0))
        z.writestr(info, "<html><body><p>source of the book</p></body></html>", zipfile.ZIP_DEFLATED)
    return out.getvalue()


def font_record(font, flags, key=b"", declared=None):
    data = zlib.compress(font) if flags & 1 else font
    if flags & 2 and key:
        head = bytes(b ^ key[i % len(key)] for i, b in enumerate(data[:1040]))
        data = head + data[1040:]
    key_offset = 24
    data_offset = 24 + len(key)
    return (b"FONT" + struct.pack(">IIIII", declared if declared is not None else len(font), flags, data_offset,
                                  len(key), key_offset) + key + data)


def png_image(width, height, rgb):
    """A PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def palmdoc_book(text, compression):
    texts = text_records(text, compression, 0)
    rec0 = struct.pack(">HHIHHHH", compression, 0, len(text), len(texts), RECORD_TEXT, 0, 0)
    return palm_database(b"Palm_Text", b"TEXtREAd", [rec0] + texts)


# ---------------------------------------------------------------- hostile books

def hostile_books(out):
    text = sample_text(3)
    base = bytearray(mobi6_book(text, compression=1))

    def rec0_offset(data):
        return struct.unpack_from(">I", data, 78)[0]

    # EXTH count 2^32 - 1 over a block of two records.
    b = bytearray(base)
    r0 = rec0_offset(b)
    exth = b.find(b"EXTH", r0)
    struct.pack_into(">I", b, exth + 8, 0xFFFFFFFF)
    write(os.path.join(out, "hostile_exth_count.mobi"), b)

    # An EXTH title whose length is 0xFFFFFFFF.
    b = bytearray(base)
    exth = b.find(b"EXTH", r0)
    struct.pack_into(">I", b, exth + 12 + 4, 0xFFFFFFFF)
    write(os.path.join(out, "hostile_name_length.mobi"), b)

    # Record offsets that decrease.
    b = bytearray(base)
    count = struct.unpack_from(">H", b, 76)[0]
    for i in range(1, count):
        struct.pack_into(">I", b, 78 + 8 * i, 100 + (count - i) * 7)
    write(os.path.join(out, "hostile_offsets.mobi"), b)

    # An NCX index announcing 327,675,000 entries.
    toc = [(0, "One", 0, 0), (1, "Two", 10, 0)]
    book = bytearray(mobi6_book(text, compression=1, toc=toc))
    at = book.find(b"INDX")
    struct.pack_into(">I", book, at + 36, 327675000)
    write(os.path.join(out, "hostile_indx_total.mobi"), book)

    # HUFF/CDIC books with a damaged dictionary.
    huff_text = sample_text(2)
    good = mobi6_book(huff_text, compression=17480)
    # Phrase offsets past the dictionary.
    b = bytearray(good)
    at = b.find(b"CDIC")
    for k in range(128):
        struct.pack_into(">H", b, at + 16 + 2 * k, 0xFFF0)
    write(os.path.join(out, "hostile_phrase_offsets.mobi"), b)
    # A phrase that refers to itself, and one nested 20 deep, used by every code.
    for name, depth, fan in (("hostile_phrase_self.mobi", None, 1), ("hostile_phrase_nested.mobi", 21, 1),
                             ("hostile_phrase_fanout.mobi", 19, 8), ("phrase_nested_20.mobi", 20, 1)):
        write(os.path.join(out, name), nested_phrase_book(depth, fan))

    # An NCX whose entries name each other, and themselves, as parent and children.
    loop = [(0, "Loop", 0, 0), (1, "Inner", 5, 0), (1, "Self", 9, 0)]
    write(os.path.join(out, "hostile_ncx_cycle.mobi"),
          mobi6_book(text, compression=1, toc=loop, toc_links=[(None, 0, 2), (0, 0, 1), (2, 2, 2)]))
    write(os.path.join(out, "hostile_ncx_deep.mobi"),
          mobi6_book(text, compression=1, toc=[(min(i, 1), "L%d" % i, i, 0) for i in range(100)],
                     toc_links=[(None if i == 0 else i - 1, i + 1 if i < 99 else None, i + 1 if i < 99 else None)
                                for i in range(100)]))

    # A FONT record that inflates to 4 GiB and says so, and one that says 1 KiB.
    squeeze = zlib.compressobj(9)
    zeros = b"\0" * (1 << 20)
    bomb = b"".join(squeeze.compress(zeros) for _ in range(256)) + squeeze.flush()
    pages = [(b"<html><body>|</body></html>", [b"<p>x</p>"])]
    for name, declared in (("hostile_font_4g.mobi", 0xFFFFFFFF), ("hostile_font_small.mobi", 1024)):
        rec = b"FONT" + struct.pack(">IIIII", declared, 1, 24, 0, 0) + bomb
        book, _, _, _ = kf8_only_book(pages, fonts=[rec])
        write(os.path.join(out, name), book)

    # Skeleton windows overlapping 1000 times: each skeleton is the whole flow.
    pages = [(b"<html><body>|</body></html>", [b"<p>" + b"y" * 2000 + b"</p>"])]
    flow0, skel, frag, _, _ = kf8_parts(pages)
    skel_many = [(("SKEL%010d" % i).encode(), bytes([0x0A]), [0, 0, 0, len(flow0), 0, len(flow0)])
                 for i in range(1000)]
    skel_many[0] = skel[0]
    book, _, _, _ = kf8_only_book(pages, skel_override=skel_many)
    write(os.path.join(out, "hostile_skeleton_overlap.mobi"), book)


def nested_phrase_book(depth, fan):
    """A HUFF/CDIC book whose phrase 0 is coded and names itself (depth None), or starts a chain
    of `depth` coded phrases, each naming the next `fan` times, that ends in a literal."""
    text = b"abc" * 40
    huff = HuffCdic(text)
    phrases = list(huff.phrases)
    if depth is None:
        phrases[0] = (False, bytes([255 - 0]))
    else:
        for k in range(depth - 1):
            phrases[200 + k] = (False, bytes([255 - (201 + k)]) * fan)
        phrases[200 + depth - 1] = (True, b"deep")
        phrases[0] = (False, bytes([255 - 200]) * 4)
    huff.phrases = phrases
    records = [None]
    records.append(bytes([255 - 0]) * 64)
    extra = {240: 0, 112: 2, 116: 3, 108: NONE}
    records.append(huff.huff_record())
    records += huff.cdic_records()
    records.append(b"\xe9\x8e\x0d\x0a")
    records[0] = record0(6, text, 1, 17480, "Nested", "Nobody", extra)
    return palm_database(b"Nested", b"BOOKMOBI", records)


# ---------------------------------------------------------------- main

def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    if "--bench-mb" in sys.argv:
        mb = float(sys.argv[sys.argv.index("--bench-mb") + 1])
        text = sample_text(int(mb * 1024 * 1024 / 330))
        write(os.path.join(out, "bench_huff.mobi"), mobi6_book(text, compression=17480, flags=3))
        return

    text = sample_text(40)
    toc = [(0, "Part One", 0, 0), (1, "Chapter 1", 120, 0), (1, "Chapter 2", 900, 0),
           (2, "Section 2.1 caf\u00e9", 1500, 0), (0, "Part Two", 3000, 0), (1, "Chapter 3", 4000, 0)]
    for name, compression, flags in (("plain", 1, 0), ("lz77", 2, 0), ("lz77_trailing", 2, 0x7),
                                     ("huff", 17480, 0x3), ("huff_plain", 17480, 0), ("plain_trailing", 1, 0x6)):
        book = mobi6_book(text, compression, flags, title="Book %s \u00e9" % name, author="Writer %s" % name,
                          toc=toc if name in ("lz77_trailing", "huff") else None)
        write(os.path.join(out, name + ".mobi"), book)
        write_expect(out, name, text, "Book %s \u00e9" % name, "Writer %s" % name,
                     toc if name in ("lz77_trailing", "huff") else None)

    # A cover image (resource 0) before a table of contents, and a guide in the head whose
    # references are not closed, as calibre writes them.
    guided = text.replace(b"<html><body>", b'<html><head><guide><reference type="toc" title="Contents" '
                          b'filepos=0000000120 /></guide></head><body>', 1)
    write(os.path.join(out, "cover.mobi"),
          mobi6_book(guided, 2, 0x3, title="Cover Book", author="Writer cover", toc=toc[:2],
                     images=[png_image(60, 80, (200, 40, 40))], cover=0))
    write_expect(out, "cover", guided, "Cover Book", "Writer cover", toc[:2])
    write(os.path.join(out, "cover.png"), png_image(60, 80, (200, 40, 40)))

    # NUL bytes in the text, each written by the encoder as a bare zero byte.
    nul_text = text.replace(b"</p>", b"\0</p>\0\0")
    write(os.path.join(out, "lz77_nul.mobi"), mobi6_book(nul_text, 2, 0x3, title="NUL Book", author="Writer nul",
                                                         bare_nul=True))
    write_expect(out, "lz77_nul", nul_text, "NUL Book", "Writer nul")

    short = sample_text(5, seed=3)
    for name, compression in (("palmdoc_plain", 1), ("palmdoc_lz77", 2)):
        write(os.path.join(out, name + ".pdb"), palmdoc_book(short, compression))
        write_expect(out, name, short)
    # A PalmDOC header that counts no text records.
    write(os.path.join(out, "palmdoc_empty.pdb"), palmdoc_book(b"", 1))

    # The link leads to fragment 2, five bytes in: the second page.
    first = b'<h1>One</h1><p>first page words <a href="kindle:pos:fid:0002:off:0000000005">onward</a></p>'
    pages = [
        (b"<html><head></head><body aid=\"0\">|</body></html>", [first]),
        (b"<html><body>|<hr/>|</body></html>", [b"<p>second page start</p>", b"<p>second page end \xc3\xa9</p>"]),
        (b"<html><body><div>|</div></body></html>", [b"<p>third</p>"]),
    ]
    kf8_toc = [(0, "First", 0, 0), (0, "Second", 1, 0), (1, "Second end", 2, 5), (0, "Third", 3, 0)]
    font = bytes(range(256)) * 20
    fonts = [font_record(font, 0), font_record(font, 1), font_record(font, 3, key=b"\x11\x22\x33\x44" * 4),
             font_record(font, 2, key=b"\x42" * 16)]
    book, ktext, assembled, positions = kf8_only_book(pages, toc=kf8_toc, fonts=fonts, source=source_archive())
    write(os.path.join(out, "kf8.azw3"), book)
    write_expect(out, "kf8", ktext, "KF8 Only", "KF8 Author", kf8_toc, assembled, positions)
    write(os.path.join(out, "kf8.font"), font)
    write(os.path.join(out, "kf8.source.zip"), source_archive())

    book, htext, hassembled, hpositions = hybrid_book(pages, short, toc=kf8_toc)
    write(os.path.join(out, "hybrid.mobi"), book)
    write_expect(out, "hybrid", htext, "KF8 Book", "KF8 Author", kf8_toc, hassembled, hpositions)
    write(os.path.join(out, "hybrid.text6"), short)

    hostile_books(out)


if __name__ == "__main__":
    main()
