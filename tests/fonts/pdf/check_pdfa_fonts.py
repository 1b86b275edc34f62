#!/usr/bin/python3
"""Checks the fonts of a PDF file against the PDF/A font rules, with peers only.

  check_pdfa_fonts.py FILE LEVEL [--tounicode NAME,NAME...]

LEVEL is 1a, 1b, 2a, 2b, 2u, 3a, 3b or 3u; --tounicode names the fonts (by their resource names in
the pages' Font dictionaries) that must carry a ToUnicode map. The objects come from `qpdf --json=2 --json-stream-data=inline
--decode-level=generalized`, the programs are read with fontTools (TrueType and CFF) and t1disasm
(Type 1), and `qpdf --check` and `pdffonts` judge the file as a whole. Rules:

- every font but Type 3 has an embedded program; its descriptor is indirect and holds Ascent,
  Descent, ItalicAngle, CapHeight and StemV;
- Widths (every code 0-255 with a glyph), W and DW (every CID with a glyph) agree with the
  program's advances within 1/1000 em; NimbusSans' 'fraction' is the one listed exception;
- levels 1a and 1b: a subset CID font has a CIDSet whose bits (most significant first, CID 0 in
  byte 0) are exactly the CIDs its program holds, a subset Type 1 font a CharSet equal to its
  glyph names less .notdef; levels 2 and 3: neither remains;
- the ToUnicode maps asked for exist and parse as CMaps; an embedded CMap's CMapName is the name
  in its data;
- qpdf --check finds nothing; pdffonts says emb yes for every font, uni yes where asked.

Prints one FAIL line per problem and "conforms" when there is none (exit 0).
"""
import base64
import io
import json
import re
import subprocess
import sys

from fontTools import agl
from fontTools.cffLib import CFFFontSet
from fontTools.misc.psCharStrings import T2WidthExtractor
from fontTools.ttLib import TTFont

TOLERANCE = 1.0 + 1e-6
KNOWN_EXCEPTIONS = {("NimbusSans", "fraction")}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def run(args):
    return subprocess.run(args, capture_output=True, timeout=300)


class Objects:
    def __init__(self, path):
        out = run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=inline",
                   "--decode-level=generalized", path])
        if out.returncode not in (0, 3):
            fail("qpdf --json failed: %s" % out.stderr.decode(errors="replace"))
            self.objects = {}
        else:
            self.objects = json.loads(out.stdout)["qpdf"][1]

    def get(self, value):
        """The value of a reference ("N G R"), the value itself otherwise."""
        if isinstance(value, str) and value.endswith(" R"):
            entry = self.objects.get("obj:" + value, {})
            if "stream" in entry:
                return entry["stream"]["dict"]
            return entry.get("value")
        return value

    def data(self, value):
        if isinstance(value, str) and value.endswith(" R"):
            entry = self.objects.get("obj:" + value, {})
            if "stream" in entry:
                return base64.b64decode(entry["stream"].get("data", ""))
        return None

    def page_fonts(self):
        """Resource name → font reference over every page's own Font dictionary."""
        names = {}
        for key, entry in self.objects.items():
            page = entry.get("value")
            if not (isinstance(page, dict) and page.get("/Type") == "/Page"):
                continue
            resources = self.get(page.get("/Resources")) or {}
            for name, ref in (self.get(resources.get("/Font")) or {}).items():
                names[name[1:]] = ref
        return names

    def fonts(self):
        """(reference, dictionary) of every font dictionary that is not a descendant."""
        for key, entry in self.objects.items():
            if not key.startswith("obj:"):
                continue
            value = entry.get("value")
            if isinstance(value, dict) and value.get("/Type") == "/Font" and \
                    value.get("/Subtype") not in ("/CIDFontType0", "/CIDFontType2"):
                yield key[4:], value


def cp1252_names():
    names = {}
    for code in range(256):
        try:
            char = bytes([code]).decode("cp1252")
        except UnicodeDecodeError:
            continue
        if code >= 32:
            names[code] = agl.UV2AGL.get(ord(char), "uni%04X" % ord(char))
    names[32] = "space"
    return names


