"""Shared pieces of the DOCX checks: LibreOffice conversion with a private profile, the edits made to
its DOCX output where it cannot write a feature itself, and readers of poppler's answers."""

import os
import re
import shutil
import subprocess
import uuid
import zipfile
import xml.etree.ElementTree as ET

W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
CT_NS = "http://schemas.openxmlformats.org/package/2006/content-types"
THEME_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme"
FONT_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/font"


def need_tools(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        raise SystemExit("missing tools: " + ", ".join(missing) + " (scripts/install-deps.sh installs them)")


def soffice_convert(files, fmt, outdir, profile, timeout=180):
    """Converts many files in one soffice run. The profile is private to the caller: with a shared
    one a second instance hands its request to the first and never starts."""
    if shutil.which("soffice") is None:
        raise SystemExit("soffice is missing: install libreoffice-writer (scripts/install-deps.sh)")
    os.makedirs(outdir, exist_ok=True)
    env = dict(os.environ, HOME=os.path.dirname(profile), SAL_USE_VCLPLUGIN="svp")
    cmd = ["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + profile,
           "--convert-to", fmt, "--outdir", outdir] + list(files)
    res = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout)
    ext = fmt.split(":")[0]
    made = [os.path.join(outdir, os.path.splitext(os.path.basename(f))[0] + "." + ext) for f in files]
    missing = [m for m in made if not os.path.exists(m)]
    if missing:
        raise SystemExit("soffice made no %s for %s\n%s%s" % (ext, ", ".join(map(os.path.basename, missing)),
                                                             res.stdout, res.stderr))
    return made


THEME_XML = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Checks">
<a:themeElements>
<a:clrScheme name="Checks"><a:dk1><a:srgbClr val="000000"/></a:dk1><a:lt1><a:srgbClr val="FFFFFF"/></a:lt1>
<a:dk2><a:srgbClr val="1F497D"/></a:dk2><a:lt2><a:srgbClr val="EEECE1"/></a:lt2><a:accent1><a:srgbClr val="4F81BD"/></a:accent1>
<a:accent2><a:srgbClr val="C0504D"/></a:accent2><a:accent3><a:srgbClr val="9BBB59"/></a:accent3><a:accent4><a:srgbClr val="8064A2"/></a:accent4>
<a:accent5><a:srgbClr val="4BACC6"/></a:accent5><a:accent6><a:srgbClr val="F79646"/></a:accent6><a:hlink><a:srgbClr val="0000FF"/></a:hlink>
<a:folHlink><a:srgbClr val="800080"/></a:folHlink></a:clrScheme>
<a:fontScheme name="Checks"><a:majorFont><a:latin typeface="{major}"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont>
<a:minorFont><a:latin typeface="{minor}"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont></a:fontScheme>
<a:fmtScheme name="Checks"><a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:fillStyleLst>
<a:lnStyleLst><a:ln w="9525"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln w="25400"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln w="38100"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln></a:lnStyleLst>
<a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst>
<a:bgFillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst></a:fmtScheme>
</a:themeElements></a:theme>
"""


def _add_relationship(rels_xml, rel_type, target):
    ids = set(re.findall(r'Id="([^"]+)"', rels_xml))
    n = 1
    while "rIdChk%d" % n in ids:
        n += 1
    rid = "rIdChk%d" % n
    rel = '<Relationship Id="%s" Type="%s" Target="%s"/>' % (rid, rel_type, target)
    return rels_xml.replace("</Relationships>", rel + "</Relationships>"), rid


def _add_content_type(ct_xml, entry):
    return ct_xml.replace("</Types>", entry + "</Types>")


def obfuscate_font(data, key_guid):
    """The font obfuscation of OOXML packages: the first 32 bytes are XORed with the key's 16 bytes
    taken from the end of its text form."""
    key = bytes.fromhex(key_guid.strip("{}").replace("-", ""))[::-1]
    head = bytes(b ^ key[i % 16] for i, b in enumerate(data[:32]))
    return head + data[32:]


def patch_docx(path, expect):
    """Gives LibreOffice's DOCX the features it does not write from a flat ODF source: runs naming the
    theme's fonts, an embedded font, and settings that show the document without its deletions."""
    edits = {k: expect[k] for k in ("theme", "embed", "hide_changes") if k in expect}
    if not edits:
        return
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    text = lambda n: parts[n].decode("utf-8")
    if "theme" in edits:
        major, minor = edits["theme"]["major"], edits["theme"]["minor"]
        for name in ("word/document.xml", "word/styles.xml"):
            s = text(name)
            for face, slot in ((minor, "minorHAnsi"), (major, "majorHAnsi")):
                s = s.replace('w:ascii="%s" w:hAnsi="%s"' % (face, face),
                              'w:asciiTheme="%s" w:hAnsiTheme="%s"' % (slot, slot))
            parts[name] = s.encode("utf-8")
        parts["word/theme/theme1.xml"] = THEME_XML.format(major=major, minor=minor).encode("utf-8")
        rels, _ = _add_relationship(text("word/_rels/document.xml.rels"), THEME_REL, "theme/theme1.xml")
        parts["word/_rels/document.xml.rels"] = rels.encode("utf-8")
        parts["[Content_Types].xml"] = _add_content_type(
            text("[Content_Types].xml"), '<Override PartName="/word/theme/theme1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/>').encode("utf-8")
    if "embed" in edits:
        fonts = text("word/fontTable.xml")
        rels = parts.get("word/_rels/fontTable.xml.rels", b'<?xml version="1.0" encoding="UTF-8"?>'
                         b'<Relationships xmlns="%s"></Relationships>' % REL_NS.encode()).decode("utf-8")
        for i, face in enumerate(edits["embed"]):
            file = subprocess.run(["fc-match", "-f", "%{file}", face], capture_output=True, text=True).stdout
            guid = "{%s}" % str(uuid.UUID(int=0x0123456789ABCDEF0FEDCBA987654321 + i)).upper()
            with open(file, "rb") as f:
                parts["word/fonts/font%d.odttf" % (i + 1)] = obfuscate_font(f.read(), guid)
            rels, rid = _add_relationship(rels, FONT_REL, "fonts/font%d.odttf" % (i + 1))
            tag = '<w:font w:name="%s">' % face
            if tag not in fonts:
                raise SystemExit("the font table names no %s" % face)
            fonts = fonts.replace(tag, tag + '<w:embedRegular r:id="%s" w:fontKey="%s"/>' % (rid, guid), 1)
        if "xmlns:r=" not in fonts[:400]:
            fonts = fonts.replace("<w:fonts ", '<w:fonts xmlns:r="%s" ' % R_NS, 1)
        parts["word/fontTable.xml"] = fonts.encode("utf-8")
        parts["word/_rels/fontTable.xml.rels"] = rels.encode("utf-8")
        parts["[Content_Types].xml"] = _add_content_type(
            text("[Content_Types].xml"), '<Default Extension="odttf" '
            'ContentType="application/vnd.openxmlformats-officedocument.obfuscatedFont"/>').encode("utf-8")
        s = text("word/settings.xml")
        parts["word/settings.xml"] = re.sub(r"(<w:settings[^>]*>)", r"\1<w:embedTrueTypeFonts/>", s, 1).encode("utf-8")
    if "hide_changes" in edits:
        s = text("word/settings.xml")
        s = re.sub(r"(<w:settings[^>]*>)", r'\1<w:revisionView w:insDel="0" w:formatting="0"/>', s, 1)
        parts["word/settings.xml"] = s.encode("utf-8")
    tmp = path + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
        # The content types come first, as producers write them.
        for name in sorted(parts, key=lambda n: n != "[Content_Types].xml"):
            z.writestr(name, parts[name])
    os.replace(tmp, path)


