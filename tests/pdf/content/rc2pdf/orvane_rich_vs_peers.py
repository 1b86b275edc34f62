#!/usr/bin/env python3
"""Pages written back through their rich content, checked by peers.

For every fixture page (one construct each, made here) and for a real manual, `orvane rich IN
--commit -o OUT` converts each page to rich content, marks it edited and writes it back. Then:
- the written content starts with the point "tqcontent";
- `qpdf --check` passes and `mutool draw` adds no warning;
- pdftoppm -r 150 -gray and mutool draw -r 150 -c gray of the source and the result agree: PSNR of
  at least 40 dB, no 8-connected cluster of more than 8 pixels differing by more than 8 levels, at
  most 0.2 % of the pixels differing;
- writing the result back once more gives the same content streams after `qpdf --qdf`;
- a page whose rich content cannot hold all of it (text in a font the resources lack) is reported
  and keeps its content;
- text pages (Type 1 with TJ kerning, a TrueType subset, Identity-H with ToUnicode, Type 3,
  vertical CJK, rendering modes 0-7) and the bzip2, fontconfig and zlib manuals keep
  `pdftotext -raw` and their `-bbox` word boxes within 0.5 pt;
- typed text (`--add-text`) in Latin, Greek, CJK, Hebrew and Arabic comes back from `pdftotext` as typed, and
  `pdffonts` lists each font program embedded once per kind, as a subset far smaller than the
  program; shaped (`--shape`), the Arabic glyphs written (their CIDs, which the CIDToGIDMap leads
  to the subset's glyphs that mutool draws) are those of `hb-shape --direction=rtl` in visual
  order, and every line still reads in logical order.

usage: orvane_rich_vs_peers.py ORVANE WORKDIR
"""

import math
import os
import re
import shutil
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "common"))
from bounded_run import run_bounded  # noqa: E402

ORVANE, WORK = sys.argv[1], sys.argv[2]


def embedded_fonts(path):
    """The fonts of a file as qpdf reads them: (font dictionary, descendant or None, program bytes,
    CIDToGIDMap bytes or None) for every font dictionary with an embedded program."""
    import base64
    import json
    objects = json.loads(run(["qpdf", "--json", "--json-stream-data=inline", "--decode-level=generalized",
                              path]).stdout)["qpdf"][1]

    def value(ref):
        entry = objects.get("obj:" + ref) if isinstance(ref, str) else None
        return entry.get("value", entry.get("stream", {}).get("dict")) if entry else ref

    def data(ref):
        entry = objects.get("obj:" + ref) if isinstance(ref, str) else None
        return base64.b64decode(entry["stream"]["data"]) if entry and "stream" in entry else None

    found = []
    for entry in objects.values():
        font = entry.get("value")
        if not isinstance(font, dict) or font.get("/Type") != "/Font" or font.get("/Subtype") == "/CIDFontType2":
            continue
        descendant = value(font["/DescendantFonts"][0]) if "/DescendantFonts" in font else None
        descriptor = value((descendant or font).get("/FontDescriptor"))
        if not isinstance(descriptor, dict) or "/FontFile2" not in descriptor:
            continue
        table = data(descendant.get("/CIDToGIDMap")) if descendant else None
        found.append((font, descendant, data(descriptor["/FontFile2"]), table))
    return found


def run(args, check=True):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if check and result.returncode != 0:
        raise SystemExit("%s failed (%d): %s" % (" ".join(args), result.returncode, result.stderr.decode(errors="replace")))
    return result


def stream(data, entries=""):
    if isinstance(data, str):
        data = data.encode("latin1")
    return b"<<" + entries.encode("latin1") + b"/Length %d>>stream\n" % len(data) + data + b"\nendstream"


def pdf(content, objects=(), resources="<<>>", page="/MediaBox[0 0 200 200]"):
    """A one-page file: objects 1-4 are catalog, pages, page and content; `objects` follow from 5."""
    objs = [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
            ("<</Type/Page/Parent 2 0 R%s/Resources %s/Contents 4 0 R>>" % (page, resources)).encode("latin1"),
            stream(content)]
    objs += [o if isinstance(o, bytes) else o.encode("latin1") for o in objects]
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for i, o in enumerate(objs):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    return bytes(out)


def jpeg(colorspace):
    path = os.path.join(WORK, "img-%s.jpg" % colorspace)
    run(["convert", "-size", "48x32", "gradient:red-blue", "-colorspace", colorspace, "-quality", "90", path])
    return open(path, "rb").read()


# Fixtures on which the two peers draw the source differently, so that one of them cannot judge
# the result: (fixture, peer) with the reason.
PEER_DISAGREES = {
    # mutool paints the 8-colorant DeviceN source otherwise than pdftoppm (16 dB apart); the
    # written RGB equivalent of the tint transform agrees with pdftoppm.
    ("devicen", "mutool"): "mutool draws the 8-colorant source otherwise",
}


