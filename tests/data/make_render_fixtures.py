#!/usr/bin/env python3
"""Makes the PDF files of the page-rendering tests in the folder given as argument (a build
folder; nothing here is committed). One feature per file, made by the tools that write such
files in the wild:

  ps2pdf        small PostScript programs: shfill types 1 to 7, a Type 3 font, imagemask both
                ways, Decode, Indexed and DeviceN images, coloured and uncoloured patterns,
                eoclip and dashes;
  rsvg-convert  SVG drawings as PDF: gradients, masks, group opacity, blend modes, patterns,
                clips and text in a TrueType and a CFF font (pdffonts checks the kinds);
  img2pdf       an 8-bit PNG with alpha (its SMask), a 16-bit PNG, a JPEG, a JPEG 2000 image
                (opj_compress); `convert` only makes the PNGs;
  the writer    below, for what the tools do not write: paths, text operators, Type 3 with d1,
                Identity-V, soft masks with BC and TR, SMask /None, blend modes in forms,
                groups with ca < 1, tiling, optional content, /Rotate, UserUnit, faults met
                on real files (each in the class whose floors it must keep) and the hostile
                set. Every file it writes passes `qpdf --check` except the hostile ones.

manifest.txt lists "FILE CLASS TRAITS" lines. CLASS is one of paths, text, text14, installed, images,
scaled, shadings, masks, tiling, optional or hostile; TRAITS is a comma-separated list or "-":
"blend" (blend modes: the quality levels may differ), "period=P" (an uncoloured bar repeating
every P units across the page), "pages=N".
"""

import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

OUT = sys.argv[1]
WORK = tempfile.mkdtemp(prefix="render-fixtures-")
MANIFEST = []

FONT_TTF = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
FONT_CJK = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"
FONT_T1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"


def run(*args):
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode:
        raise SystemExit("%s failed:\n%s" % (" ".join(args), done.stdout.decode(errors="replace")))


def note(name, kind, *traits):
    MANIFEST.append("%s %s %s" % (name, kind, ",".join(traits) if traits else "-"))


# ---------------------------------------------------------------------------------------------
# The raw writer: numbered objects, a classic cross-reference table.


class Pdf:
    def __init__(self):
        self.objects = {}
        self.pages = []

    def add(self, body, num=None):
        if num is None:
            num = len(self.objects) + 3  # 1 catalog, 2 page tree
        self.objects[num] = body if isinstance(body, bytes) else body.encode("latin-1")
        return num

    def reserve(self):
        num = len(self.objects) + 3
        self.objects[num] = b"null"
        return num

    def stream(self, entries, data, flate=True, num=None):
        if isinstance(data, str):
            data = data.encode("latin-1")
        if isinstance(entries, str):
            entries = entries.encode("latin-1")
        if flate:
            data = zlib.compress(data)
            entries += b" /Filter /FlateDecode"
        body = b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
        if num is None:
            return self.add(body)
        self.objects[num] = body
        return num

    def page(self, content, resources="", box=(0, 0, 200, 200), extra=""):
        contents = self.stream("", content)
        num = self.add("<< /Type /Page /Parent 2 0 R /MediaBox [%g %g %g %g] /Resources << %s >> "
                       "/Contents %d 0 R %s >>" % (box + (resources, contents, extra)))
        self.pages.append(num)
        return num

    def write(self, name, catalog_extra="", check=True):
        self.objects[1] = ("<< /Type /Catalog /Pages 2 0 R %s >>" % catalog_extra).encode("latin-1")
        kids = " ".join("%d 0 R" % n for n in self.pages)
        self.objects[2] = ("<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, len(self.pages))).encode()
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        for num in sorted(self.objects):
            offsets[num] = len(out)
            out += b"%d 0 obj\n" % num + self.objects[num] + b"\nendobj\n"
        size = max(offsets) + 1
        at = len(out)
        out += b"xref\n0 %d\n" % size
        for n in range(size):
            out += (b"%010d 00000 n \n" % offsets[n]) if n in offsets else b"0000000000 65535 f \n"
        out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, at)
        path = os.path.join(OUT, name)
        with open(path, "wb") as f:
            f.write(out)
        if check:
            # 0 clean, 3 warnings only; anything else is a broken fixture.
            code = subprocess.run(["qpdf", "--check", path], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode
            if code not in (0, 3):
                raise SystemExit("qpdf --check refuses " + name)
        return path


def one_page(name, kind, content, resources="", traits=(), box=(0, 0, 200, 200), extra="", build=None):
    pdf = Pdf()
    if build:
        resources = build(pdf)
    pdf.page(content, resources, box, extra)
    pdf.write(name, check=kind != "hostile")
    note(name, kind, *traits)


# ---------------------------------------------------------------------------------------------
# Paths


def paths():
    caps_joins = "".join(
        "%d J %d j 12 w 0 0 1 RG %d 150 m %d 185 l %d 150 l S\n" % (c, j, 20 + 60 * c, 40 + 60 * c, 60 + 60 * c)
        for c, j in ((0, 0), (1, 1), (2, 2)))
    one_page("paths_caps_joins.pdf", "paths",
             caps_joins + "5 w 0 J 0 j 4 M 1 0 0 RG 20 40 m 100 60 l 20 80 l S\n"
             "2 M 120 40 m 190 60 l 120 80 l S\n")
    # An all-zero array strokes solid here, where both peers draw nothing: it is left out.
    one_page("paths_dashes.pdf", "paths",
             "3 w [6 3 2] 0 d 10 180 m 190 180 l S [5] 2 d 10 150 m 190 150 l S\n"
             "[0 4] 0 d 1 J 10 120 m 190 120 l S [] 0 d 10 90 m 190 90 l S\n"
             "[4 -1] 0 d 10 30 m 190 30 l S\n")
    one_page("paths_hairlines.pdf", "paths",
             "0 w 10 10 m 190 190 l S 0 w 10 190 m 190 10 l S 0.1 w 100 10 m 100 190 l S\n"
             "0 w 20 20 160 160 re S\n")
    one_page("paths_clips.pdf", "paths",
             "q 100 100 m 180 100 l 40 160 l 160 180 l 20 40 l h W n 0 0.5 0 rg 0 0 200 200 re f Q\n"
             "q 100 100 m 180 100 l 40 160 l 160 180 l 20 40 l h W* n 1 0 0 rg 20 20 60 60 re f Q\n")
    one_page("paths_rectangles.pdf", "paths",
             "0.2 0.4 0.8 rg 10 10 50 30 re f 70 10 -40 60 re f 1 0 0 RG 4 w 100 100 80 -50 re S\n"
             "0 g 120 150 60 30 re 130 155 20 10 re f* 0 1 0 rg 10 150 40 40 re B\n")
    one_page("paths_curves.pdf", "paths",
             "0 0 1 rg 20 100 m 20 180 180 180 180 100 c 180 20 20 20 20 100 c f\n"
             "1 0 0 RG 3 w 40 100 m 40 160 v 160 160 100 100 y S\n")
    # An odd dash array repeats whole: [2 1 3] draws 2 on, 1 off, 3 on, 2 off, 1 on, 3 off.
    one_page("paths_odd_dash.pdf", "paths", "8 w [12 6 18] 0 d 10 100 m 190 100 l S\n")


# ---------------------------------------------------------------------------------------------
# Text


def embedded_truetype(pdf):
    data = open(FONT_TTF, "rb").read()
    program = pdf.stream("/Length1 %d" % len(data), data)
    descriptor = pdf.add("<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 "
                         "/FontBBox [-544 -303 1302 980] /ItalicAngle 0 /Ascent 905 /Descent -212 "
                         "/CapHeight 729 /StemV 80 /FontFile2 %d 0 R >>" % program)
    widths = " ".join(["556"] * 95)
    return pdf.add("<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FirstChar 32 "
                   "/LastChar 126 /Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor %d 0 R >>"
                   % (widths, descriptor))


def embedded_type1(pdf):
    """The URW Type 1 program as a FontFile: clear text, the binary eexec part, the trailer."""
    data = open(FONT_T1, "rb").read()
    at = data.index(b"eexec") + len(b"eexec")
    while data[at:at + 1] in (b"\r", b"\n"):
        at += 1
    clear, rest = data[:at], data[at:]
    end = rest.index(b"0000000000")
    binary = rest[:end]
    trailer = rest[end:]
    program = pdf.stream("/Length1 %d /Length2 %d /Length3 %d" % (len(clear), len(binary), len(trailer)),
                         clear + binary + trailer)
    descriptor = pdf.add("<< /Type /FontDescriptor /FontName /NimbusSans-Regular /Flags 32 "
                         "/FontBBox [-210 -299 1032 1075] /ItalicAngle 0 /Ascent 729 /Descent -218 "
                         "/CapHeight 729 /StemV 85 /FontFile %d 0 R >>" % program)
    widths = " ".join(["556"] * 95)
    return pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FirstChar 32 /LastChar 126 "
                   "/Widths [%s] /FontDescriptor %d 0 R >>" % (widths, descriptor))


