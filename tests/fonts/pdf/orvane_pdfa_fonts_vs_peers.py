#!/usr/bin/python3
"""`orvane pdfa-fonts` over the files of tests/data/make_pdfa_font_fixtures.py at all eight levels,
judged by check_pdfa_fonts.py and the peers.

  orvane_pdfa_fonts_vs_peers.py ORVANE WORKDIR

Every fixture at every level: the reports (a table below), the exit status (1 where a problem is
left), and the checker's verdict on the saved file. Then, with the peers: widths within 1/1000 em
leave the program's bytes alone and wider ones rewrite it with its bearings kept (fontTools);
non-embedded Helvetica at 2b becomes an embedded "Type 1" font (pdffonts) whose program t1disasm
reads; the simple TrueType font with Differences and both CIDFontType0 fonts become "CID TrueType"
with the same text (pdftotext); the first draws the same pixels (mutool draw and pdftoppm at 150
dpi), and so does Helvetica with Differences, embedded from its TrueType stand-in and converted,
against `orvane embed` of it; the CIDFontType0 fonts get a glyf program whose outlines match the
old CFF ones (fontTools bounds), a CIDToGIDMap with the encoding's glyph ids and the same rendering
at 12 and 30 pt (mutool draw, compare -fuzz 25%).
PDFBox's preflight judges every 1b output and finds no font error (its 3.x codes; the document's
own PDF/A problems, such as a missing output intent, are not the font repair's).

The last line is "PDF/A font repair agrees with the peers" when everything holds.
"""
import base64
import io
import json
import os
import subprocess
import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "..", "data", "make_pdfa_font_fixtures.py")
CHECKER = os.path.join(HERE, "check_pdfa_fonts.py")
LEVELS = ["1a", "1b", "2a", "2b", "2u", "3a", "3b", "3u"]

# Reports by fixture: (levels, codes) pairs, the first pair whose levels hold the level wins.
PART1 = ("1a", "1b")
ANY = tuple(LEVELS)
EXPECTED = {
    # A Type 1 program is embedded whole: no subset, so no CharSet to write.
    "helvetica_winansi": [(ANY, ["0x201D", "0x2035"])],
    "helvetica_mutool": [(ANY, ["0x201D", "0x2035"])],
    "helvetica_diff": [(PART1, ["0x201D", "0x2035", "0x202A"]), (ANY, ["0x201D", "0x2035"])],
    "dejavu_exact": [(ANY, [])],
    "dejavu_off04": [(ANY, [])],
    "dejavu_off5": [(ANY, ["0x2036"])],
    "dejavu_diff": [(("1a",), ["0x202B"]), (ANY, [])],
    "dejavu_descriptor": [(ANY, ["0x2035", "0x203F", "0x2035"])],
    "cmap_name": [(ANY, ["0x2044"])],
    # The installed stand-in is wider than the widths: the substitute drawn to them is embedded.
    "narrow_stand_in": [(ANY, ["0x201D"])],
    "ttf256": [(ANY, ["0x2036"])],
    "cid0_cff": [(PART1, ["0x202A", "0x2042"]), (ANY, ["0x2042"])],
    "cid0_otf": [(PART1, ["0x202A", "0x2042"]), (ANY, ["0x2042"])],
    "cid2_subset": [(PART1, ["0x202A"]), (ANY, [])],
    # Without a Unicode map the levels that want text end the font's repair with the problem.
    "cid0_bare": [(PART1, ["0x202A", "0x2042"]), (("2a", "2u", "3a", "3u"), ["0x402B"]), (ANY, ["0x2042"])],
}
# Fonts (resource names) that must carry a ToUnicode map afterwards.
TO_UNICODE = {"dejavu_diff": "F1", "helvetica_diff": "F1", "cid0_cff": "F1", "cid0_otf": "F1", "cmap_name": "F1"}

PREFLIGHT_JARS = ["preflight.jar", "pdfbox2.jar", "fontbox2.jar", "xmpbox.jar", "commons-logging.jar",
                  "javax.activation.jar", "jaxb-api.jar"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, timeout=600, **kwargs)


def objects(path):
    out = run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=inline", "--decode-level=generalized",
               path])
    return json.loads(out.stdout)["qpdf"][1] if out.returncode in (0, 3) else {}


def value(objs, ref):
    entry = objs.get("obj:" + ref, {})
    return entry["stream"]["dict"] if "stream" in entry else entry.get("value")


def data(objs, ref):
    return base64.b64decode(objs.get("obj:" + ref, {}).get("stream", {}).get("data", ""))


def page_font(objs):
    """The reference of the first font of the first page that has one."""
    for entry in objs.values():
        page = entry.get("value") if isinstance(entry, dict) else None
        if isinstance(page, dict) and page.get("/Type") == "/Page":
            resources = page.get("/Resources")
            resources = value(objs, resources) if isinstance(resources, str) else resources
            fonts = resources.get("/Font") if resources else None
            fonts = value(objs, fonts) if isinstance(fonts, str) else fonts
            if fonts:
                return next(iter(fonts.values()))
    return None