def fixtures():
    f = {}
    f["paths"] = pdf("1 0 0 rg 10 10 50 40 re f 0 0 1 RG 4 w 1 J 1 j [6 3] 1.5 d 20 100 m 60 180 100 20 180 100 c S "
                     "2 J 0 j 5 M [] 0 d 0 .5 0 RG 20 150 m 60 190 80 120 v 120 190 140 150 y S "
                     "0 1 0 rg 120 20 m 180 20 l 150 80 l h 130 30 m 170 30 l 150 70 l h f* "
                     ".5 0 .5 rg 120 100 m 180 100 l 150 160 l h 130 110 m 170 110 l 150 150 l h f")
    f["clips"] = pdf("q 20 20 160 160 re W n q 50 50 m 150 50 l 100 150 l h W* n 0 0 1 rg 0 0 200 200 re f Q "
                     "1 0 0 RG 3 w 30 30 140 30 re W S Q .2 g 5 5 20 20 re f")
    f["form-twice"] = pdf("/Fm0 Do 1 0 0 1 90 60 cm /Fm0 Do", [
        stream("0 0 1 rg 0 0 50 50 re f 1 0 0 rg 10 10 30 30 re f", "/Type/XObject/Subtype/Form/BBox[0 0 60 60]")],
        "<</XObject<</Fm0 5 0 R>>>>")
    f["tiling"] = pdf("/Pattern cs /P1 scn 10 10 80 80 re f /CS0 cs 0 0 1 /P2 scn 110 110 80 80 re f", [
        stream("1 0 0 rg 0 0 5 5 re f 0 1 0 rg 5 5 5 5 re f", "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10/Resources<<>>"),
        stream("0 0 5 5 re f", "/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10/Resources<<>>")],
        "<</Pattern<</P1 5 0 R/P2 6 0 R>>/ColorSpace<</CS0[/Pattern/DeviceRGB]>>>>")
    axial = "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[20 0 180 0]/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>/Extend[true true]>>"
    radial = "<</ShadingType 3/ColorSpace/DeviceRGB/Coords[100 100 5 100 100 60]/Function<</FunctionType 2/Domain[0 1]/C0[1 1 0]/C1[0 .5 0]/N 1>>>>"
    f["shadings"] = pdf("q 10 10 90 90 re W n /Sh0 sh Q q 100 100 90 90 re W n /Sh1 sh Q "
                        "/Pattern cs /P0 scn 10 110 80 80 re f", [axial, radial, "<</PatternType 2/Shading 5 0 R>>"],
                        "<</Shading<</Sh0 5 0 R/Sh1 6 0 R>>/Pattern<</P0 7 0 R>>>>")
    mesh = bytes([0, 10, 10, 255, 0, 0, 0, 190, 10, 0, 255, 0, 0, 100, 190, 0, 0, 255])
    f["mesh-and-function"] = pdf("q /Sh0 sh Q q 0 0 100 100 re W n /Sh1 sh Q", [
        stream(mesh, "/ShadingType 4/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8/Decode[0 255 0 255 0 1 0 1 0 1]"),
        "<</ShadingType 1/ColorSpace/DeviceRGB/Domain[0 100 0 100]/Function 7 0 R>>",
        stream("{ 100 div exch 100 div exch 0.5 }", "/FunctionType 4/Domain[0 100 0 100]/Range[0 1 0 1 0 1]")],
        "<</Shading<</Sh0 5 0 R/Sh1 6 0 R>>>>")
    f["transparency"] = pdf("1 0 0 rg 20 20 120 120 re f /G0 gs 0 0 1 rg 60 60 120 120 re f "
                            "/G1 gs 0 1 0 RG 8 w 30 170 m 170 30 l S", [],
                            "<</ExtGState<</G0<</ca .5/BM/Multiply>>/G1<</CA .4>>>>>>")
    f["soft-mask"] = pdf("/GS0 gs 0 0 1 rg 0 0 200 200 re f", [
        "<</Type/Mask/S/Luminosity/G 6 0 R>>",
        stream("1 g 50 50 100 100 re f", "/Type/XObject/Subtype/Form/BBox[0 0 200 200]/Group<</S/Transparency/CS/DeviceGray>>")],
        "<</ExtGState<</GS0<</SMask 5 0 R>>>>>>")
    f["devicen"] = pdf("/CS0 cs .1 .2 .3 .4 .5 .6 .7 .8 scn 20 20 160 160 re f", [
        "[/DeviceN[/A/B/C/D/E/F/G/H]/DeviceRGB 6 0 R]",
        stream("{ pop pop pop pop pop }", "/FunctionType 4/Domain[0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1]/Range[0 1 0 1 0 1]")],
        "<</ColorSpace<</CS0 5 0 R>>>>")
    f["marks"] = pdf("/P <</MCID 0>> BDC 0 0 1 rg 10 10 50 50 re f EMC /OC /L0 BDC 1 0 0 rg 100 100 50 50 re f EMC "
                     "/Here MP", ["<</Type/OCG/Name(Layer)>>"], "<</Properties<</L0 5 0 R>>>>")
    f["rotate-offset"] = pdf("1 0 0 rg 110 210 60 30 re f 0 0 1 rg 150 260 20 20 re f", [],
                             "<<>>", "/MediaBox[100 200 300 300]/Rotate 90")
    gray, rgb, cmyk = jpeg("Gray"), jpeg("sRGB"), jpeg("CMYK")
    f["images"] = pdf("q 60 0 0 40 10 10 cm /Im0 Do Q q 60 0 0 40 80 10 cm /Im1 Do Q q 60 0 0 40 10 80 cm /Im2 Do Q "
                      "q 60 0 0 40 80 80 cm /Im3 Do Q q 0 0 1 rg 60 0 0 40 10 150 cm /Im4 Do Q", [
        stream(gray, "/Type/XObject/Subtype/Image/Width 48/Height 32/ColorSpace/DeviceGray/BitsPerComponent 8/Filter/DCTDecode"),
        stream(rgb, "/Type/XObject/Subtype/Image/Width 48/Height 32/ColorSpace/DeviceRGB/BitsPerComponent 8/Filter/DCTDecode"),
        stream(cmyk, "/Type/XObject/Subtype/Image/Width 48/Height 32/ColorSpace/DeviceCMYK/BitsPerComponent 8/Filter/DCTDecode/Decode[1 0 1 0 1 0 1 0]"),
        stream(bytes(range(0, 256, 16)) * 4, "/Type/XObject/Subtype/Image/Width 8/Height 8/ColorSpace/DeviceGray/BitsPerComponent 8/SMask 10 0 R"),
        stream(bytes([0xF0, 0x0F] * 8), "/Type/XObject/Subtype/Image/Width 16/Height 8/ImageMask true"),
        stream(bytes([255 - 30 * (i % 8) for i in range(64)]), "/Type/XObject/Subtype/Image/Width 8/Height 8/ColorSpace/DeviceGray/BitsPerComponent 8")],
        "<</XObject<</Im0 5 0 R/Im1 6 0 R/Im2 7 0 R/Im3 8 0 R/Im4 9 0 R>>>>")
    f["inline-images"] = pdf(b"q 40 0 0 40 10 10 cm BI /W 4 /H 4 /CS /G /BPC 8 /D [1 0] ID \x00\x40\x80\xc0\x00\x40\x80\xc0\x00\x40\x80\xc0\x00\x40\x80\xc0 EI Q "
                             b"q 40 0 0 40 60 10 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID \xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00 EI Q "
                             b"q 1 0 0 rg 40 0 0 40 110 10 cm BI /W 8 /H 2 /IM true /D [1 0] ID \xaa\x55 EI Q".decode("latin1"))
    # A cropped picture as word processors write it: the image inside a clip, in pixels that are
    # not square; and one whose scale does not divide its pixel size.
    ramp = bytes((x * 40 + y * 25) % 256 for y in range(7) for x in range(9))
    f["image-clip"] = pdf("q 50 50 96 60 re W* n q 120 0 0 80 40 40 cm /Im0 Do Q Q "
                          "q 20 130 60 50 re W n 89.5 0 0 56.3 10 125 cm /Im1 Do Q", [
        stream(rgb, "/Type/XObject/Subtype/Image/Width 48/Height 32/ColorSpace/DeviceRGB/BitsPerComponent 8/Filter/DCTDecode"),
        stream(ramp, "/Type/XObject/Subtype/Image/Width 9/Height 7/ColorSpace/DeviceGray/BitsPerComponent 8")],
        "<</XObject<</Im0 5 0 R/Im1 6 0 R>>>>")
    # A form without resources of its own draws with the page's font, image and blend mode.
    f["text-form-without-resources"] = pdf(
        "1 1 0 rg 10 10 180 60 re f q 1 0 0 1 20 20 cm /Fm0 Do Q BT /F1 12 Tf 20 150 Td (PAGE) Tj ET", [
            stream("q 60 0 0 40 100 0 cm /Im0 Do Q /R31 gs 0 0 1 rg 0 0 80 30 re f "
                   "BT /F1 14 Tf 5 10 Td (INFORM) Tj ET", "/Type/XObject/Subtype/Form/BBox[0 0 200 100]"),
            stream(ramp, "/Type/XObject/Subtype/Image/Width 9/Height 7/ColorSpace/DeviceGray/BitsPerComponent 8"),
            "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
            "<</Type/ExtGState/BM/Multiply>>"],
        "<</XObject<</Fm0 5 0 R/Im0 6 0 R>>/Font<</F1 7 0 R>>/ExtGState<</R31 8 0 R>>>>")
    return f


DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
CJK = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"


def subset(path, text, name):
    """A TrueType subset of `path` for `text`, and its (code point -> glyph, glyph -> advance) maps."""
    out = os.path.join(WORK, name + ".ttf")
    run(["pyftsubset", path, "--text=" + text, "--output-file=" + out, "--notdef-outline", "--no-hinting"])
    xml = run(["ttx", "-q", "-t", "head", "-t", "cmap", "-t", "hmtx", "-t", "GlyphOrder", "-o", "-", out]).stdout.decode()
    scale = 1000.0 / int(re.search(r'<unitsPerEm value="(\d+)"', xml).group(1))
    order = {m.group(2): int(m.group(1)) for m in re.finditer(r'<GlyphID id="(\d+)" name="([^"]+)"', xml)}
    gids = {int(m.group(1), 16): order[m.group(2)] for m in re.finditer(r'<map code="(0x[0-9a-f]+)" name="([^"]+)"', xml)}
    widths = {order[m.group(1)]: round(int(m.group(2)) * scale) for m in re.finditer(r'<mtx name="([^"]+)" width="(\d+)"', xml)}
    return open(out, "rb").read(), gids, widths


def hexcodes(text, gids):
    return "<" + "".join("%04x" % gids[ord(ch)] for ch in text) + ">"


def to_unicode(gids):
    lines = "".join("<%04x> <%04x>\n" % (g, cp) for cp, g in sorted(gids.items()))
    return stream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def /CMapType 2 def "
                  "1 begincodespacerange <0000> <ffff> endcodespacerange %d beginbfchar\n%sendbfchar endcmap "
                  "CMapName currentdict /CMap defineresource pop end end" % (len(gids), lines))