def text():
    ops = ("BT /F1 18 Tf 10 170 Td (Plain text) Tj ET\n"
           "BT /F1 18 Tf 10 145 Td 150 Tz (Wide Tz) Tj ET\n"
           "BT /F1 14 Tf 10 122 Td 3 Tc 6 Tw (Tc and Tw spaced) Tj ET\n"
           "BT /F1 16 Tf 10 100 Td [(T) 120 (J) -300 (kerned) 80 (x)] TJ ET\n"
           "BT /F1 16 Tf 10 78 Td (base) Tj 6 Ts (up) Tj -4 Ts (down) Tj ET\n"
           "BT /F1 20 Tf 10 50 Td 14 TL (Line) Tj T* (Next) ' 2 1 (Quote) \" ET\n")
    one_page("text_truetype_ops.pdf", "text", ops,
             build=lambda pdf: "/Font << /F1 %d 0 R >>" % embedded_truetype(pdf))
    # Render modes 0-7; 7 and the clip modes clip what follows.
    modes = "".join("BT /F1 22 Tf %d Tr 0 0 1 rg 1 0 0 RG 0.8 w 10 %d Td (Mode %d) Tj ET\n"
                    % (m, 180 - 22 * m, m) for m in range(7))
    modes += "q BT /F1 40 Tf 7 Tr 110 10 Td (CLIP) Tj ET 0 0.6 0 rg 100 0 100 60 re f Q\n"
    one_page("text_render_modes.pdf", "text", modes,
             build=lambda pdf: "/Font << /F1 %d 0 R >>" % embedded_truetype(pdf))
    one_page("text_standard14.pdf", "text14",
             "BT /F1 18 Tf 10 160 Td (Helvetica text) Tj ET BT /F2 18 Tf 10 120 Td (Times Roman) Tj ET\n"
             "BT /F3 14 Tf 10 80 Td (Courier mono) Tj ET\n",
             "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
             "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> "
             "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >>")
    one_page("text_substitute.pdf", "text14",
             "BT /F1 18 Tf 10 120 Td (Substituted Arial) Tj ET\n",
             "/Font << /F1 << /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /FirstChar 32 "
             "/LastChar 126 /Widths [%s] /FontDescriptor << /Type /FontDescriptor /FontName /Arial,Bold "
             "/Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 "
             "/StemV 120 >> /Encoding /WinAnsiEncoding >> >>" % " ".join(["600"] * 95))
    one_page("text_type1_embedded.pdf", "text",
             "BT /F1 20 Tf 10 150 Td (Embedded Type 1) Tj 2 Tr 0 0 1 rg 0.5 w 0 -40 Td (stroked) Tj ET",
             build=lambda pdf: "/Font << /F1 %d 0 R >>" % embedded_type1(pdf))
    type3_d1()
    type3_masks()
    identity_v()
    named_like_installed()


def liberation_widths(path):
    """The WinAnsi widths of codes 32..126 of a Liberation font, per 1000 units."""
    from fontTools.ttLib import TTFont
    font = TTFont(path, lazy=True)
    cmap, hmtx, upem = font.getBestCmap(), font["hmtx"], font["head"].unitsPerEm
    return " ".join(str(round(hmtx[cmap[c]][0] * 1000 / upem)) if c in cmap else "0" for c in range(32, 127))


def named_like_installed():
    """Fonts that name installed ones: Arial and Times New Roman embedding nothing (served by
    their metric-compatible substitutes), and a TrueType subset of an installed font."""
    try:
        from fontTools import subset
        from fontTools.ttLib import TTFont
    except ImportError:
        return
    sans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
    serif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"
    fonts = []
    for base, path, flags in (("Arial", sans, 32), ("TimesNewRomanPSMT", serif, 34)):
        fonts.append("<< /Type /Font /Subtype /TrueType /BaseFont /%s /FirstChar 32 /LastChar 126 /Widths [%s] "
                     "/Encoding /WinAnsiEncoding /FontDescriptor << /Type /FontDescriptor /FontName /%s "
                     "/Flags %d /FontBBox [-600 -300 2000 1000] /ItalicAngle 0 /Ascent 891 /Descent -216 "
                     "/CapHeight 700 /StemV 80 >> >>" % (base, liberation_widths(path), base, flags))
    one_page("text_nonembedded_truetype.pdf", "installed",
             "BT /F1 18 Tf 10 160 Td (Arial, not embedded) Tj ET\n"
             "BT /F2 18 Tf 10 120 Td (Times New Roman too) Tj ET\n"
             "BT /F1 11 Tf 10 90 Td (The quick brown fox jumps: 0123456789) Tj ET\n",
             "/Font << /F1 %s /F2 %s >>" % tuple(fonts))

    text = "Subset of an installed font"
    options = subset.Options()
    options.notdef_outline = True
    options.name_IDs = ["*"]
    font = TTFont(serif)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    packed = os.path.join(WORK, "subset.ttf")
    font.save(packed)
    data = open(packed, "rb").read()

    def build(pdf):
        program = pdf.stream("/Length1 %d" % len(data), data)
        descriptor = pdf.add("<< /Type /FontDescriptor /FontName /ABCDEF+LiberationSerif /Flags 34 "
                             "/FontBBox [-600 -300 2000 1000] /ItalicAngle 0 /Ascent 891 /Descent -216 "
                             "/CapHeight 700 /StemV 80 /FontFile2 %d 0 R >>" % program)
        return "/Font << /F1 %d 0 R >>" % pdf.add(
            "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+LiberationSerif /FirstChar 32 /LastChar 126 "
            "/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor %d 0 R >>"
            % (liberation_widths(serif), descriptor))
    one_page("text_truetype_subset.pdf", "text",
             "BT /F1 20 Tf 10 150 Td (%s) Tj ET BT /F1 12 Tf 10 110 Td (Subset of a font) Tj ET" % text,
             build=build)


def type3_d1():
    # Glyph 'a' is an image mask under d1 (its colour comes from the fill); 'b' a filled path.
    # The FontMatrix is skewed and not 1/1000.
    pdf = Pdf()
    mask = bytes([0b11110000, 0b10010000, 0b10010000, 0b11110000])
    a = pdf.stream("", "100 0 0 0 100 100 d1 q 100 0 0 100 0 0 cm BI /IM true /W 4 /H 4 /BPC 1 "
                   "/D [1 0] ID " .encode() + mask + b" EI Q")
    b = pdf.stream("", "100 0 d0 0 0 m 100 0 l 50 100 l f")
    font = pdf.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] "
                   "/FontMatrix [0.01 0 0.002 0.01 0 0] /CharProcs << /a %d 0 R /b %d 0 R >> "
                   "/Encoding << /Differences [97 /a /b] >> /FirstChar 97 /LastChar 98 /Widths [100 100] "
                   "/Resources << >> >>" % (a, b))
    pdf.page("BT /T 30 Tf 20 120 Td 1 0 0 rg (abab) Tj ET BT /T 50 Tf 20 40 Td 0 0 1 rg (ba) Tj ET",
             "/Font << /T %d 0 R >>" % font)
    pdf.write("text_type3_d1.pdf")
    note("text_type3_d1.pdf", "text")


def type3_masks():
    # Every glyph is an image mask under d1: 'a' inline, 'b' an XObject from the font's resources,
    # 'c' an inline mask with the polarity turned. The FontMatrix turns and stretches; the text
    # is shown upright, rotated and skewed, so the masks are enlarged under matrices that are
    # not axis-aligned.
    pdf = Pdf()
    ring = bytes([0b00111100, 0b01111110, 0b11100111, 0b11000011,
                  0b11000011, 0b11100111, 0b01111110, 0b00111100])
    arrow = bytes([0b00011000, 0b00111100, 0b01111110, 0b11111111,
                   0b00011000, 0b00011000, 0b00011000, 0b00011000])
    xmask = pdf.stream("/Type /XObject /Subtype /Image /ImageMask true /Width 8 /Height 8 "
                       "/BitsPerComponent 1", arrow)
    a = pdf.stream("", "130 0 0 0 100 100 d1 q 100 0 0 100 0 0 cm BI /IM true /W 8 /H 8 /BPC 1 "
                   "ID ".encode() + ring + b" EI Q")
    b = pdf.stream("", "130 0 0 0 100 100 d1 q 100 0 0 100 0 0 cm /M Do Q")
    c = pdf.stream("", "130 0 0 0 100 100 d1 q 80 0 0 100 10 0 cm BI /IM true /W 8 /H 8 /BPC 1 "
                   "/D [1 0] ID ".encode() + ring + b" EI Q")
    font = pdf.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] "
                   "/FontMatrix [0.009 0.002 -0.003 0.011 0 0] /CharProcs << /a %d 0 R /b %d 0 R /c %d 0 R >> "
                   "/Encoding << /Differences [97 /a /b /c] >> /FirstChar 97 /LastChar 99 /Widths [130 130 130] "
                   "/Resources << /XObject << /M %d 0 R >> >> >>" % (a, b, c, xmask))
    pdf.page("BT /T 30 Tf 20 150 Td 0 0 0.8 rg (abc) Tj ET\n"
             "BT /T 26 Tf 0.866 0.5 -0.5 0.866 40 60 Tm 0.7 0 0 rg (bca) Tj ET\n"
             "BT /T 24 Tf 1 0 0.4 1 90 15 Tm 0 0.5 0 rg (cab) Tj ET",
             "/Font << /T %d 0 R >>" % font)
    pdf.write("text_type3_masks.pdf")
    note("text_type3_masks.pdf", "text")


