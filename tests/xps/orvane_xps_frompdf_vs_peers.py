#!/usr/bin/env python3
"""PDF files converted with `orvane xps from-pdf` (and --openxps), checked against the peers:

  - every entry of the package has a content type and every XML part passes `xmllint --noout`;
  - `xpstopdf` and `mutool draw` open the package;
  - the text `mutool draw -F txt` reads from ours matches `pdftotext` of the source: the longest
    common subsequence of the two (blanks left out) is at least 98 % of the longer (files with
    Type 3 fonts aside, whose glyphs are drawn as brushes);
  - `mutool draw` of ours against `mutool draw` and `pdftoppm` of the source, judged as
    tests/pdf/render/render_vs_peers.py judges pages;
  - a Letter page is 816 x 1056;
  - hostile files (a form that draws itself, patterns that use each other, a Type 3 glyph that
    shows its own font, 10^4 unbalanced Q) convert cleanly in under 2 s.

  orvane_xps_frompdf_vs_peers.py ORVANE RENDER_FIXTURE_DIR [--report]
"""

import importlib.util
import os
import subprocess
import sys
import tempfile
import time
import zipfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "render_vs_peers", os.path.join(HERE, "..", "pdf", "render", "render_vs_peers.py"))
harness = importlib.util.module_from_spec(spec)
spec.loader.exec_module(harness)

# Files the conversion does not yet draw as the peers do, with the reason; they are listed, not
# failed, and one that comes to pass says so.
KNOWN_GAPS = {
    "paths_odd_dash.pdf": "dash phase past the pattern",
    "text_identity_v.pdf": "its font maps no code to Unicode here (orvane text reads none either)",
    "text_render_modes.pdf": "mutool reads no text of the clip-only run that leaves the page",
    "text_type3_d1.pdf": "Type 3 glyphs as visual brushes are smoothed",
    "text_type3_masks.pdf": "Type 3 glyphs as visual brushes are smoothed",
    "fault_type3_d1_fill.pdf": "a d1 glyph's own colours are not ignored",
    "shadings_axial_radial.pdf": "radial shadings with r0 > 0",
    "ps_shfill_1.pdf": "function-based shadings are not drawn",
    "ps_shfill_3.pdf": "radial shadings with r0 > 0",
    "ps_shfill_4.pdf": "mesh shadings are not drawn",
    "ps_shfill_5.pdf": "mesh shadings are not drawn",
    "ps_shfill_6.pdf": "mesh shadings are not drawn",
    "ps_shfill_7.pdf": "mesh shadings are not drawn",
    "fault_gradient_scales.pdf": "gradient sampling",
    "fault_stitched_domain.pdf": "gradient sampling",
    "masks_luminosity_bc.pdf": "luminosity soft masks open a canvas without a mask",
    "fault_mask_transfer_range.pdf": "luminosity soft masks open a canvas without a mask",
    "masks_group_ca.pdf": "group opacity applies per element",
    "svg_group_opacity.pdf": "group opacity applies per element",
    "masks_blend_in_form.pdf": "blend modes are ignored",
    "svg_blend.pdf": "blend modes are ignored",
    "fault_blend_array.pdf": "blend modes are ignored",
    "tiling_patterns.pdf": "tiles are smoothed and placed on other pixels",
    "tiling_period.pdf": "tiles are smoothed and placed on other pixels",
    "svg_pattern.pdf": "tiles are smoothed and placed on other pixels",
    "ps_pattern_uncoloured.pdf": "uncoloured patterns draw in their own colours",
    "ps_imagemask.pdf": "XPS readers smooth enlarged images",
    "ps_images_decode.pdf": "XPS readers smooth enlarged images; Decode of indexed inline images",
    "fault_inline_ei.pdf": "XPS readers smooth enlarged images",
    "fault_icc_channels.pdf": "XPS readers smooth enlarged images",
    "fault_mask_drawn_small.pdf": "XPS readers smooth enlarged images",
    "fault_mask_odd_size.pdf": "XPS readers smooth enlarged images",
    "fault_subpixel.pdf": "subpixel paths are drawn thinner",
}
XML_EXTENSIONS = (".fpage", ".fdoc", ".fdseq", ".rels", ".xml", ".dict", ".struct")
# Classes whose content has a counterpart in fixed-page markup.
CLASSES = ("paths", "text", "images", "scaled", "shadings", "masks", "tiling")