WINANSI = cp1252_names()


def simple_names(objs, font):
    """Code → glyph name of a simple font with a WinAnsi base (the fixtures' and the repair's)."""
    names = dict(WINANSI)
    encoding = objs.get(font.get("/Encoding"))
    if isinstance(encoding, dict):
        code = 0
        for item in encoding.get("/Differences", []):
            if isinstance(item, (int, float)):
                code = int(item)
            else:
                names[code] = item[1:]
                code += 1
    return names


def number(value, default=0.0):
    return float(value) if isinstance(value, (int, float)) else default


def type1_widths(program):
    process = subprocess.run(["t1disasm"], input=program, capture_output=True, timeout=60)
    text = process.stdout.decode("latin-1")
    widths = {}
    for match in re.finditer(r"^/([^\s{]+)\s*\{\s*(-?\d+)\s+(-?\d+)\s+hsbw", text, re.M):
        widths[match.group(1)] = int(match.group(3))
    return widths


def check_descriptor(objs, ref, owner, reference):
    if not (isinstance(reference, str) and reference.endswith(" R")):
        fail("%s: FontDescriptor is not indirect" % owner)
    descriptor = objs.get(reference)
    if not isinstance(descriptor, dict):
        fail("%s: no font descriptor" % owner)
        return {}
    for key in ("/Ascent", "/Descent", "/ItalicAngle", "/CapHeight", "/StemV"):
        if key not in descriptor:
            fail("%s: descriptor lacks %s" % (owner, key))
    if not any(k in descriptor for k in ("/FontFile", "/FontFile2", "/FontFile3")):
        fail("%s: no embedded program" % owner)
    return descriptor


def sfnt_advances(data):
    font = TTFont(io.BytesIO(data))
    upem = font["head"].unitsPerEm
    order = font.getGlyphOrder()
    return font, [font["hmtx"][name][0] * 1000.0 / upem for name in order]


def cff_program(data):
    cff = CFFFontSet()
    cff.decompile(io.BytesIO(data), None)
    top = cff[cff.fontNames[0]]
    return top


def cff_advances(top):
    """Glyph names in order and their advances in 1/1000 em."""
    order = top.getGlyphOrder()
    scale = top.FontMatrix[0] * 1000 if hasattr(top, "FontMatrix") else 1.0
    advances = []
    for name in order:
        charstring, _ = top.CharStrings.getItemAndSelector(name)
        private = charstring.private
        extractor = T2WidthExtractor(getattr(private, "Subrs", []), charstring.globalSubrs, private.nominalWidthX,
                                     private.defaultWidthX)
        extractor.execute(charstring)
        advances.append(extractor.width * scale)
    return order, advances