def font_program(objs, font_ref=None):
    """The descriptor's program stream reference of a font (its descendant's for Type 0)."""
    font = value(objs, font_ref or page_font(objs))
    if font.get("/Subtype") == "/Type0":
        font = value(objs, font["/DescendantFonts"][0])
    descriptor = value(objs, font["/FontDescriptor"])
    for key in ("/FontFile2", "/FontFile3", "/FontFile"):
        if key in descriptor:
            return key, descriptor[key]
    return None, None


def pdffonts(path):
    lines = run(["pdffonts", path]).stdout.decode(errors="replace").splitlines()
    return [line[37:54].strip() for line in lines[2:]], lines[2:]


def text(path):
    return run(["pdftotext", "-layout", path, "-"]).stdout.decode(errors="replace")


def same_render(a, b, workdir, label, tool, fuzz):
    outputs = []
    for source, tag in ((a, "before"), (b, "after")):
        png = os.path.join(workdir, "%s_%s_%s.png" % (label, tag, tool))
        if tool == "mutool":
            run(["mutool", "draw", "-q", "-r", "150", "-o", png, source, "1"])
        else:
            run(["pdftoppm", "-r", "150", "-png", "-singlefile", source, png[:-4]])
        outputs.append(png)
    check(all(os.path.exists(png) for png in outputs), "%s: %s drew nothing" % (label, tool))
    compare = run(["compare", "-metric", "AE", "-fuzz", fuzz, outputs[0], outputs[1], "null:"])
    # Exit 0: no pixel differs beyond the fuzz (the count it prints is then 0 or nothing).
    differing = (compare.stderr.decode().strip().split() or ["0"])[0]
    check(compare.returncode == 0 and differing == "0",
          "%s: %s renders differ in %s pixels" % (label, tool, differing))


def check_widths(fixtures, out):
    for name, rewritten in (("dejavu_exact", False), ("dejavu_off04", False), ("dejavu_off5", True)):
        before = objects(os.path.join(fixtures, name + ".pdf"))
        after = objects(os.path.join(out, name + "_2b.pdf"))
        _, old_ref = font_program(before)
        _, new_ref = font_program(after)
        old, new = data(before, old_ref), data(after, new_ref)
        if not rewritten:
            check(old == new, "%s: the program changed" % name)
            continue
        check(old != new, "%s: the program was not rewritten" % name)
        a, b = TTFont(io.BytesIO(old)), TTFont(io.BytesIO(new))
        # By glyph id: the rewritten program carries no glyph names.
        pairs = list(zip(a.getGlyphOrder(), b.getGlyphOrder()))
        check(len(pairs) == len(a.getGlyphOrder()), "%s: glyphs lost" % name)
        lsb_changed = [i for i, (x, y) in enumerate(pairs) if a["hmtx"][x][1] != b["hmtx"][y][1]]
        check(not lsb_changed, "%s: bearings changed for %s" % (name, lsb_changed[:5]))


def check_helvetica(out):
    path = os.path.join(out, "helvetica_winansi_2b.pdf")
    types, rows = pdffonts(path)
    check(types == ["Type 1"], "helvetica 2b: pdffonts says %s" % types)
    check(all(" yes " in row for row in rows), "helvetica 2b: not embedded: %s" % rows)
    objs = objects(path)
    key, ref = font_program(objs)
    check(key == "/FontFile", "helvetica 2b: program under %s" % key)
    disasm = subprocess.run(["t1disasm"], input=data(objs, ref), capture_output=True).stdout
    check(b"/CharStrings" in disasm and b"hsbw" in disasm, "helvetica 2b: t1disasm reads no charstrings")


def bounds(glyph_set, name):
    pen = BoundsPen(glyph_set)
    glyph_set[name].draw(pen)
    return pen.bounds