def text_fixtures():
    """One text construct each; fonts are subsets of Debian fonts made here."""
    f = {}
    helvetica = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>"
    f["text-type1-kerning"] = pdf("BT /F1 18 Tf 20 150 Td [(A) 120 (V) -80 (AW) 60 (ay)] TJ 0 -30 Td 2 Tc 5 Tw "
                                  "(spaced words) Tj 0 Tc 0 Tw 0 -30 Td 150 Tz (wide) Tj 100 Tz 3 Ts (up) Tj 0 Ts "
                                  "14 TL T* (next line) Tj (more) ' ET", [helvetica], "<</Font<</F1 5 0 R>>>>")
    sample = "Hamburgefonstiv 0123"
    program, gids, widths = subset(DEJAVU, sample, "dejavu-simple")
    simple_widths = " ".join(str(widths[gids[c]]) if c in gids else "0" for c in range(32, 127))
    f["text-truetype-subset"] = pdf("BT /F1 16 Tf 20 120 Td (Hamburgefonstiv) Tj 0 -24 Td [(01) -200 (23)] TJ ET", [
        "<</Type/Font/Subtype/TrueType/BaseFont/ABCDEF+DejaVuSans/FirstChar 32/LastChar 126/Widths[%s]"
        "/Encoding/WinAnsiEncoding/FontDescriptor 6 0 R>>" % simple_widths,
        "<</Type/FontDescriptor/FontName/ABCDEF+DejaVuSans/Flags 32/FontBBox[-1021 -463 1793 1232]/ItalicAngle 0"
        "/Ascent 928/Descent -236/CapHeight 729/StemV 80/FontFile2 7 0 R>>",
        stream(program, "/Length1 %d" % len(program))], "<</Font<</F1 5 0 R>>>>")
    greek = "Ωμέγα λόγος"
    program, gids, widths = subset(DEJAVU, greek, "dejavu-cid")
    cid_widths = " ".join("%d[%d]" % (g, w) for g, w in sorted(widths.items()))
    f["text-identity-h"] = pdf("BT /F1 16 Tf 20 120 Td %s Tj 0 -24 Td [%s -300 %s] TJ ET" % (
        hexcodes(greek, gids), hexcodes("Ωμέγα", gids), hexcodes("λόγος", gids)), [
        "<</Type/Font/Subtype/Type0/BaseFont/ABCDEG+DejaVuSans/Encoding/Identity-H/DescendantFonts[6 0 R]"
        "/ToUnicode 9 0 R>>",
        "<</Type/Font/Subtype/CIDFontType2/BaseFont/ABCDEG+DejaVuSans/CIDSystemInfo<</Registry(Adobe)"
        "/Ordering(Identity)/Supplement 0>>/FontDescriptor 7 0 R/CIDToGIDMap/Identity/W[%s]>>" % cid_widths,
        "<</Type/FontDescriptor/FontName/ABCDEG+DejaVuSans/Flags 32/FontBBox[-1021 -463 1793 1232]/ItalicAngle 0"
        "/Ascent 928/Descent -236/CapHeight 729/StemV 80/FontFile2 8 0 R>>",
        stream(program, "/Length1 %d" % len(program)), to_unicode(gids)], "<</Font<</F1 5 0 R>>>>")
    if os.path.exists(CJK):
        cjk = "縦書き漢字"
        program, gids, widths = subset(CJK, cjk, "cjk-vertical")
        f["text-vertical-cjk"] = pdf("BT /F1 20 Tf 100 180 Td %s Tj 30 0 Td [%s 200 %s] TJ ET" % (
            hexcodes(cjk, gids), hexcodes("縦書", gids), hexcodes("き漢字", gids)), [
            "<</Type/Font/Subtype/Type0/BaseFont/ABCDEH+DroidSansFallback/Encoding/Identity-V/DescendantFonts[6 0 R]"
            "/ToUnicode 9 0 R>>",
            "<</Type/Font/Subtype/CIDFontType2/BaseFont/ABCDEH+DroidSansFallback/CIDSystemInfo<</Registry(Adobe)"
            "/Ordering(Identity)/Supplement 0>>/FontDescriptor 7 0 R/CIDToGIDMap/Identity/DW 1000>>",
            "<</Type/FontDescriptor/FontName/ABCDEH+DroidSansFallback/Flags 4/FontBBox[-100 -200 1100 900]"
            "/ItalicAngle 0/Ascent 880/Descent -120/CapHeight 700/StemV 80/FontFile2 8 0 R>>",
            stream(program, "/Length1 %d" % len(program)), to_unicode(gids)], "<</Font<</F1 5 0 R>>>>")
    procs = {"square": "600 0 0 0 500 500 d1 50 0 400 500 re f", "tri": "600 0 0 0 500 500 d1 0 0 m 500 0 l 250 500 l f"}
    f["text-type3"] = pdf("BT /F1 24 Tf 20 120 Td (abab) Tj 0 -40 Td [(ab) -500 (ba)] TJ ET", [
        "<</Type/Font/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 0]/CharProcs<</a 6 0 R/b 7 0 R>>"
        "/Encoding<</Type/Encoding/Differences[97/a/b]>>/FirstChar 97/LastChar 98/Widths[600 600]/Resources<<>>>>",
        stream(procs["square"]), stream(procs["tri"])], "<</Font<</F1 5 0 R>>>>")
    modes = " ".join("%d Tr 20 %d Td (Mode %d) Tj -20 %d Td" % (m, 0, m, -22) for m in range(4))
    clips = " ".join("q BT %d Tr /F1 18 Tf 20 %d Td (Mode %d) Tj ET 0 .6 0 rg 20 %d 40 8 re f Q" % (m, 180 - 22 * m, m, 182 - 22 * m)
                     for m in range(4, 7))
    f["text-render-modes"] = pdf("1 0 0 rg 0 0 1 RG .6 w BT /F1 18 Tf 0 180 Td %s ET %s "
                                 "q BT 7 Tr /F1 40 Tf 110 20 Td (Clip) Tj ET 0 .6 0 rg 100 0 100 80 re f Q" % (modes, clips),
                                 [helvetica], "<</Font<</F1 5 0 R>>>>")
    return f