def check_simple(objs, ref, font, level):
    name = font.get("/BaseFont", "/?")[1:]
    descriptor = check_descriptor(objs, ref, ref, font.get("/FontDescriptor"))
    widths = font.get("/Widths", [])
    first = int(number(font.get("/FirstChar")))
    names = simple_names(objs, font)
    base = name.split("+")[-1]
    if "/FontFile2" in descriptor:
        program = objs.data(descriptor["/FontFile2"])
        ttf, advances = sfnt_advances(program)
        cmap = ttf["cmap"].getcmap(3, 1)
        symbolic = cmap is None
        order = ttf.getGlyphOrder()
        for code in range(256):
            if symbolic:
                table = ttf["cmap"].getcmap(3, 0) or ttf["cmap"].getcmap(1, 0)
                glyph = table.cmap.get(0xF000 + code, table.cmap.get(code)) if table else None
            else:
                uni = agl.toUnicode(names[code]) if code in names else ""
                glyph = cmap.cmap.get(ord(uni[0])) if len(uni) == 1 else None
            if not glyph or glyph == ".notdef" or not (0 <= code - first < len(widths)):
                continue
            pdf = number(widths[code - first])
            if abs(pdf - advances[order.index(glyph)]) > TOLERANCE:
                fail("%s %s: code %d width %.3f, program %.3f" % (ref, name, code, pdf, advances[order.index(glyph)]))
    elif "/FontFile" in descriptor:
        program = objs.data(descriptor["/FontFile"])
        hsbw = type1_widths(program)
        if not hsbw:
            fail("%s: t1disasm reads no glyph" % ref)
        program_name = re.search(rb"/FontName\s*/([^\s/]+)", program)
        family = program_name.group(1).decode().split("-")[0] if program_name else ""
        for code in range(256):
            glyph = names.get(code)
            if glyph not in hsbw or glyph == ".notdef" or not (0 <= code - first < len(widths)):
                continue
            pdf = number(widths[code - first])
            if abs(pdf - hsbw[glyph]) > TOLERANCE and (family, glyph) not in KNOWN_EXCEPTIONS:
                fail("%s %s: code %d (%s) width %.3f, program %d" % (ref, name, code, glyph, pdf, hsbw[glyph]))
        tagged = re.match(r"^[A-Z]{6}\+", name)
        if level.startswith("1") and tagged:
            charset = descriptor.get("/CharSet")
            expected = sorted(n for n in hsbw if n != ".notdef")
            got = sorted(re.findall(r"/([^/]+)", charset[2:] if isinstance(charset, str) else ""))
            if got != expected:
                fail("%s: CharSet %s, program %d names" % (ref, "missing" if charset is None else len(got), len(expected)))
    if not level.startswith("1") and "/CharSet" in descriptor:
        fail("%s: CharSet remains at level %s" % (ref, level))


def cid_table(objs, descendant):
    entry = descendant.get("/CIDToGIDMap", "/Identity")
    if entry == "/Identity":
        return None
    data = objs.data(entry) or b""
    return [data[i] << 8 | data[i + 1] for i in range(0, len(data) - 1, 2)]


def w_widths(descendant):
    widths = {}
    items = descendant.get("/W", [])
    i = 0
    while i < len(items):
        first = int(items[i])
        if i + 1 < len(items) and isinstance(items[i + 1], list):
            for k, value in enumerate(items[i + 1]):
                widths[first + k] = number(value)
            i += 2
        elif i + 2 < len(items):
            last = min(int(items[i + 1]), 0xFFFF)
            for cid in range(first, last + 1):
                widths[cid] = number(items[i + 2])
            i += 3
        else:
            break
    return widths


def check_composite(objs, ref, font, level):
    name = font.get("/BaseFont", "/?")[1:]
    descendants = font.get("/DescendantFonts", [])
    descendant = objs.get(descendants[0]) if descendants else None
    if not isinstance(descendant, dict):
        fail("%s: no descendant" % ref)
        return
    descriptor_ref = descendant.get("/FontDescriptor")
    descriptor = check_descriptor(objs, ref, ref, descriptor_ref)
    widths = w_widths(descendant)
    default = number(descendant.get("/DW"), 1000.0)
    present = set()
    if "/FontFile2" in descriptor:
        ttf, advances = sfnt_advances(objs.data(descriptor["/FontFile2"]))
        if "glyf" not in ttf:
            fail("%s: FontFile2 without glyf" % ref)
        table = cid_table(objs, descendant)
        count = len(advances)
        cids = range(min(count, 0x10000)) if table is None else range(len(table))
        for cid in cids:
            glyph = cid if table is None else table[cid]
            if glyph == 0 or glyph >= count:
                continue
            present.add(cid)
            pdf = widths.get(cid, default)
            if abs(pdf - advances[glyph]) > TOLERANCE:
                fail("%s %s: CID %d width %.3f, program %.3f" % (ref, name, cid, pdf, advances[glyph]))
    elif "/FontFile3" in descriptor:
        data = objs.data(descriptor["/FontFile3"])
        if data[:4] == b"OTTO":
            top = TTFont(io.BytesIO(data))["CFF "].cff.topDictIndex[0]
        else:
            top = cff_program(data)
        order, advances = cff_advances(top)
        for gid, glyph in enumerate(order):
            cid = int(glyph[3:]) if glyph.startswith("cid") else gid
            if gid == 0:
                continue
            present.add(cid)
            pdf = widths.get(cid, default)
            if abs(pdf - advances[gid]) > TOLERANCE:
                fail("%s %s: CID %d width %.3f, program %.3f" % (ref, name, cid, pdf, advances[gid]))
    present.add(0)
    tagged = re.match(r"^[A-Z]{6}\+", name)
    if level.startswith("1") and tagged:
        data = objs.data(descriptor.get("/CIDSet"))
        if data is None:
            fail("%s: no CIDSet" % ref)
        else:
            marked = {i * 8 + b for i, byte in enumerate(data) for b in range(8) if byte & (0x80 >> b)}
            if marked != present:
                fail("%s: CIDSet marks %d CIDs, the program holds %d (only in CIDSet: %s, only in the program: %s)"
                     % (ref, len(marked), len(present), sorted(marked - present)[:5], sorted(present - marked)[:5]))
            if data and data[-1] == 0:
                fail("%s: CIDSet ends with an empty byte" % ref)
    if not level.startswith("1") and "/CIDSet" in descriptor:
        fail("%s: CIDSet remains at level %s" % (ref, level))
    encoding = font.get("/Encoding")
    cmap = objs.data(encoding)
    if cmap is not None:
        match = re.search(rb"/CMapName\s+/([^\s/\[\]<>(){}%]+)", cmap)
        entry = objs.get(encoding).get("/CMapName")
        if match and entry != "/" + match.group(1).decode("latin-1"):
            fail("%s: CMapName %s, the data says /%s" % (ref, entry, match.group(1).decode("latin-1")))