def check_conversions(fixtures, out, workdir):
    for name in ("dejavu_diff", "cid0_cff", "cid0_otf"):
        before = os.path.join(fixtures, name + ".pdf")
        after = os.path.join(out, name + "_2b.pdf")
        types, _ = pdffonts(after)
        check(types == ["CID TrueType"], "%s: pdffonts says %s" % (name, types))
        check(text(before) == text(after), "%s: pdftotext gives other text" % name)
        if name == "dejavu_diff":
            # The same glyphs at the same places: every pixel the same.
            same_render(before, after, workdir, name, "mutool", "0%")
            same_render(before, after, workdir, name, "pdftoppm", "0%")
            continue
        same_render(before, after, workdir, name, "mutool", "25%")
        old_objs, new_objs = objects(before), objects(after)
        _, old_ref = font_program(old_objs)
        key, new_ref = font_program(new_objs)
        check(key == "/FontFile2", "%s: program under %s" % (name, key))
        converted = TTFont(io.BytesIO(data(new_objs, new_ref)))
        check("glyf" in converted and "CFF " not in converted, "%s: FontFile2 is no glyf program" % name)
        old_data = data(old_objs, old_ref)
        if old_data[:4] == b"OTTO":
            source = TTFont(io.BytesIO(old_data))
        else:
            cut = TTFont(os.path.join(workdir, "noto_cut.otf"))
            source = cut
        old_order, new_order = source.getGlyphOrder(), converted.getGlyphOrder()
        check(len(old_order) == len(new_order), "%s: %d glyphs, was %d" % (name, len(new_order), len(old_order)))
        old_set, new_set = source.getGlyphSet(), converted.getGlyphSet()
        for gid, glyph in enumerate(old_order[:len(new_order)]):
            a, b = bounds(old_set, glyph), bounds(new_set, new_order[gid])
            if a is None or b is None:
                check(a == b, "%s: glyph %d outline present only on one side" % (name, gid))
                continue
            check(all(abs(x - y) <= 2 for x, y in zip(a, b)), "%s: glyph %d bounds %s, was %s" % (name, gid, b, a))
        descendant = value(new_objs, value(new_objs, page_font(new_objs))["/DescendantFonts"][0])
        table = data(new_objs, descendant["/CIDToGIDMap"])
        check(len(table) == 131072, "%s: CIDToGIDMap of %d bytes" % (name, len(table)))
        for gid, glyph in enumerate(old_order):
            if glyph.startswith("cid"):
                cid = int(glyph[3:])
                check(table[2 * cid] << 8 | table[2 * cid + 1] == gid, "%s: CID %d maps to another glyph" % (name, cid))


def check_stand_in(orvane, fixtures, out, workdir):
    """Helvetica with Differences is embedded from its TrueType stand-in and converted: it draws as
    `orvane embed` leaves the same font, a simple TrueType subset of that stand-in."""
    embedded = os.path.join(workdir, "helvetica_diff_embed.pdf")
    run([orvane, "embed", os.path.join(fixtures, "helvetica_diff.pdf"), embedded])
    after = os.path.join(out, "helvetica_diff_2b.pdf")
    types, _ = pdffonts(after)
    check(types == ["CID TrueType"], "helvetica_diff: pdffonts says %s" % types)
    check(text(embedded) == text(after), "helvetica_diff: pdftotext gives other text")
    for tool in ("mutool", "pdftoppm"):
        same_render(embedded, after, workdir, "helvetica_diff", tool, "0%")


def check_preflight(out, names):
    classpath = ":".join(os.path.join("/usr/share/java", jar) for jar in PREFLIGHT_JARS)
    for name in names:
        path = os.path.join(out, name + "_1b.pdf")
        result = run(["java", "-cp", classpath, "org.apache.pdfbox.preflight.Validator_A1b", path])
        report = result.stdout.decode(errors="replace")
        check("PDF/A-1b file" in report, "%s 1b: preflight did not run: %s" % (name, result.stderr.decode()[-500:]))
        font_errors = [line for line in report.splitlines() if line.startswith("3.")]
        check(not font_errors, "%s 1b: preflight: %s" % (name, font_errors))


def main():
    orvane, workdir = sys.argv[1], sys.argv[2]
    fixtures, out = os.path.join(workdir, "fixtures"), os.path.join(workdir, "out")
    os.makedirs(out, exist_ok=True)
    made = run([sys.executable, FIXTURES, fixtures, orvane])
    check(made.returncode == 0, "fixtures: %s" % made.stderr.decode(errors="replace")[-2000:])
    # The CJK cut is kept for the outline comparison.
    run(["pyftsubset", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "--font-number=0",
         "--text=日本語のテキスト AB", "--layout-features=", "--output-file=" + os.path.join(workdir, "noto_cut.otf")])
    names = [line.split()[0] for line in open(os.path.join(fixtures, "manifest.txt")) if line.strip()]
    check("cid2_subset" in names, "no engine-written CID font among the fixtures")
    for name in names:
        for level in LEVELS:
            saved = os.path.join(out, "%s_%s.pdf" % (name, level))
            result = run([orvane, "pdfa-fonts", os.path.join(fixtures, name + ".pdf"), saved, "--level", level])
            lines = [json.loads(line) for line in result.stdout.decode().splitlines() if line.startswith("{")]
            codes = [line["code"] for line in lines if "code" in line]
            expected = next(c for levels, c in EXPECTED[name] if level in levels)
            problem = any(code.startswith("0x4") for code in expected)
            check(result.returncode == (1 if problem else 0),
                  "%s %s: exit %d %s" % (name, level, result.returncode, result.stderr.decode(errors="replace")))
            check(codes == expected, "%s %s: reports %s, expected %s" % (name, level, codes, expected))
            verdict = run([sys.executable, CHECKER, saved, level, "--tounicode", TO_UNICODE.get(name, "")])
            check(verdict.returncode == 0, "%s %s: %s" % (name, level, verdict.stdout.decode(errors="replace").strip()))
    check_widths(fixtures, out)
    check_helvetica(out)
    check_conversions(fixtures, out, workdir)
    check_stand_in(orvane, fixtures, out, workdir)
    check_preflight(out, names)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("PDF/A font repair agrees with the peers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