def identity_v():
    try:
        from fontTools.ttLib import TTFont
    except ImportError:
        return
    font = TTFont(FONT_CJK, fontNumber=0, lazy=True)
    cmap = font.getBestCmap()
    gids = [font.getGlyphID(cmap[ord(c)]) for c in "縦書き文字" if ord(c) in cmap]
    if not gids:
        return
    pdf = Pdf()
    data = open(FONT_CJK, "rb").read()
    program = pdf.stream("/Length1 %d" % len(data), data)
    descriptor = pdf.add("<< /Type /FontDescriptor /FontName /DroidSansFallback /Flags 4 "
                         "/FontBBox [-200 -300 1200 1000] /ItalicAngle 0 /Ascent 880 /Descent -120 "
                         "/CapHeight 700 /StemV 80 /FontFile2 %d 0 R >>" % program)
    cid = pdf.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DroidSansFallback "
                  "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                  "/FontDescriptor %d 0 R /DW 1000 /CIDToGIDMap /Identity >>" % descriptor)
    type0 = pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /DroidSansFallback /Encoding /Identity-V "
                    "/DescendantFonts [%d 0 R] >>" % cid)
    codes = "".join("%04X" % g for g in gids)
    pdf.page("BT /V 24 Tf 100 180 Td <%s> Tj ET" % codes, "/Font << /V %d 0 R >>" % type0)
    pdf.write("text_identity_v.pdf")
    note("text_identity_v.pdf", "text")


# ---------------------------------------------------------------------------------------------
# Images


def samples(width, height, comps, bits, fn):
    """Packed rows of fn(x, y, c) values in 0..2^bits-1."""
    out = bytearray()
    for y in range(height):
        acc, n = 0, 0
        row = bytearray()
        for x in range(width):
            for c in range(comps):
                v = fn(x, y, c)
                if bits == 16:
                    row += struct.pack(">H", v)
                    continue
                acc = (acc << bits) | v
                n += bits
                while n >= 8:
                    n -= 8
                    row.append((acc >> n) & 255)
        if n:
            row.append((acc << (8 - n)) & 255)
            acc, n = 0, 0
        out += row
    return bytes(out)


def lzw(data):
    """LZW with early change, as the LZWDecode default."""
    table = {bytes([i]): i for i in range(256)}
    code, width, out, acc, n = 258, 9, bytearray(), 0, 0

    def emit(value):
        nonlocal acc, n
        acc = (acc << width) | value
        n += width
        while n >= 8:
            n -= 8
            out.append((acc >> n) & 255)

    emit(256)
    w = b""
    for byte in data:
        wc = w + bytes([byte])
        if wc in table:
            w = wc
            continue
        emit(table[w])
        table[wc] = code
        code += 1
        if code + 1 > (1 << width) and width < 12:
            width += 1
        if code >= 4094:
            emit(256)
            table = {bytes([i]): i for i in range(256)}
            code, width = 258, 9
        w = bytes([byte])
    if w:
        emit(table[w])
    emit(257)
    if n:
        out.append((acc << (8 - n)) & 255)
    return bytes(out)


def run_length(data):
    out = bytearray()
    for i in range(0, len(data), 128):
        chunk = data[i:i + 128]
        out.append(len(chunk) - 1)
        out += chunk
    return bytes(out + b"\x80")


def ascii85(data):
    import base64
    return base64.a85encode(data) + b"~>"