def pdf_pages(pdf):
    """Page sizes (width, height) in points, from pdfinfo."""
    out = subprocess.run(["pdfinfo", "-f", "1", "-l", "100000", pdf], capture_output=True, text=True, check=True).stdout
    sizes = [(float(w), float(h)) for w, h in re.findall(r"^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+)", out, re.M)]
    count = int(re.search(r"^Pages:\s+(\d+)", out, re.M).group(1))
    if len(sizes) != count:
        raise SystemExit("pdfinfo gave %d sizes for %d pages of %s" % (len(sizes), count, pdf))
    return sizes


def pdf_words(pdf, first=None, last=None):
    cmd = ["pdftotext", "-enc", "UTF-8"]
    if first:
        cmd += ["-f", str(first), "-l", str(last or first)]
    out = subprocess.run(cmd + [pdf, "-"], capture_output=True, check=True).stdout.decode("utf-8", "replace")
    return out


def pdf_lines(pdf):
    """Lines of pdftotext -bbox-layout: (page number, text, last word) in reading order."""
    out = subprocess.run(["pdftotext", "-bbox-layout", "-enc", "UTF-8", pdf, "-"], capture_output=True,
                         check=True).stdout.decode("utf-8", "replace")
    out = re.sub(r"<!DOCTYPE[^>]*>", "", out)
    root = ET.fromstring(out)
    lines = []
    for number, page in enumerate(root.iter("{http://www.w3.org/1999/xhtml}page"), 1):
        for line in page.iter("{http://www.w3.org/1999/xhtml}line"):
            ws = [w.text or "" for w in line.iter("{http://www.w3.org/1999/xhtml}word")]
            if ws:
                lines.append((number, " ".join(ws), ws[-1]))
    return lines


def lcs_length(a, b):
    """Longest common subsequence of two token lists, bit-parallel over the shorter one."""
    if len(a) < len(b):
        a, b = b, a
    masks = {}
    for i, tok in enumerate(b):
        masks[tok] = masks.get(tok, 0) | (1 << i)
    full = (1 << len(b)) - 1
    v = full
    for tok in a:
        m = masks.get(tok, 0)
        u = v & m
        v = ((v + u) | (v - u)) & full
    return len(b) - bin(v).count("1")