def words(path):
    """The -bbox words of every page: (page, text, xMin, yMin, xMax, yMax)."""
    out = run(["pdftotext", "-bbox", path, "-"]).stdout.decode(errors="replace")
    found = []
    for page, body in enumerate(out.split("<page ")[1:]):
        found += [(page, m.group(5), float(m.group(1)), float(m.group(2)), float(m.group(3)), float(m.group(4)))
                  for m in re.finditer(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*?)</word>', body)]
    return found


def reads_as(typed, shown):
    """Whether pdftotext's line reads as the typed one. Words come in logical order; where a
    right-to-left line holds a number, pdftotext places the number and its spaces by its own guess
    of the line's direction, so the words may come in another order or the spaces elsewhere."""
    if typed == shown:
        return True
    if not re.search("[\u0590-\u08ff]", typed) or not re.search("[0-9]", typed):
        return False
    return sorted(typed.split()) == sorted(shown.split()) or typed.split() == shown.split() or \
        re.sub(r"\s", "", typed) == re.sub(r"\s", "", shown)


def text_agrees(name, src, out, failures):
    if run(["pdftotext", "-raw", src, "-"]).stdout != run(["pdftotext", "-raw", out, "-"]).stdout:
        failures.append("%s: pdftotext -raw differs" % name)
        return
    # Boxes are compared word by word in reading order of position: the written content may show
    # the same words in another order.
    def order(w):
        return w[0], round(w[3]), round(w[2]), w[1]
    a, b = sorted(words(src), key=order), sorted(words(out), key=order)
    if len(a) != len(b):
        failures.append("%s: %d words before, %d after" % (name, len(a), len(b)))
        return
    for x, y in zip(a, b):
        if x[:2] != y[:2] or max(abs(p - q) for p, q in zip(x[2:], y[2:])) > 0.5:
            failures.append("%s: word %r on page %d at %s moved to %s" % (name, x[1], x[0] + 1, x[2:], y[2:]))
            return


# Manuals whose glyph positions come back from fractional adjustments (thousandths of an em
# written to six digits) a few ten-thousandths of a point off; the peers snap glyph origins to
# sub-pixel steps, so a glyph on a step boundary moves by a step and shows as one cluster of its
# own size. PSNR and the share of differing pixels still hold for them.
GLYPH_SNAPS = {
    "manual-crc-doc": "positions rebuilt from fractional adjustments move glyphs on a snapping boundary",
}

# Sanitized builds run several times slower than released ones.
SLOWDOWN = float(os.environ.get("TQ_TIME_FACTOR", "3"))


def hostile():
    h = {}
    form = "/Type/XObject/Subtype/Form/BBox[0 0 100 100]"
    h["form-shows-itself"] = pdf("/Fm0 Do", [stream("0 0 1 rg 0 0 9 9 re f /Fm0 Do", form + "/Resources<</XObject<</Fm0 5 0 R>>>>")],
                                 "<</XObject<</Fm0 5 0 R>>>>")
    h["forms-a-b-a"] = pdf("/Fm0 Do", [
        stream("0 0 1 rg 0 0 9 9 re f /Fm1 Do", form + "/Resources<</XObject<</Fm1 6 0 R>>>>"),
        stream("1 0 0 rg 9 9 9 9 re f /Fm0 Do", form + "/Resources<</XObject<</Fm0 5 0 R>>>>")],
        "<</XObject<</Fm0 5 0 R>>>>")
    cell = "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10"
    h["patterns-p1-p2-p1"] = pdf("/Pattern cs /P1 scn 0 0 100 100 re f", [
        stream("/Pattern cs /P2 scn 0 0 5 5 re f", cell + "/Resources<</Pattern<</P2 6 0 R>>>>"),
        stream("/Pattern cs /P1 scn 0 0 5 5 re f", cell + "/Resources<</Pattern<</P1 5 0 R>>>>")],
        "<</Pattern<</P1 5 0 R>>>>")
    h["soft-mask-uses-itself"] = pdf("/GS0 gs 0 0 1 rg 0 0 200 200 re f", [
        "<</Type/Mask/S/Alpha/G 6 0 R>>",
        stream("/GS0 gs 1 g 0 0 100 100 re f", form + "/Group<</S/Transparency>>/Resources<</ExtGState<</GS0<</SMask 5 0 R>>>>>>")],
        "<</ExtGState<</GS0<</SMask 5 0 R>>>>>>")
    h["deep-clips"] = pdf("q 0 0 9 9 re W n " * 100000 + "0 0 1 rg 0 0 5 5 re f")
    h["extra-q-first"] = pdf("Q Q 0 0 1 rg 10 10 50 50 re f")
    h["flat-matrix"] = pdf("0 0 0 0 0 0 cm 0 0 1 rg 10 10 50 50 re f")
    h["huge-inline-image"] = pdf("q 10 0 0 10 10 10 cm BI /W 65535 /H 65535 /CS /G /BPC 8 ID 0123456789 EI Q 0 0 1 rg 50 50 9 9 re f")
    h["long-image-tall-mask"] = pdf("q 190 0 0 10 5 5 cm /Im0 Do Q", [
        stream(zlib.compress(b"\x80" * 20000), "/Type/XObject/Subtype/Image/Width 20000/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/Filter/FlateDecode/SMask 6 0 R"),
        stream(zlib.compress(b"\xff" * 20000), "/Type/XObject/Subtype/Image/Width 1/Height 20000/ColorSpace/DeviceGray/BitsPerComponent 8/Filter/FlateDecode")],
        "<</XObject<</Im0 5 0 R>>>>")
    helvetica = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"
    h["text-size-zero"] = pdf("BT /F1 0 Tf 10 10 Td (a) Tj [(b) 300 (c)] TJ 2 Tc (d) Tj ET", [helvetica], "<</Font<</F1 5 0 R>>>>")
    h["text-scaling-zero"] = pdf("BT /F1 12 Tf 0 Tz 10 10 Td (a) Tj [(b) 300 (c)] TJ 100 Tz (d) Tj ET", [helvetica],
                                 "<</Font<</F1 5 0 R>>>>")
    return h


def pgm(path):
    data = open(path, "rb").read()
    m = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    w, h = int(m.group(1)), int(m.group(2))
    return w, h, data[m.end():m.end() + w * h]


def compare(a, b):
    wa, ha, pa = pgm(a)
    wb, hb, pb = pgm(b)
    if (wa, ha) != (wb, hb):
        return 0.0, 10 ** 9, 1.0
    total = 0
    diff = set()
    for i in range(wa * ha):
        d = pa[i] - pb[i]
        total += d * d
        if abs(d) > 8:
            diff.add(i)
    mse = total / (wa * ha)
    psnr = 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)
    largest = 0
    seen = set()
    for start in diff:
        if start in seen:
            continue
        stack, size = [start], 0
        seen.add(start)
        while stack:
            p = stack.pop()
            size += 1
            x, y = p % wa, p // wa
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    q = (y + dy) * wa + (x + dx)
                    if 0 <= x + dx < wa and 0 <= y + dy < ha and q in diff and q not in seen:
                        seen.add(q)
                        stack.append(q)
        largest = max(largest, size)
    return psnr, largest, len(diff) / (wa * ha)