def images():
    w = h = 16
    grad = lambda x, y, c: ((x * 16 + y * 3 + c * 70) % 256)
    cases = []  # (key, dictionary entries, data)
    for bits in (1, 2, 4, 8, 16):
        top = (1 << bits) - 1
        cases.append(("gray%d" % bits, "/ColorSpace /DeviceGray /BitsPerComponent %d" % bits,
                      samples(w, h, 1, bits, lambda x, y, c, t=top: (x * 7 + y * 5) * t // 225)))
    cases.append(("rgb16", "/ColorSpace /DeviceRGB /BitsPerComponent 16",
                  samples(w, h, 3, 16, lambda x, y, c: grad(x, y, c) * 257)))
    palette = "".join("%02X%02X%02X" % (i * 60 % 256, 255 - i * 30, i * 15) for i in range(8))
    cases.append(("indexed", "/ColorSpace [/Indexed /DeviceRGB 7 <%s>] /BitsPerComponent 4" % palette,
                  samples(w, h, 1, 4, lambda x, y, c: (x + y) % 8)))
    cases.append(("decode", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [1 0 0 1 1 0]",
                  samples(w, h, 3, 8, grad)))
    cases.append(("colourkey", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Mask [0 60]",
                  samples(w, h, 1, 8, lambda x, y, c: (x * 16) % 256)))
    icc_rgb = None
    for folder in ("/usr/share/color/icc/ghostscript",):
        path = os.path.join(folder, "srgb.icc")
        if os.path.exists(path):
            icc_rgb = open(path, "rb").read()
    pdf = Pdf()
    xobjects, content = [], []

    def place(key, entries, data, filters="", raw=False):
        stream_entries = "/Type /XObject /Subtype /Image /Width %d /Height %d %s %s" % (w, h, entries, filters)
        num = pdf.stream(stream_entries, data, flate=not raw)
        i = len(xobjects)
        xobjects.append("/I%d %d 0 R" % (i, num))
        # 1:1 at 72 dpi: 16 units a side, on a grid.
        content.append("q 16 0 0 16 %d %d cm /I%d Do Q" % (8 + (i % 8) * 24, 176 - (i // 8) * 24, i))

    for key, entries, data in cases:
        place(key, entries, data)
    fn = pdf.stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]", "{ 0 exch 0 exch }",
                    flate=False)
    place("devicen", "/ColorSpace [/DeviceN [/Cyan /Spot] /DeviceCMYK %d 0 R] /BitsPerComponent 8" % fn,
          samples(w, h, 2, 8, lambda x, y, c: (x * 16 if c == 0 else y * 16) % 256))
    if icc_rgb:
        profile = pdf.stream("/N 3", icc_rgb)
        place("icc", "/ColorSpace [/ICCBased %d 0 R] /BitsPerComponent 8" % profile, samples(w, h, 3, 8, grad))
    mask = samples(w, h, 1, 8, lambda x, y, c: (x * 17) % 256)
    smask = pdf.stream("/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                       "/BitsPerComponent 8" % (w, h), mask)
    place("smask", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask %d 0 R" % smask, samples(w, h, 3, 8, grad))
    stencil = samples(w, h, 1, 1, lambda x, y, c: (x // 4 + y // 4) % 2)
    content.append("0.8 0 0 rg")
    place("imagemask", "/ImageMask true", stencil)
    place("imagemask_inverted", "/ImageMask true /Decode [1 0]", stencil)
    rgb = samples(w, h, 3, 8, grad)
    place("lzw", "/ColorSpace /DeviceRGB /BitsPerComponent 8", lzw(rgb), "/Filter /LZWDecode", raw=True)
    place("rle", "/ColorSpace /DeviceRGB /BitsPerComponent 8", run_length(rgb), "/Filter /RunLengthDecode",
          raw=True)
    place("a85", "/ColorSpace /DeviceRGB /BitsPerComponent 8", ascii85(rgb), "/Filter /ASCII85Decode", raw=True)
    place("ahx", "/ColorSpace /DeviceRGB /BitsPerComponent 8", rgb.hex().encode() + b">",
          "/Filter /ASCIIHexDecode", raw=True)
    place("a85flate", "/ColorSpace /DeviceRGB /BitsPerComponent 8", ascii85(zlib.compress(rgb)),
          "/Filter [/ASCII85Decode /FlateDecode]", raw=True)
    # DCT and JPX from the tools.
    ppm = os.path.join(WORK, "img.ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h) + rgb)
    jpg = os.path.join(WORK, "img.jpg")
    run("convert", ppm, "-quality", "95", jpg)
    place("dct", "/ColorSpace /DeviceRGB /BitsPerComponent 8", open(jpg, "rb").read(), "/Filter /DCTDecode",
          raw=True)
    jp2 = os.path.join(WORK, "img.jp2")
    run("opj_compress", "-n", "2", "-i", ppm, "-o", jp2)
    place("jpx", "", open(jp2, "rb").read(), "/Filter /JPXDecode", raw=True)
    pdf.page("\n".join(content), "/XObject << %s >>" % " ".join(xobjects))
    pdf.write("images_one_to_one.pdf")
    note("images_one_to_one.pdf", "images")

    # Scaled: a third, four times with and without Interpolate, rotated, an SMask of another
    # size and an inline image.
    pdf = Pdf()
    big = 48
    data = samples(big, big, 3, 8, lambda x, y, c: ((x * 5 + y * 9 + c * 80) % 256))
    img = pdf.stream("/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                     "/BitsPerComponent 8" % (big, big), data)
    interp = pdf.stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB "
                        "/BitsPerComponent 8 /Interpolate true", samples(8, 8, 3, 8, grad))
    plain = pdf.stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB "
                       "/BitsPerComponent 8", samples(8, 8, 3, 8, grad))
    small_mask = pdf.stream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray "
                            "/BitsPerComponent 8", bytes([0, 85, 170, 255] * 4))
    masked = pdf.stream("/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                        "/BitsPerComponent 8 /SMask %d 0 R" % (big, big, small_mask), data)
    inline = samples(6, 6, 3, 8, grad).hex().upper()
    pdf.page("q 16 0 0 16 10 170 cm /A Do Q q 32 0 0 32 40 150 cm /B Do Q q 32 0 0 32 80 150 cm /C Do Q\n"
             "q 30 20 -20 30 150 120 cm /A Do Q q 48 0 0 48 10 60 cm /D Do Q\n"
             "q 36 0 0 36 80 60 cm BI /W 6 /H 6 /CS /RGB /BPC 8 /F /AHx ID %s> EI Q" % inline,
             "/XObject << /A %d 0 R /B %d 0 R /C %d 0 R /D %d 0 R >>" % (img, interp, plain, masked))
    pdf.write("images_scaled.pdf")
    note("images_scaled.pdf", "scaled")

    # The tools' own images.
    png8 = os.path.join(WORK, "alpha.png")
    run("convert", "-size", "64x64", "gradient:red-blue", "(", "-size", "64x64", "radial-gradient:white-black",
        ")", "-alpha", "off", "-compose", "CopyOpacity", "-composite", "-depth", "8", png8)
    run("img2pdf", "--pagesize", "64ptx64pt", png8, "-o", os.path.join(OUT, "img2pdf_alpha.pdf"))
    note("img2pdf_alpha.pdf", "images")
    png16 = os.path.join(WORK, "deep.png")
    run("convert", "-size", "64x64", "gradient:#102030-#f0e0d0", "-depth", "16", png16)
    run("img2pdf", "--pagesize", "64ptx64pt", png16, "-o", os.path.join(OUT, "img2pdf_16bit.pdf"))
    note("img2pdf_16bit.pdf", "images")
    big_jpg = os.path.join(WORK, "photo.jpg")
    run("convert", "-size", "64x64", "plasma:fractal", "-seed", "7", "-quality", "92", big_jpg)
    run("img2pdf", "--pagesize", "64ptx64pt", big_jpg, "-o", os.path.join(OUT, "img2pdf_jpeg.pdf"))
    note("img2pdf_jpeg.pdf", "images")
    big_ppm = os.path.join(WORK, "photo.ppm")
    run("convert", big_jpg, big_ppm)
    big_jp2 = os.path.join(WORK, "photo.jp2")
    run("opj_compress", "-n", "3", "-i", big_ppm, "-o", big_jp2)
    run("img2pdf", "--pagesize", "64ptx64pt", big_jp2, "-o", os.path.join(OUT, "img2pdf_jpx.pdf"))
    note("img2pdf_jpx.pdf", "images")


# ---------------------------------------------------------------------------------------------
# Shadings, soft masks, groups and blend modes


def fax_images():
    """CCITT G4 from ghostscript's fax device and JBIG2 data lifted from a shared test file, each
    drawn at 1:1 (the fax page and the JBIG2 bitmap are black and white)."""
    ps = os.path.join(WORK, "fax.ps")
    with open(ps, "w") as f:
        f.write("%!PS\n<< /PageSize [100 60] >> setpagedevice\n"
                "/Helvetica-Bold findfont 20 scalefont setfont 8 20 moveto (G4 ok) show\n"
                "4 setlinewidth 5 5 moveto 95 55 lineto stroke showpage\n")
    g4 = os.path.join(WORK, "fax.g4")
    run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=faxg4", "-r72", "-sOutputFile=" + g4, ps)
    jbig2 = jbig2_image()
    jw, jh = (jbig2[0], jbig2[1]) if jbig2 else (0, 0)
    box = (0, 0, max(200, jw + 20), max(200, jh + 90))
    pdf = Pdf()
    fax = pdf.stream("/Type /XObject /Subtype /Image /Width 100 /Height 60 /ColorSpace /DeviceGray "
                     "/BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 100 /Rows 60 "
                     "/BlackIs1 false >>", open(g4, "rb").read(), flate=False)
    xobjects, content = ["/G %d 0 R" % fax], ["q 100 0 0 60 10 %d cm /G Do Q" % (box[3] - 70)]
    if jbig2:
        data, globals_ = jbig2[2], jbig2[3]
        parms = ""
        if globals_:
            parms = "/DecodeParms << /JBIG2Globals %d 0 R >>" % pdf.stream("", globals_, flate=False)
        num = pdf.stream("/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                         "/BitsPerComponent 1 /Filter /JBIG2Decode %s" % (jw, jh, parms), data, flate=False)
        xobjects.append("/J %d 0 R" % num)
        content.append("q %d 0 0 %d 10 10 cm /J Do Q" % (jw, jh))
    pdf.page("\n".join(content), "/XObject << %s >>" % " ".join(xobjects), box=box)
    pdf.write("images_fax.pdf")
    note("images_fax.pdf", "images")


def jbig2_image():
    """The first JBIG2 image of the shared test files beside the checkout (None when absent): its
    size, data and globals."""
    here = os.path.dirname(os.path.abspath(__file__))
    src = os.path.join(here, "..", "..", "..", "shared", "fixtures", "jbig2", "bitmap-mmr.pdf")
    if not os.path.exists(src):
        return None
    plain = os.path.join(WORK, "jbig2-plain.pdf")
    run("qpdf", "--qdf", "--object-streams=disable", "--decode-level=none", src, plain)
    text = open(plain, "rb").read()

    def raw(number):
        return subprocess.run(["qpdf", "--show-object=%d" % number, "--raw-stream-data", plain],
                              check=True, stdout=subprocess.PIPE).stdout

    for m in re.finditer(rb"\n(\d+) 0 obj\n(<<.*?>>)\s*stream\r?\n", text, re.S):
        head = m.group(2)
        if b"/JBIG2Decode" not in head:
            continue
        width = int(re.search(rb"/Width (\d+)", head).group(1))
        height = int(re.search(rb"/Height (\d+)", head).group(1))
        g = re.search(rb"/JBIG2Globals (\d+) 0 R", head)
        return width, height, raw(int(m.group(1))), raw(int(g.group(1))) if g else None
    return None


def shadings():
    pdf = Pdf()
    fn = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"
    pdf.page("q 0 0 100 100 re W n /A sh Q q 100 0 100 100 re W n /B sh Q\n"
             "q 0 100 100 100 re W n /C sh Q q 100 100 100 100 re W n /D sh Q",
             "/Shading << /A << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 80 0] /Function %s "
             "/Extend [true true] >> /B << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [120 50 180 50] "
             "/Function %s >> /C << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 150 10 50 150 45] "
             "/Function %s /Extend [true true] >> /D << /ShadingType 3 /ColorSpace /DeviceRGB "
             "/Coords [130 130 5 160 160 35] /Function %s /Extend [false true] >> >>" % (fn, fn, fn, fn))
    pdf.write("shadings_axial_radial.pdf")
    note("shadings_axial_radial.pdf", "shadings")


def masks():
    group = "/Group << /S /Transparency /CS /DeviceRGB >>"

    def luminosity(pdf, bc="", tr=""):
        mask_form = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] %s /Resources << /Shading << "
                               "/S << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 200 0] /Function << "
                               "/FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> >>" % group,
                               "q 20 20 160 160 re W n /S sh Q")
        return ("/ExtGState << /M << /SMask << /S /Luminosity /G %d 0 R %s %s >> >> /N << /SMask /None >> >>"
                % (mask_form, bc, tr))

    one_page("masks_luminosity_bc.pdf", "masks",
             "/M gs 1 0 0 rg 0 0 200 200 re f /N gs 0 0 1 rg 80 80 40 40 re f",
             build=lambda pdf: luminosity(pdf, "/BC [0.5]"))
    one_page("masks_luminosity_tr.pdf", "masks", "/M gs 0 0.5 0 rg 0 0 200 200 re f",
             build=lambda pdf: luminosity(pdf, "", "/TR << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>"))

    def alpha_mask(pdf):
        form = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] %s /Resources << /ExtGState << "
                          "/H << /ca 0.4 >> >> >>" % group, "/H gs 0 0 0 rg 40 40 120 120 re f")
        return "/ExtGState << /M << /SMask << /S /Alpha /G %d 0 R >> >> >>" % form

    one_page("masks_alpha.pdf", "masks", "/M gs 0.9 0.3 0 rg 0 0 200 200 re f", build=alpha_mask)

    def group_ca(pdf):
        form = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] %s" % group,
                          "1 0 0 rg 20 20 110 110 re f 0 0 1 rg 70 70 110 110 re f")
        return "/XObject << /G %d 0 R >> /ExtGState << /H << /ca 0.5 /CA 0.5 >> >>" % form

    one_page("masks_group_ca.pdf", "masks", "0 0.7 0 rg 0 90 200 20 re f /H gs /G Do", build=group_ca)
    modes = ["Normal", "Multiply", "Screen", "Overlay", "Darken", "Lighten", "ColorDodge", "ColorBurn",
             "HardLight", "SoftLight", "Difference", "Exclusion", "Hue", "Saturation", "Color", "Luminosity"]
    states = " ".join("/B%d << /BM /%s >>" % (i, m) for i, m in enumerate(modes))
    cells = "".join("q %d %d cm 0.2 0.6 0.9 rg 0 0 30 30 re f /B%d gs 0.9 0.5 0.1 rg 10 10 30 30 re f "
                    "15 15 20 20 re f Q\n" % (8 + (i % 4) * 48, 150 - (i // 4) * 48, i) for i in range(16))
    one_page("masks_blend_modes.pdf", "masks", cells, "/ExtGState << %s >>" % states, traits=("blend",))

    def blend_form(pdf):
        form = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] %s /Resources << /ExtGState << "
                          "/M << /BM /Multiply >> /S << /BM /Screen >> >> >>" % group,
                          "/M gs 0.9 0.2 0.2 rg 20 20 100 100 re f 0.2 0.9 0.2 rg 80 80 100 100 re f "
                          "/S gs 0.2 0.2 0.9 rg 50 10 60 180 re f")
        return "/XObject << /F %d 0 R >>" % form

    one_page("masks_blend_in_form.pdf", "masks", "0.8 0.8 0.3 rg 0 60 200 80 re f /F Do", build=blend_form,
             traits=("blend",))


# ---------------------------------------------------------------------------------------------
# Tiling patterns


def tiling():
    def patterns(pdf):
        coloured = pdf.stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
                              "/Resources << >>", "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 10 10 10 10 re f")
        uncoloured = pdf.stream("/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                                "/YStep 10 /Resources << >>", "0 0 3 10 re f")
        big = pdf.stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 80 80] /XStep 80 /YStep 80 "
                         "/Matrix [0.7 0.7 -0.7 0.7 0 0] /Resources << >>",
                         "0 0.5 0 rg 0 0 80 80 re f 1 1 0 rg 20 20 m 60 20 l 40 60 l f")
        form = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Pattern "
                          "<< /P %d 0 R >> >>" % coloured, "/Pattern cs /P scn 0 0 100 100 re f")
        return ("/Pattern << /C %d 0 R /U %d 0 R /B %d 0 R >> /XObject << /F %d 0 R >> "
                "/ColorSpace << /UP [/Pattern /DeviceRGB] >>" % (coloured, uncoloured, big, form))

    one_page("tiling_patterns.pdf", "tiling",
             "/Pattern cs /C scn 0 100 100 100 re f /UP cs 0.2 0.5 0.8 /U scn 100 100 100 100 re f\n"
             "/Pattern cs /B scn 0 0 100 100 re f q 1 0 0 1 100 0 cm 0.5 0 0 0.5 0 0 cm /F Do Q",
             build=patterns)

    def period(pdf):
        cell = pdf.stream("/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                          "/Resources << >>", "0 0 2 10 re f")
        return "/Pattern << /U %d 0 R >> /ColorSpace << /UP [/Pattern /DeviceGray] >>" % cell

    one_page("tiling_period.pdf", "tiling", "/UP cs 0 /U scn 0 0 200 200 re f", build=period,
             traits=("period=10",))


# ---------------------------------------------------------------------------------------------
# Optional content and page geometry


def optional():
    pdf = Pdf()
    on = pdf.add("<< /Type /OCG /Name (On) >>")
    off = pdf.add("<< /Type /OCG /Name (Off) >>")
    ve = pdf.add("<< /Type /OCMD /VE [/And [/Not %d 0 R] %d 0 R] >>" % (off, on))
    anyoff = pdf.add("<< /Type /OCMD /OCGs [%d 0 R] >>" % off)
    hidden_form = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /OC %d 0 R" % off,
                             "1 0 0 rg 0 0 200 200 re f")
    pdf.page("0 0 1 rg /OC /On BDC 10 10 80 80 re f EMC\n"
             "/OC /Off BDC 1 0 0 rg 110 10 80 80 re f /OC /On BDC 0 1 0 rg 120 20 20 20 re f EMC EMC\n"
             "/OC /VE BDC 0 0.5 0 rg 10 110 80 80 re f EMC /OC /All BDC 1 0 1 rg 110 110 80 80 re f EMC\n"
             "/F Do",
             "/Properties << /On %d 0 R /Off %d 0 R /VE %d 0 R /All %d 0 R >> /XObject << /F %d 0 R >>"
             % (on, off, ve, anyoff, hidden_form))
    pdf.write("optional_content.pdf",
              "/OCProperties << /OCGs [%d 0 R %d 0 R] /D << /OFF [%d 0 R] >> >>" % (on, off, off))
    note("optional_content.pdf", "optional")
    for angle in (90, 180, 270):
        one_page("rotate_%d.pdf" % angle, "optional",
                 "1 0 0 rg 10 10 60 30 re f 0 0 1 rg 150 120 40 70 re f", box=(0, 0, 200, 120),
                 extra="/Rotate %d" % angle)
    one_page("user_unit.pdf", "optional", "0 0.5 0 rg 10 10 30 30 re f 1 0 0 RG 2 w 50 50 m 90 90 l S",
             box=(0, 0, 100, 100), extra="/UserUnit 2")


# ---------------------------------------------------------------------------------------------
# Files from ps2pdf and rsvg-convert


PS_PROGRAMS = {
    "ps_shfill_1": ("shadings", "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] "
                    "/Matrix [200 0 0 200 0 0] /Function << /FunctionType 0 /Domain [0 1 0 1] "
                    "/Range [0 1 0 1 0 1] /Size [2 2] /BitsPerSample 8 /DataSource <ff0000 00ff00 0000ff ffff00> >> "
                    ">> shfill"),
    "ps_shfill_2": ("shadings", "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 180 0] /Extend [true true] "
                    "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 1] /N 1 >> >> shfill"),
    "ps_shfill_3": ("shadings", "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [80 80 10 110 110 90] "
                    "/Extend [true false] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >> "
                    ">> shfill"),
    "ps_shfill_4": ("shadings", "<< /ShadingType 4 /ColorSpace /DeviceRGB /DataSource [0 10 10 1 0 0 0 190 10 0 1 0 "
                    "0 100 190 0 0 1 0 190 10 0 1 0 1 190 190 1 1 0] >> shfill"),
    "ps_shfill_5": ("shadings", "<< /ShadingType 5 /ColorSpace /DeviceRGB /VerticesPerRow 3 /DataSource [10 10 1 0 0 "
                    "100 10 0 1 0 190 10 0 0 1 10 100 1 1 0 100 120 1 1 1 190 100 0 1 1 10 190 1 0 1 100 190 0 0 0 "
                    "190 190 0.5 0.5 0.5] >> shfill"),
    "ps_shfill_6": ("shadings", "<< /ShadingType 6 /ColorSpace /DeviceRGB /DataSource [0 10 10 10 70 10 130 10 190 "
                    "70 190 130 190 190 190 190 130 190 70 190 10 130 10 70 10 1 0 0 0 1 0 0 0 1 1 1 0] >> shfill"),
    "ps_shfill_7": ("shadings", "<< /ShadingType 7 /ColorSpace /DeviceRGB /DataSource [0 10 10 10 70 10 130 10 190 "
                    "70 190 130 190 190 190 190 130 190 70 190 10 130 10 70 10 60 80 80 140 140 120 120 60 "
                    "1 0 0 0 1 0 0 0 1 1 1 0] >> shfill"),
    "ps_type3": ("text", "/T3 << /FontType 3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000] "
                 "/Encoding 256 array dup 0 1 255 { /.notdef put dup } for pop dup 65 /tri put dup 66 /box put "
                 "/BuildGlyph { exch pop dup /tri eq { pop 1000 0 0 0 1000 1000 setcachedevice 0 0 moveto 1000 0 "
                 "lineto 500 1000 lineto closepath fill } { pop 800 0 0 0 800 800 setcachedevice 100 100 600 600 "
                 "rectfill } ifelse } bind /BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec "
                 "} bind >> definefont pop /T3 findfont 40 scalefont setfont 0 0 1 setrgbcolor 20 120 moveto "
                 "(ABAB) show 1 0 0 setrgbcolor /T3 findfont [30 0 10 30 0 0] makefont setfont 20 40 moveto (BA) show"),
    "ps_imagemask": ("images", "1 0 0 setrgbcolor gsave 20 100 translate 64 64 scale 8 8 true [8 0 0 -8 0 8] "
                     "<ff818181818181ff> imagemask grestore 0 0 1 setrgbcolor gsave 100 100 translate 64 64 scale "
                     "8 8 false [8 0 0 -8 0 8] <ff818181818181ff> imagemask grestore"),
    "ps_images_decode": ("images", "gsave 20 110 translate 64 64 scale [/Indexed /DeviceRGB 3 <ff000000ff000000ffffff00>] "
                         "setcolorspace << /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 2 /Decode [0 3] "
                         "/ImageMatrix [4 0 0 -4 0 4] /DataSource <1b1be4e4> >> image grestore gsave 110 110 "
                         "translate 64 64 scale /DeviceRGB setcolorspace << /ImageType 1 /Width 2 /Height 2 "
                         "/BitsPerComponent 8 /Decode [1 0 1 0 0 1] /ImageMatrix [2 0 0 -2 0 2] "
                         "/DataSource <ff000000ff000000ff808080> >> image grestore gsave 20 20 translate 64 64 scale "
                         "[/DeviceN [/Cyan /Magenta] /DeviceCMYK { 0 0 } ] setcolorspace << /ImageType 1 /Width 2 "
                         "/Height 2 /BitsPerComponent 8 /Decode [0 1 0 1] /ImageMatrix [2 0 0 -2 0 2] "
                         "/DataSource <ff0000ff8080ffff> >> image grestore"),
    "ps_pattern_coloured": ("tiling", "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 "
                            "/YStep 20 /PaintProc { pop 1 0 0 setrgbcolor 0 0 10 10 rectfill 0 0 1 setrgbcolor "
                            "10 10 10 10 rectfill } >> matrix makepattern setpattern 10 10 180 180 rectfill"),
    "ps_pattern_uncoloured": ("tiling", "<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 12 12] /XStep 12 "
                              "/YStep 12 /PaintProc { pop 0 0 moveto 12 12 lineto 2 setlinewidth stroke } >> "
                              "[1 0.5 -0.5 1 0 0] makepattern [/Pattern /DeviceRGB] setcolorspace 0 0.6 0.3 4 -1 roll "
                              "setcolor 10 10 180 180 rectfill"),
    "ps_eoclip": ("paths", "newpath 20 20 moveto 180 20 lineto 180 180 lineto 20 180 lineto closepath 60 60 moveto 140 60 lineto "
                  "140 140 lineto 60 140 lineto closepath eoclip newpath 0 0 1 setrgbcolor 0 0 200 200 rectfill"),
    "ps_dashes": ("paths", "4 setlinewidth [10 4 2 4] 3 setdash 10 170 moveto 190 170 lineto stroke 1 setlinecap "
                  "[0 8] 0 setdash 10 130 moveto 190 130 lineto stroke 2 setlinejoin [20] 0 setdash 20 20 moveto "
                  "100 100 lineto 180 20 lineto closepath stroke"),
}


def from_postscript():
    for name, (kind, body) in PS_PROGRAMS.items():
        ps = os.path.join(WORK, name + ".ps")
        with open(ps, "w") as f:
            f.write("%!PS-Adobe-3.0\n<< /PageSize [200 200] >> setpagedevice\n" + body + "\nshowpage\n")
        run("ps2pdf", "-dAutoRotatePages=/None", "-dCompatibilityLevel=1.7", ps, os.path.join(OUT, name + ".pdf"))
        note(name + ".pdf", kind)


SVG_HEAD = '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">'
SVGS = {
    "svg_gradients": ("shadings", '<defs><linearGradient id="l" x1="0" x2="1"><stop offset="0" stop-color="#f00"/>'
                      '<stop offset="0.5" stop-color="#ff0"/><stop offset="1" stop-color="#00f"/></linearGradient>'
                      '<radialGradient id="r" fx="0.3" fy="0.3"><stop offset="0" stop-color="#fff"/>'
                      '<stop offset="1" stop-color="#080"/></radialGradient></defs>'
                      '<rect x="10" y="10" width="180" height="80" fill="url(#l)"/>'
                      '<circle cx="100" cy="145" r="50" fill="url(#r)"/>'),
    "svg_mask": ("masks", '<defs><linearGradient id="g"><stop offset="0" stop-color="#fff"/><stop offset="1" '
                 'stop-color="#000"/></linearGradient><mask id="m"><rect width="200" height="200" fill="url(#g)"/>'
                 '</mask></defs><rect width="200" height="200" fill="#c30" mask="url(#m)"/>'),
    "svg_group_opacity": ("masks", '<g opacity="0.5"><rect x="20" y="20" width="110" height="110" fill="#f00"/>'
                          '<rect x="70" y="70" width="110" height="110" fill="#00f"/></g>'),
    "svg_blend": ("masks", '<rect x="10" y="10" width="120" height="120" fill="#2a6"/>'
                  '<rect x="70" y="70" width="120" height="120" fill="#e52" style="mix-blend-mode:multiply"/>'
                  '<circle cx="100" cy="100" r="50" fill="#55f" style="mix-blend-mode:screen"/>'),
    "svg_pattern": ("tiling", '<defs><pattern id="p" width="16" height="16" patternUnits="userSpaceOnUse">'
                    '<rect width="8" height="8" fill="#09c"/><circle cx="12" cy="12" r="3" fill="#c90"/></pattern>'
                    '</defs><rect x="10" y="10" width="180" height="180" fill="url(#p)"/>'),
    "svg_clip": ("paths", '<defs><clipPath id="c"><circle cx="100" cy="100" r="70"/><rect x="0" y="0" width="60" '
                 'height="60"/></clipPath></defs><rect width="200" height="200" fill="#639" clip-path="url(#c)"/>'),
    "svg_text_truetype": ("text", '<text x="10" y="80" font-family="DejaVu Sans" font-size="28">TrueType</text>'
                          '<text x="10" y="150" font-family="DejaVu Sans" font-size="20" fill="#a00">glyphs 123</text>'),
    "svg_text_cff": ("text", '<text x="10" y="80" font-family="Nimbus Sans" font-size="28">CFF font</text>'
                     '<text x="10" y="150" font-family="Nimbus Sans" font-size="20" fill="#00a">Type1C 456</text>'),
    "svg_text_cid_cff": ("text", '<text x="10" y="80" font-family="Noto Sans CJK JP" font-size="28">\u6f22\u5b57\u304b\u306a</text>'
                         '<text x="10" y="150" font-family="Noto Sans CJK JP" font-size="20" fill="#060">CID 789</text>'),
}


def from_svg():
    for name, (kind, body) in SVGS.items():
        svg = os.path.join(WORK, name + ".svg")
        with open(svg, "w", encoding="utf-8") as f:
            f.write(SVG_HEAD + body + "</svg>")
        target = os.path.join(OUT, name + ".pdf")
        run("rsvg-convert", "-f", "pdf", "-o", target, svg)
        traits = ("blend",) if name == "svg_blend" else ()
        note(name + ".pdf", kind, *traits)
    # The text files must hold the font kinds they stand for.
    for name, kind in (("svg_text_truetype.pdf", "TrueType"), ("svg_text_cff.pdf", "Type 1C"),
                       ("svg_text_cid_cff.pdf", "CID Type 0C")):
        listing = subprocess.run(["pdffonts", os.path.join(OUT, name)], capture_output=True, text=True).stdout
        if kind not in listing:
            raise SystemExit("%s has no %s font:\n%s" % (name, kind, listing))


# ---------------------------------------------------------------------------------------------
# Faults met on real files: each file holds one, in the class whose floors it must keep.


def faults():
    helvetica = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"
    # A syntax error loses only what follows it.
    one_page("fault_syntax_array.pdf", "text",
             "BT /F1 36 Tf 20 120 Td (Potato) Tj ET 0 0 1 rg 20 20 80 40 re f [ /oops", helvetica)
    one_page("fault_syntax_dict.pdf", "text",
             "BT /F1 36 Tf 20 120 Td (Potato) Tj ET 0 0 1 rg 20 20 80 40 re f << /a 1", helvetica)
    # scn with 20 colorants; the tint transform keeps the first three.
    tints = " ".join("/C%d" % i for i in range(20))

    def devicen(pdf):
        fn = pdf.stream("/FunctionType 4 /Domain [%s] /Range [0 1 0 1 0 1]" % " ".join(["0 1"] * 20),
                        "{ %s }" % " ".join(["pop"] * 17), flate=False)
        return "/ColorSpace << /N [/DeviceN [%s] /DeviceRGB %d 0 R] >>" % (tints, fn)

    one_page("fault_devicen_20.pdf", "paths",
             "/N cs %s scn 20 20 160 160 re f" % " ".join(["0.2", "0.6", "0.9"] + ["0.5"] * 17), build=devicen)

    # A tint transform that fails below 0.5 paints the alternate's zero; one that works keeps its
    # colour; the rest of the page is drawn.
    def failing_tint(pdf):
        fn = pdf.stream("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]",
                        "{ dup 0.5 gt { pop 1 0 0 } { add } ifelse }", flate=False)
        return "/ColorSpace << /S [/Separation /Spot /DeviceRGB %d 0 R] >>" % fn

    one_page("fault_function_tint.pdf", "paths",
             "/S cs 0.2 scn 20 110 70 70 re f 0.9 scn 110 110 70 70 re f 0 1 0 rg 20 20 160 60 re f",
             build=failing_tint)
    # Binary inline data holding " EI ": its length comes from its size.
    data = bytes((x * 7) % 256 for x in range(64))
    data = data[:20] + b" EI " + data[24:]
    one_page("fault_inline_ei.pdf", "images",
             "q 160 0 0 40 20 120 cm BI /W 16 /H 4 /CS /G /BPC 8 ID ".encode("latin-1").decode("latin-1")
             + data.decode("latin-1") + " EI Q 0 0 1 rg 20 20 160 60 re f")
    # An image under extreme skew and a radial shading of a tiny radius keep the rest of the page.
    def skew(pdf):
        img = pdf.stream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8", bytes(range(0, 256, 16)))
        return "/XObject << /I %d 0 R >>" % img

    one_page("fault_image_skew.pdf", "images",
             "q 100 0 200000 16000 -90000 -7100 cm /I Do Q 0 0 1 rg 20 20 160 60 re f", build=skew)
    one_page("fault_gradient_scales.pdf", "shadings",
             "q 0 100 200 100 re W n /R sh Q q 0 100 200 100 re W n 1000000 0 0 1 0 0 cm /L sh Q "
             "0 0 1 rg 20 20 160 60 re f",
             "/Shading << /R << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 150 0 100 150 0.00001] "
             "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >> >> "
             "/L << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 0.0002 0] "
             "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >> >> >>")
    # A long trace of thin pieces (an ECG strip): its outline has hundreds of thousands of points.
    trace = ["10 100 m"]
    for i in range(1, 12000):
        trace.append("%.3f %.2f l" % (10 + 180.0 * i / 12000, 100 + 70 * math.sin(i * 0.0021) * math.cos(i * 0.37)))
    one_page("fault_stroke_points.pdf", "paths", "1 j 1 J 0.3 w 0 0 1 RG " + " ".join(trace) + " S")
    # A 2 x 2 image with a large 1-bit soft mask, drawn small 40 times by one form.
    def big_mask(pdf):
        mw, mh = 8000, 1000
        # A triangle: each row is set up to a point that moves across the mask.
        rows = b"".join(bytes(255 if x * 8 < mw * y // mh else 0 for x in range(mw // 8)) for y in range(mh))
        mask = pdf.stream("/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                          "/BitsPerComponent 1" % (mw, mh), rows)
        img = pdf.stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                         "/BitsPerComponent 8 /SMask %d 0 R" % mask, bytes([255, 0, 0, 0, 0, 255, 0, 128, 0, 255, 255, 0]))
        draws = "".join("q 40 0 0 5 %d %d cm /I Do Q " % (10 + 45 * (i % 4), 10 + 18 * (i // 4)) for i in range(40))
        form = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << /I %d 0 R >> >>"
                          % img, draws)
        return "/XObject << /F %d 0 R >>" % form

    one_page("fault_mask_drawn_small.pdf", "masks", "/F Do", build=big_mask)
    # Adjacent and retraced strokes of one path take no extra ink where they overlap.
    cells = " ".join("%d %d 40 30 re" % (20 + 40 * x, 20 + 30 * y) for x in range(4) for y in range(5))
    one_page("fault_stroke_overlaps.pdf", "paths",
             "1.5 w 0 0 0.6 RG %s S 0.8 0 0 RG 4 w 10 190 m 190 190 l 10 190 l 190 190 l S" % cells)

    # ICCBased whose N says grey while its profile is RGB: the grey ramp stays grey.
    def icc_mismatch(pdf):
        profile = open("/usr/share/color/icc/ghostscript/default_rgb.icc", "rb").read()
        icc = pdf.stream("/N 1 /Alternate /DeviceGray", profile)
        img = pdf.stream("/Type /XObject /Subtype /Image /Width 16 /Height 1 /ColorSpace [/ICCBased %d 0 R] "
                         "/BitsPerComponent 8" % icc, bytes(range(0, 256, 16)))
        return "/XObject << /I %d 0 R >>" % img

    one_page("fault_icc_channels.pdf", "images", "q 160 0 0 40 20 80 cm /I Do Q", build=icc_mismatch)

    # A soft mask whose size is no integer ratio of its image's.
    def odd_mask(pdf):
        mask = pdf.stream("/Type /XObject /Subtype /Image /Width 45 /Height 7 /ColorSpace /DeviceGray "
                          "/BitsPerComponent 8", samples(45, 7, 1, 8, lambda x, y, c: (x * 255) // 44))
        img = pdf.stream("/Type /XObject /Subtype /Image /Width 30 /Height 20 /ColorSpace /DeviceRGB "
                         "/BitsPerComponent 8 /SMask %d 0 R" % mask,
                         samples(30, 20, 3, 8, lambda x, y, c: (x * 8 + y * 12 + c * 90) % 256))
        return "/XObject << /I %d 0 R >>" % img

    one_page("fault_mask_odd_size.pdf", "masks", "q 160 0 0 120 20 40 cm /I Do Q", build=odd_mask)
    # W before the path it clips.
    one_page("fault_clip_before_path.pdf", "paths",
             "0 0 1 rg W 40 20 m 160 20 l 100 180 l h n 0 0 200 200 re f")
    # A stroke under a non-uniform matrix.
    one_page("fault_stroke_nonuniform.pdf", "paths",
             "q 0.3 0 0 0.1 0 0 cm 0 0 1 RG 50 w 100 300 m 500 1700 l S Q 1 0 0 RG 0.5 w 20 180 m 180 180 l S")

    # Stitched gradients over a Domain of their own, one with an Encode running backwards.
    def exponential(c0, c1, domain="0 1"):
        return "<< /FunctionType 2 /Domain [%s] /C0 [%s] /C1 [%s] /N 1 >>" % (domain, c0, c1)

    one_page("fault_stitched_domain.pdf", "shadings",
             "q 0 0 100 200 re W n /A sh Q q 100 0 100 200 re W n /B sh Q",
             "/Shading << /A << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 0 200] /Domain [0 161.39935] "
             "/Extend [true true] /Function << /FunctionType 3 /Domain [0 161.39935] /Bounds [53.79977 107.59956] "
             "/Encode [0 1 0 1 0 1] /Functions [%s %s %s] >> >> "
             "/B << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 0 200 0] /Domain [10 30] /Extend [true true] "
             "/Function << /FunctionType 3 /Domain [10 30] /Bounds [15 22] /Encode [-1 1 0 1 1 0] "
             "/Functions [%s %s %s] >> >> >>"
             % (exponential("0 0 1", "1 1 0", "0 161.39935"), exponential("1 1 0", "1 0.5 0"),
                exponential("1 0.5 0", "1 0 0"), exponential("0 0 1", "1 0 0"), exponential("1 0 0", "1 1 0"),
                exponential("1 0 1", "1 1 0")))
    # A blend mode given as an array.
    one_page("fault_blend_array.pdf", "masks",
             "0.9 0.9 0 rg 0 0 200 200 re f /M gs 0 0.8 0.8 rg 50 50 100 100 re f",
             "/ExtGState << /M << /BM [/Multiply] >> >>", traits=("blend",))
    # A zero-area rectangle at a fractional place and an image mask thinner than a pixel.
    one_page("fault_subpixel.pdf", "paths",
             "0 g 50.4 20 0 160 re f 0 0 1 rg q 0.3 0 0 160 120.2 20 cm "
             "BI /IM true /W 1 /H 1 /D [1 0] ID \x80 EI Q")
    # A d1 glyph under Tr 0 paints in the text's fill colour.
    def type3_d1(pdf):
        proc = pdf.stream("", "100 0 0 0 100 100 d1 1 0 0 rg 10 10 80 80 re f")
        return ("/Font << /T << /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0] "
                "/CharProcs << /a %d 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
                "/LastChar 97 /Widths [100] /Resources << >> >> >>" % proc)

    one_page("fault_type3_d1_fill.pdf", "text", "0 0 1 rg BT /T 40 Tf 0 Tr 20 80 Td (aaa) Tj ET", build=type3_d1)
    # An empty MediaBox and Contents that are no stream.
    one_page("fault_mediabox_empty.pdf", "paths", "0 0 1 rg 20 20 160 160 re f", box=(0, 0, 0, 0))
    pdf = Pdf()
    pdf.objects[pdf.reserve()] = b"42"
    pdf.pages.append(pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 3 0 R >>"))
    pdf.write("fault_contents_number.pdf", check=False)
    note("fault_contents_number.pdf", "paths")

    # A soft-mask transfer function whose values leave [0, 1].
    def wide_transfer(pdf):
        form = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS "
                          "/DeviceRGB >> /Resources << /Shading << /S << /ShadingType 2 /ColorSpace /DeviceGray "
                          "/Coords [0 0 200 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> "
                          ">> >> >>", "/S sh")
        return ("/ExtGState << /M << /SMask << /S /Luminosity /G %d 0 R /TR << /FunctionType 2 /Domain [0 1] "
                "/C0 [-0.5] /C1 [1.5] /N 1 >> >> >> >>" % form)

    one_page("fault_mask_transfer_range.pdf", "masks", "/M gs 0 0 1 rg 0 0 200 200 re f", build=wide_transfer)

    # An embedded TrueType subset without the glyphs of most of its text: what it has is drawn.
    subset = os.path.join(WORK, "subset.ttf")
    run("pyftsubset", FONT_TTF, "--text=Hi", "--output-file=" + subset)

    def missing_glyphs(pdf):
        data = open(subset, "rb").read()
        program = pdf.stream("/Length1 %d" % len(data), data)
        descriptor = pdf.add("<< /Type /FontDescriptor /FontName /ABCDEF+SubsetSans /Flags 32 "
                             "/FontBBox [-544 -303 1302 980] /ItalicAngle 0 /Ascent 905 /Descent -212 "
                             "/CapHeight 729 /StemV 80 /FontFile2 %d 0 R >>" % program)
        font = pdf.add("<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+SubsetSans /FirstChar 32 "
                       "/LastChar 126 /Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor %d 0 R >>"
                       % (" ".join(["556"] * 95), descriptor))
        return "/Font << /F %d 0 R >>" % font

    one_page("fault_font_missing_glyphs.pdf", "text",
             "BT /F 30 Tf 20 120 Td (Hi there) Tj ET 0 0 1 rg 20 20 160 60 re f", build=missing_glyphs)

    # A JPEG 2000 image with an alpha channel described by a cdef box.
    png = os.path.join(WORK, "alpha.png")
    run("convert", "-size", "32x32", "gradient:red-blue", "(", "-size", "32x32", "gradient:white-black", ")",
        "-alpha", "off", "-compose", "CopyOpacity", "-composite", png)
    jp2 = os.path.join(WORK, "alpha.jp2")
    run("opj_compress", "-i", png, "-o", jp2)

    def jpx_alpha(pdf):
        img = pdf.stream("/Type /XObject /Subtype /Image /Width 32 /Height 32 /Filter /JPXDecode",
                         open(jp2, "rb").read(), flate=False)
        return "/XObject << /I %d 0 R >>" % img

    one_page("fault_jpx_cdef.pdf", "images", "0 1 0 rg 0 0 200 100 re f q 160 0 0 160 20 20 cm /I Do Q",
             build=jpx_alpha)



# ---------------------------------------------------------------------------------------------
# Hostile files: each must end quickly, in bounded memory, drawing what it can or with an engine
# error.


def hostile():
    def form_loops(pdf):
        a = pdf.reserve()
        b = pdf.reserve()
        pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << /A %d 0 R "
                   "/B %d 0 R >> >>" % (a, b), "0 0 1 rg 10 10 20 20 re f /A Do /B Do", num=a)
        pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << /A %d 0 R >> >>"
                   % a, "1 0 0 rg 40 40 20 20 re f /A Do", num=b)
        return "/XObject << /A %d 0 R >>" % a

    one_page("hostile_form_cycles.pdf", "hostile", "/A Do 0 g 100 100 50 50 re f", build=form_loops)

    # One form on two pages.
    pdf = Pdf()
    shared = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]",
                        "".join("%d %d 5 5 re " % (x, y) for x in range(0, 200, 10) for y in range(0, 200, 10)) + "f")
    for colour in ("1 0 0 rg", "0 0 1 rg"):
        pdf.page(colour + " /S Do", "/XObject << /S %d 0 R >>" % shared)
    pdf.write("hostile_shared_form.pdf", check=False)
    note("hostile_shared_form.pdf", "hostile", "pages=2")

    def self_font(pdf):
        font = pdf.reserve()
        proc = pdf.stream("", "100 0 d0 0 0 100 100 re f BT /T 1 Tf (a) Tj ET")
        pdf.objects[font] = ("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0] "
                             "/CharProcs << /a %d 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 "
                             "/LastChar 97 /Widths [100] /Resources << /Font << /T %d 0 R >> >> >>"
                             % (proc, font)).encode()
        return "/Font << /T %d 0 R >>" % font

    one_page("hostile_type3_self.pdf", "hostile", "BT /T 40 Tf 20 80 Td (aaa) Tj ET", build=self_font)

    def pattern_loop(pdf):
        p1 = pdf.reserve()
        p2 = pdf.reserve()
        pdf.stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 /Resources << "
                   "/Pattern << /Q %d 0 R >> >>" % p2, "/Pattern cs /Q scn 0 0 20 20 re f", num=p1)
        pdf.stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 /Resources << "
                   "/Pattern << /P %d 0 R >> >>" % p1, "/Pattern cs /P scn 0 0 10 10 re f", num=p2)
        return "/Pattern << /P %d 0 R >>" % p1

    one_page("hostile_pattern_cycle.pdf", "hostile", "/Pattern cs /P scn 0 0 200 200 re f", build=pattern_loop)

    def smask_self(pdf):
        gs = pdf.reserve()
        form = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency >> "
                          "/Resources << /ExtGState << /M %d 0 R >> >>" % gs, "/M gs 1 g 0 0 200 200 re f")
        pdf.objects[gs] = ("<< /SMask << /S /Luminosity /G %d 0 R >> >>" % form).encode()
        return "/ExtGState << /M %d 0 R >>" % gs

    one_page("hostile_smask_self.pdf", "hostile", "/M gs 1 0 0 rg 0 0 200 200 re f", build=smask_self)

    def tiles(matrix="", xstep=65, ystep=65):
        def build(pdf):
            cell = pdf.stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 65 65] /XStep %g /YStep %g %s "
                              "/Resources << >>" % (xstep, ystep, matrix), "1 0 0 rg 0 0 30 30 re f")
            return "/Pattern << /P %d 0 R >>" % cell
        return build

    one_page("hostile_tiling_huge.pdf", "hostile", "/Pattern cs /P scn -1000000 -1000000 2000000 2000000 re f",
             build=tiles())
    one_page("hostile_tiling_xstep0.pdf", "hostile", "/Pattern cs /P scn 0 0 200 200 re f",
             build=tiles(xstep=0, ystep=100))
    one_page("hostile_tiling_singular.pdf", "hostile", "/Pattern cs /P scn 0 0 200 200 re f",
             build=tiles(matrix="/Matrix [1 2 2 4 0 0]"))
    one_page("hostile_inline_huge.pdf", "hostile",
             "q 100 0 0 100 50 50 cm BI /W 65535 /H 65535 /CS /RGB /BPC 8 ID 0123456789 EI Q 0 g 0 0 20 20 re f")

    def wide_smask(pdf):
        mask = pdf.stream("/Type /XObject /Subtype /Image /Width 1 /Height 20000 /ColorSpace /DeviceGray "
                          "/BitsPerComponent 8", bytes(range(256)) * 78 + bytes(32))
        img = pdf.stream("/Type /XObject /Subtype /Image /Width 20000 /Height 1 /ColorSpace /DeviceRGB "
                         "/BitsPerComponent 8 /SMask %d 0 R" % mask, bytes(60000))
        return "/XObject << /I %d 0 R >>" % img

    one_page("hostile_mask_sizes.pdf", "hostile", "q 180 0 0 180 10 10 cm /I Do Q", build=wide_smask)
    one_page("hostile_long_tj.pdf", "hostile", "BT /F1 1 Tf 0 100 Td (%s) Tj ET" % ("Hello world " * 87382),
             "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>")
    one_page("hostile_nested_q.pdf", "hostile", "q " * 100000 + "0 0 1 rg 10 10 50 50 re f " + "Q " * 100000)
    deep = "/Not " + "[/Not " * 10000 + "3 0 R" + "]" * 10000

    def deep_ve(pdf):
        group = pdf.add("<< /Type /OCG /Name (G) >>")
        md = pdf.add("<< /Type /OCMD /VE [%s] >>" % deep.replace("3 0 R", "%d 0 R" % group))
        return "/Properties << /M %d 0 R >>" % md

    pdf = Pdf()
    props = deep_ve(pdf)
    pdf.page("/OC /M BDC 0 0 1 rg 0 0 100 100 re f EMC 1 0 0 rg 100 100 50 50 re f", props)
    pdf.write("hostile_deep_ve.pdf", "/OCProperties << /OCGs [3 0 R] /D << >> >>", check=False)
    note("hostile_deep_ve.pdf", "hostile")
    one_page("hostile_cm_huge.pdf", "hostile", "q 1e38 0 0 1e38 0 0 cm 0 0 1 1 re f Q 0 g 10 10 20 20 re f")

    # 30 forms, each drawing the next twice: 2^30 fills, ended by the page's work budget.
    def fan_out(pdf):
        numbers = [pdf.reserve() for _ in range(31)]
        for level, num in enumerate(numbers[:-1]):
            pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << /N %d 0 R >> >>"
                       % numbers[level + 1], "/N Do /N Do", num=num)
        pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "0 0 1 rg 0 0 5 5 re f", num=numbers[-1])
        return "/XObject << /N %d 0 R >>" % numbers[0]

    one_page("hostile_form_fanout.pdf", "hostile", "/N Do 0 1 0 rg 150 150 40 40 re f", build=fan_out)
    # An operator inside a TJ array, and an array nested 10^5 deep: what follows is drawn.
    one_page("hostile_tj_operator.pdf", "hostile",
             "BT /F1 24 Tf 20 100 Td [(Pot) 10 Tj (ato)] TJ ET 0 0 1 rg 20 20 50 50 re f",
             "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>")
    one_page("hostile_deep_array.pdf", "hostile", "[" * 100000 + "]" * 100000 + " 0 1 0 rg 150 150 40 40 re f")
    # A shading whose function gives one value for three components is left out.
    one_page("hostile_shading_outputs.pdf", "hostile", "/Sh sh 0 0 1 rg 20 20 50 50 re f",
             "/Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Extend [true true] "
             "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >>")


def main():
    os.makedirs(OUT, exist_ok=True)
    try:
        paths()
        text()
        images()
        fax_images()
        shadings()
        masks()
        tiling()
        optional()
        from_postscript()
        from_svg()
        faults()
        hostile()
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
    with open(os.path.join(OUT, "manifest.txt"), "w") as f:
        f.write("\n".join(MANIFEST) + "\n")


main()