def lcs_ratio(a, b):
    a = "".join(a.split())
    b = "".join(b.split())
    if not a and not b:
        return 1.0
    previous = [0] * (len(b) + 1)
    for ca in a:
        current = [0]
        for j, cb in enumerate(b):
            current.append(previous[j] + 1 if ca == cb else max(previous[j + 1], current[j]))
        previous = current
    return previous[-1] / float(max(len(a), len(b)))


def package_problems(path):
    problems = []
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        types = ET.fromstring(z.read("[Content_Types].xml"))
        defaults = {e.get("Extension").lower() for e in types if e.tag.endswith("Default")}
        overrides = {e.get("PartName").lower() for e in types if e.tag.endswith("Override")}
        for name in names:
            if name == "[Content_Types].xml" or name.endswith("/"):
                continue
            ext = name.rsplit(".", 1)[-1].lower() if "." in name.rsplit("/", 1)[-1] else ""
            if ("/" + name).lower() not in overrides and ext not in defaults:
                problems.append("no content type: " + name)
            if name.lower().endswith(XML_EXTENSIONS):
                done = subprocess.run(["xmllint", "--noout", "-"], input=z.read(name),
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                if done.returncode != 0:
                    problems.append("xmllint: %s: %s" % (name, done.stderr.decode()[:200]))
    return problems


def convert(orvane, pdf, out, openxps=False):
    args = [orvane, "xps", "from-pdf", pdf, "-o", out] + (["--openxps"] if openxps else [])
    start = time.time()
    done = harness.run(args, check=False)
    return done, time.time() - start


def check_file(orvane, pdf, kind, work):
    reasons = []
    for openxps in (False, True):
        out = os.path.join(work, "ours.oxps" if openxps else "ours.xps")
        done, _ = convert(orvane, pdf, out, openxps)
        if done.returncode != 0:
            return ["from-pdf%s failed: %s" % (" --openxps" if openxps else "", (done.stdout + done.stderr)[:200])]
        reasons += package_problems(out)
        back = os.path.join(work, "back.pdf")
        if harness.run(["xpstopdf", out, back], check=False).returncode != 0:
            reasons.append("xpstopdf refuses it%s" % (" (OpenXPS)" if openxps else ""))
        text = harness.run(["mutool", "draw", "-q", "-F", "txt", "-o", "-", out], check=False)
        if text.returncode != 0:
            reasons.append("mutool refuses it%s" % (" (OpenXPS)" if openxps else ""))
            continue
        # Type 3 glyphs are drawn as visual brushes of their procedures, which hold no text.
        if not openxps and "Type 3" not in harness.run(["pdffonts", pdf], check=False).stdout:
            source = harness.run(["pdftotext", pdf, "-"], check=False).stdout
            ratio = lcs_ratio(text.stdout, source)
            if ratio < 0.98:
                reasons.append("text LCS %.3f" % ratio)
    if kind in harness.CLASSES:
        xps = os.path.join(work, "ours.xps")
        for dpi in (72,):
            ours = os.path.join(work, "r-ours.png")
            images, _ = harness.render_all(orvane, pdf, dpi, work)
            harness.run(["mutool", "draw", "-q", "-r", str(dpi), "-o", ours, xps, "1"], check=False)
            if not images["mutool"] or not images["poppler"]:
                continue
            if not os.path.exists(ours):
                reasons.append("mutool draws nothing of ours")
                continue
            images["ours"] = ours
            ok, summary, why = harness.judge(kind, dpi, images, work)
            if not ok:
                reasons.append("render %d: %s: %s" % (dpi, summary, "; ".join(why)))
    return reasons


def letter(orvane, work):
    ps = os.path.join(work, "letter.ps")
    with open(ps, "w") as f:
        f.write("%!PS\n<< /PageSize [612 792] >> setpagedevice\n/Helvetica findfont 12 scalefont setfont\n"
                "72 720 moveto (Letter) show showpage\n")
    pdf = os.path.join(work, "letter.pdf")
    harness.run(["ps2pdf", ps, pdf])
    done, _ = convert(orvane, pdf, os.path.join(work, "letter.xps"))
    if '"width":816,"height":1056' not in done.stdout.replace(" ", ""):
        return ["Letter page: " + done.stdout.strip()[:200]]
    return []


def hostile_pdf(path, pages):
    """A PDF of the given page contents and extra objects (numbered from 4)."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"]
    content, resources, extra = pages
    objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources %s /Contents %d 0 R >>"
                   % (resources, 4 + len(extra)))
    objects += extra
    objects.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
    out = "%PDF-1.4\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += "%d 0 obj\n%s\nendobj\n" % (i + 1, body)
    xref = len(out)
    out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += "".join("%010d 00000 n \n" % o for o in offsets)
    out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "w") as f:
        f.write(out)


def hostile(orvane, work):
    form = "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /F 4 0 R >> >> " \
           "/Length 26 >>\nstream\n0 0 1 rg 0 0 50 50 re f /F Do\nendstream"
    p1 = "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 " \
         "/Resources << /Pattern << /P2 5 0 R >> >> /Length 35 >>\nstream\n/Pattern cs /P2 scn 0 0 5 5 re f\nendstream"
    p2 = "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 " \
         "/Resources << /Pattern << /P1 4 0 R >> >> /Length 35 >>\nstream\n/Pattern cs /P1 scn 5 5 5 5 re f\nendstream"
    glyph = "<< /Length 40 >>\nstream\n1000 0 d0 BT /T3 1 Tf (a) Tj ET 0 0 500 500 re f\nendstream"
    t3 = "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] " \
         "/CharProcs << /a 5 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 " \
         "/Widths [1000] /Resources << /Font << /T3 4 0 R >> >> >>"
    cases = {
        "form-draws-itself": ("/F Do", "<< /XObject << /F 4 0 R >> >>", [form]),
        "patterns-use-each-other": ("/Pattern cs /P1 scn 0 0 200 200 re f", "<< /Pattern << /P1 4 0 R >> >>",
                                    [p1, p2]),
        "type3-shows-its-font": ("BT /T3 50 Tf 10 10 Td (aaa) Tj ET", "<< /Font << /T3 4 0 R >> >>", [t3, glyph]),
        "unbalanced-Q": ("Q " * 10000 + "0 0 1 rg 10 10 50 50 re f " + "q " * 10, "<< >>", []),
    }
    reasons = []
    for name, page in cases.items():
        pdf = os.path.join(work, name + ".pdf")
        hostile_pdf(pdf, page)
        out = os.path.join(work, name + ".xps")
        done, seconds = convert(orvane, pdf, out)
        if done.returncode != 0 or seconds > 2:
            reasons.append("%s: status %d in %.1f s: %s" % (name, done.returncode, seconds, done.stderr[:200]))
            continue
        reasons += ["%s: %s" % (name, p) for p in package_problems(out)]
        if harness.run(["mutool", "draw", "-q", "-F", "txt", "-o", "-", out], check=False).returncode != 0:
            reasons.append(name + ": mutool refuses it")
    return reasons


def main():
    args = sys.argv[1:]
    report = "--report" in args
    orvane, folder = args[0], args[1]
    fixtures = []
    with open(os.path.join(folder, "manifest.txt")) as f:
        for line in f:
            name, kind, _ = line.split()
            fixtures.append((name, kind))
    failures = 0
    with tempfile.TemporaryDirectory(prefix="xps-frompdf-") as work:
        for name, kind in fixtures:
            pdf = os.path.join(folder, name)
            if kind == "hostile":
                start = time.time()
                done, seconds = convert(orvane, pdf, os.path.join(work, "hostile.xps"))
                # Hostile files may be refused, never crash or hang.
                ok = done.returncode in (0, 1) and seconds < 10
                reasons = [] if ok else ["status %d in %.1f s: %s" % (done.returncode, seconds, done.stderr[-300:])]
            elif kind in CLASSES:
                reasons = check_file(orvane, pdf, kind, work)
            else:
                continue
            if name in KNOWN_GAPS:
                state = "known gap (%s)" % KNOWN_GAPS[name] if reasons else "pass, a known gap no more"
                print("%-34s %-9s %s" % (name, kind, state))
                continue
            failures += bool(reasons)
            print("%-34s %-9s %s%s" % (name, kind, "FAIL: " if reasons else "pass", "; ".join(reasons)[:400]))
            sys.stdout.flush()
        for label, reasons in (("letter", letter(orvane, work)), ("hostile set", hostile(orvane, work))):
            failures += bool(reasons)
            print("%-34s %-9s %s%s" % (label, "-", "FAIL: " if reasons else "pass", "; ".join(reasons)[:400]))
    if not failures:
        print("xps from-pdf agrees with the peers")
    return 0 if report or not failures else 1


if __name__ == "__main__":
    sys.exit(main())