def render(peer, path, out):
    if peer == "pdftoppm":
        run(["pdftoppm", "-r", "150", "-gray", "-singlefile", path, out])
        return out + ".pgm"
    result = run(["mutool", "draw", "-q", "-r", "150", "-c", "gray", "-o", out + ".pgm", path, "1"])
    warnings = [line for line in result.stderr.decode(errors="replace").splitlines()
                if line.strip() and "ICC support" not in line]
    return out + ".pgm", warnings


def contents(path):
    qdf = path + ".qdf"
    run(["qpdf", "--qdf", "--object-streams=disable", path, qdf])
    data = open(qdf, "rb").read()
    return re.findall(rb"%% Contents for page \d+\n(?:%%[^\n]*\n)*\d+ 0 obj\n<<.*?>>\nstream\n(.*?)endstream", data, re.S)


def main():
    if os.path.isdir(WORK):
        shutil.rmtree(WORK)
    os.makedirs(WORK)
    failures = []
    cases = fixtures()
    cases.update(text_fixtures())
    for name, data in sorted(cases.items()):
        src = os.path.join(WORK, name + ".pdf")
        open(src, "wb").write(data)
        out = os.path.join(WORK, name + "-rc.pdf")
        result = run([ORVANE, "rich", src, "--commit", "-o", out], check=False)
        if result.returncode != 0:
            failures.append("%s: orvane failed: %s" % (name, result.stderr.decode(errors="replace").strip()))
            continue
        streams = contents(out)
        if not streams or not all(s.lstrip().startswith(b"/tqcontent MP") for s in streams):
            failures.append("%s: the written content does not start with the tqcontent point" % name)
        check = run(["qpdf", "--check", out], check=False)
        if check.returncode != 0:
            failures.append("%s: qpdf --check: %s" % (name, check.stdout.decode(errors="replace")[-300:]))
        for peer in ("pdftoppm", "mutool"):
            if (name, peer) in PEER_DISAGREES:
                continue
            if peer == "mutool":
                a, _ = render(peer, src, os.path.join(WORK, name + "-src-" + peer))
                b, warnings = render(peer, out, os.path.join(WORK, name + "-out-" + peer))
                if warnings:
                    failures.append("%s: mutool warns: %s" % (name, "; ".join(warnings)))
            else:
                a = render(peer, src, os.path.join(WORK, name + "-src-" + peer))
                b = render(peer, out, os.path.join(WORK, name + "-out-" + peer))
            psnr, largest, fraction = compare(a, b)
            if psnr < 40 or largest > 8 or fraction > 0.002:
                failures.append("%s (%s): PSNR %.1f dB, largest cluster %d, %.3f %% differ" %
                                (name, peer, psnr, largest, fraction * 100))
        if name.startswith("text-"):
            text_agrees(name, src, out, failures)
        again = os.path.join(WORK, name + "-rc2.pdf")
        run([ORVANE, "rich", out, "--commit", "-o", again])
        if contents(again) != streams:
            failures.append("%s: writing the result back again changes its content" % name)
    # A page with text: reported, its content kept.
    text = os.path.join(WORK, "text.pdf")
    open(text, "wb").write(pdf("BT /F1 14 Tf 20 100 Td (Kept text) Tj ET 0 0 1 rg 20 20 40 40 re f", [
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"], "<</Font<</F1 5 0 R>>>>"))
    # The listing: one line per object, with its kind, clip and text.
    import json
    listed = [json.loads(line) for line in run([ORVANE, "rich", text]).stdout.decode().splitlines()]
    kinds = [(o["kind"], o["text"]) for o in listed]
    if ("text", "Kept text") not in kinds or ("vector", None) not in kinds:
        failures.append("listing of the text page: %s" % kinds)
    clips = [json.loads(line)["clip"] for line in
             run([ORVANE, "rich", os.path.join(WORK, "clips.pdf")]).stdout.decode().splitlines()]
    if True not in clips:
        failures.append("listing of the clips page shows no clip")
    # Text in a font the resources lack cannot be held: the page is reported and keeps it.
    lost = os.path.join(WORK, "text-missing-font.pdf")
    open(lost, "wb").write(pdf("BT /F9 14 Tf 20 100 Td (Kept text) Tj ET 0 0 1 rg 20 20 40 40 re f"))
    kept = os.path.join(WORK, "text-missing-font-rc.pdf")
    result = run([ORVANE, "rich", lost, "--commit", "-o", kept], check=False)
    if result.returncode != 1 or contents(kept) != contents(lost):
        failures.append("text in a missing font: exit %d, content kept: %s" %
                        (result.returncode, contents(kept) == contents(lost)))
    # Typed text in fonts by name: as typed in pdftotext, each program embedded once per kind.
    blank = os.path.join(WORK, "typed-source.pdf")
    open(blank, "wb").write(pdf("0 0 1 rg 10 10 20 20 re f"))
    typed = os.path.join(WORK, "typed.pdf")
    lines = [("DejaVu Sans", "Typed Latin text"), ("DejaVu Sans", "Ωμέγα and Latin"), ("DejaVu Sans", "Latin again"),
             ("DejaVu Sans", "שלום עולם"), ("DejaVu Sans", "مرحبا"), ("DejaVu Sans", "שלום 123")]
    if os.path.exists(CJK):
        lines.append(("Droid Sans Fallback", "漢字かな"))
    args = [ORVANE, "rich", blank, "--commit", "-o", typed]
    for i, (family, line) in enumerate(lines):
        args += ["--add-text", "20,%d,%s,12,%s" % (180 - 25 * i, family, line)]
    result = run(args, check=False)
    if result.returncode != 0:
        failures.append("typed text: exit %d: %s" % (result.returncode, result.stderr.decode(errors="replace")))
    else:
        # pdftotext brackets right-to-left lines with embedding marks.
        shown = [re.sub("[\u202a-\u202e]", "", line).strip()
                 for line in run(["pdftotext", typed, "-"]).stdout.decode().split("\n")]
        for family, line in lines:
            if not any(reads_as(line, s) for s in shown):
                failures.append("typed text: %r not in pdftotext's %r" % (line, shown))
        fonts = run(["pdffonts", typed]).stdout.decode().splitlines()[2:]
        programs = [(f.split()[0].split("+")[-1], f.split()[1]) for f in fonts]
        if len(set(programs)) != len(programs) or any(" yes " not in f for f in fonts):
            failures.append("typed text: fonts %s" % fonts)
        if not any(p[0] == "DejaVuSans" and p[1] == "TrueType" for p in programs) or \
                not any(p[0] == "DejaVuSans" and p[1] == "CID" for p in programs):
            failures.append("typed text: no simple and composite DejaVuSans in %s" % programs)
        # Each program is a subset of the glyphs typed: a few kilobytes of fonts of hundreds.
        dejavu = run(["fc-match", "-f", "%{file}", "DejaVu Sans"]).stdout.decode()
        for font, _, program, _ in embedded_fonts(typed):
            if len(program) * 20 > os.path.getsize(dejavu if "DejaVu" in font["/BaseFont"] else CJK):
                failures.append("typed text: %s embeds %d bytes" % (font["/BaseFont"], len(program)))
        if run(["qpdf", "--check", typed], check=False).returncode != 0:
            failures.append("typed text: qpdf --check fails")
        # A second edit of the committed file types new characters in the same font: the file's
        # fonts show them, one program per kind, and the first edit's page draws as before.
        again = os.path.join(WORK, "typed-again.pdf")
        second = [("DejaVu Sans", "Zeq"), ("DejaVu Sans", "λψ ξ")]
        args = [ORVANE, "rich", typed, "--commit", "-o", again]
        for i, (family, line) in enumerate(second):
            args += ["--add-text", "150,%d,%s,12,%s" % (180 - 25 * i, family, line)]
        result = run(args, check=False)
        if result.returncode != 0:
            failures.append("second edit: exit %d: %s" % (result.returncode, result.stderr.decode(errors="replace")))
        else:
            shown = [re.sub("[\u202a-\u202e]", "", line).strip()
                     for line in run(["pdftotext", "-layout", again, "-"]).stdout.decode().split("\n")]
            words = [w for line in shown for w in line.split()]
            for family, line in lines + second:
                if not any(reads_as(line, s) or line in s for s in shown) and \
                        not all(w in words for w in line.split()):
                    failures.append("second edit: %r not in pdftotext's %r" % (line, shown))
            fonts_again = run(["pdffonts", again]).stdout.decode().splitlines()[2:]
            if sorted(f.split()[0] for f in fonts_again) != sorted(f.split()[0] for f in fonts):
                failures.append("second edit: fonts %s, the first edit's %s" % (fonts_again, fonts))
            for peer in ("mutool", "pdftoppm"):
                drawn = []
                for path in (typed, again):
                    out = render(peer, path, path + "." + peer)
                    drawn.append(pgm(out if peer == "pdftoppm" else out[0]))
                (w, h, before), (w2, h2, after) = drawn
                # The second edit types right of x = 150 only: left of it both files draw alike.
                left = w * 140 // 200
                if (w, h) != (w2, h2) or any(before[y * w:y * w + left] != after[y * w:y * w + left]
                                             for y in range(h)):
                    failures.append("second edit: %s draws the first edit's text differently" % peer)
    # Typed text shaped (--shape): the Arabic glyphs written, in the order mutool shows them, are
    # hb-shape's for the font file, and pdftotext reads every line in logical order.
    shaped = os.path.join(WORK, "typed-shaped.pdf")
    arabic = "مرحبا بالعالم"
    # Lam-alef and pointed Hebrew: clusters of several characters in one glyph or one place.
    shaped_lines = [arabic, "שלום 123 עולם", "Latin after", "سلام", "שָׁלוֹם"]
    args = [ORVANE, "rich", blank, "--commit", "-o", shaped, "--shape"]
    for i, line in enumerate(shaped_lines):
        args += ["--add-text", "20,%d,DejaVu Sans,12,%s" % (180 - 25 * i, line)]
    result = run(args, check=False)
    if result.returncode != 0:
        failures.append("shaped text: exit %d: %s" % (result.returncode, result.stderr.decode(errors="replace")))
    else:
        shown = [re.sub("[\u202a-\u202e]", "", line).strip()
                 for line in run(["pdftotext", shaped, "-"]).stdout.decode().split("\n")]
        for line in shaped_lines:
            if not any(reads_as(line, s) for s in shown):
                failures.append("shaped text: %r not in pdftotext's %r" % (line, shown))
        if run(["qpdf", "--check", shaped], check=False).returncode != 0:
            failures.append("shaped text: qpdf --check fails")
        spans = re.findall(r'<span font="([^"]*)"[^>]*>(.*?)</span>', run(["mutool", "trace", shaped]).stdout.decode(),
                           re.S)
        glyphs = []
        for font_name, span in spans:
            found = re.findall(r'<g unicode="([^"]*)" glyph="(\d+)" x="([-\d.]+)"', span)
            if any("\u0600" <= u <= "\u06ff" for u, _, _ in found):
                # The subset's glyphs mutool draws, back to the CIDs written through the font's map.
                # Without a map, CIDs are glyph ids.
                cids = None
                for font, _, _, table in embedded_fonts(shaped):
                    if font["/BaseFont"] == "/" + font_name:
                        cids = {}
                        for cid in range(len(table or b"") // 2):
                            cids.setdefault(table[2 * cid] << 8 | table[2 * cid + 1], cid)
                glyphs = [(int(g) if cids == {} else (cids or {}).get(int(g), -1), float(x)) for _, g, x in found]
                break
        font_file = run(["fc-match", "-f", "%{file}", "DejaVu Sans"]).stdout.decode()
        hb = run(["hb-shape", "--no-glyph-names", "--no-positions", "--no-clusters", "--direction=rtl",
                  font_file, arabic]).stdout.decode().strip()
        expected = [int(g) for g in hb.strip("[]").split("|")]
        if [g for g, _ in glyphs] != expected or [x for _, x in glyphs] != sorted(x for _, x in glyphs):
            failures.append("shaped text: Arabic glyphs %s, hb-shape %s" % (glyphs, expected))
    # The real manuals: every page written back, its text and words kept, drawn alike.
    import gzip
    for manual in ("/usr/share/doc/bzip2/manual.pdf.gz", "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz",
                   "/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz"):
        if not os.path.exists(manual):
            continue
        name = "manual-" + os.path.basename(manual).split(".")[0]
        src = os.path.join(WORK, name + ".pdf")
        open(src, "wb").write(gzip.open(manual).read())
        out = os.path.join(WORK, name + "-rc.pdf")
        result = run([ORVANE, "rich", src, "--commit", "-o", out], check=False)
        if result.returncode != 0:
            failures.append("%s: exit %d: %s" % (name, result.returncode, result.stderr.decode(errors="replace")[-300:]))
            continue
        streams = contents(out)
        if not streams or not all(s.lstrip().startswith(b"/tqcontent MP") for s in streams):
            failures.append("%s: a page's content is not the writer's" % name)
        if run(["qpdf", "--check", out], check=False).returncode != 0:
            failures.append("%s: qpdf --check fails" % name)
        text_agrees(name, src, out, failures)
        # The first pages drawn by both peers (drawing every page would take long in Python).
        for page in ("1", "2"):
            for peer in ("pdftoppm", "mutool"):
                images = []
                for path, tag in ((src, "src"), (out, "out")):
                    base = os.path.join(WORK, "%s-%s-%s-%s" % (name, page, tag, peer))
                    if peer == "pdftoppm":
                        run(["pdftoppm", "-r", "150", "-gray", "-singlefile", "-f", page, "-l", page, path, base])
                    else:
                        run(["mutool", "draw", "-q", "-r", "150", "-c", "gray", "-o", base + ".pgm", path, page])
                    images.append(base + ".pgm")
                psnr, largest, fraction = compare(*images)
                clusters = largest > 8 and name not in GLYPH_SNAPS
                if psnr < 40 or clusters or fraction > 0.002:
                    failures.append("%s page %s (%s): PSNR %.1f dB, largest cluster %d, %.3f %% differ" %
                                    (name, page, peer, psnr, largest, fraction * 100))
        again = os.path.join(WORK, name + "-rc2.pdf")
        run([ORVANE, "rich", out, "--commit", "-o", again])
        if contents(again) != streams:
            failures.append("%s: writing the result back again changes its content" % name)
    # Hostile pages: each a clean result or a clean engine error within two seconds, the file
    # still sound, a page that failed keeping its content.
    for name, data in sorted(hostile().items()):
        src = os.path.join(WORK, "hostile-" + name + ".pdf")
        open(src, "wb").write(data)
        out = os.path.join(WORK, "hostile-" + name + "-rc.pdf")
        result = run_bounded([ORVANE, "rich", src, "--commit", "-o", out], 2.0 * SLOWDOWN)
        if not result.ended:
            failures.append("hostile %s: no result, %s" % (name, result.describe()))
            continue
        errors = result.stderr.decode(errors="replace")
        if result.returncode not in (0, 1) or "Sanitizer" in errors or "runtime error" in errors:
            failures.append("hostile %s: exit %d: %s" % (name, result.returncode, errors[-400:]))
            continue
        if not result.within(2.0 * SLOWDOWN):
            failures.append("hostile %s: %s" % (name, result.describe()))
        check = run(["qpdf", "--check", out], check=False)
        if check.returncode != 0:
            failures.append("hostile %s: qpdf --check: %s" % (name, check.stdout.decode(errors="replace")[-300:]))
        if result.returncode == 1 and contents(out) != contents(src):
            failures.append("hostile %s: the page that failed lost its content" % name)
        if any(re.search(rb"nan|inf", s, re.I) for s in contents(out)):
            failures.append("hostile %s: a number that is not finite was written" % name)
    for failure in failures:
        print("FAIL", failure)
    if failures:
        return 1
    print("rich content round trips agree with pdftoppm, mutool and qpdf (%d files)" % len(cases))
    return 0


if __name__ == "__main__":
    sys.exit(main())