def check_to_unicode(objs, ref, font):
    data = objs.data(font.get("/ToUnicode"))
    if data is None:
        fail("%s: no ToUnicode" % ref)
        return
    text = data.decode("latin-1")
    if "begincmap" not in text or "endcmap" not in text:
        fail("%s: ToUnicode is no CMap" % ref)
    for block in re.findall(r"beginbfchar(.*?)endbfchar", text, re.S):
        pairs = re.findall(r"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]*)>", block)
        if not pairs or any(len(dst) % 4 for _, dst in pairs):
            fail("%s: ToUnicode entries do not parse" % ref)
            break


def font_rows(path):
    lines = run(["pdffonts", path]).stdout.decode(errors="replace").splitlines()
    if len(lines) < 2:
        return []
    spans, at = [], 0
    for dashes in lines[1].split(" "):
        spans.append((at, at + len(dashes)))
        at += len(dashes) + 1
    keys = ["name", "type", "encoding", "emb", "sub", "uni", "object"]
    return [{key: line[a:b].strip() for key, (a, b) in zip(keys, spans)} for line in lines[2:]]


def main():
    path, level = sys.argv[1], sys.argv[2]
    wanted = set()
    if len(sys.argv) > 4 and sys.argv[3] == "--tounicode":
        wanted = {n for n in sys.argv[4].split(",") if n}
    check = run(["qpdf", "--check", path])
    if check.returncode != 0 or b"No syntax or stream encoding errors" not in check.stdout:
        fail("qpdf --check: %s" % (check.stdout + check.stderr).decode(errors="replace").strip())
    objs = Objects(path)
    wanted = {objs.page_fonts().get(name, "?") for name in wanted}
    for ref, font in objs.fonts():
        try:
            if font.get("/Subtype") == "/Type3":
                continue
            if font.get("/Subtype") == "/Type0":
                check_composite(objs, ref, font, level)
            else:
                check_simple(objs, ref, font, level)
            if ref in wanted:
                check_to_unicode(objs, ref, font)
        except Exception as e:  # a program the peers cannot read is a failure of its own
            fail("%s: %s: %s" % (ref, type(e).__name__, e))
    for row in font_rows(path):
        if row["type"] != "Type 3" and row["emb"] != "yes":
            fail("pdffonts: %s not embedded" % row["name"])
        if row["object"].isdigit() and "%s 0 R" % row["object"] in wanted and row["uni"] != "yes":
            fail("pdffonts: %s without ToUnicode" % row["name"])
    if not failures:
        print("conforms")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
