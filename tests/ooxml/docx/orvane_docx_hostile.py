#!/usr/bin/python3
"""Hostile DOCX files through `orvane docx FILE -o OUT.pdf`.

Each file is made here at test time. Every run must end within 2 s of processor time and 512 MB of
memory, either with a laid-out document (exit 0 and a PDF poppler reads) or with a clean error
(exit 1 and a message), never a signal or a sanitizer report. Files that name outside resources (an
external entity naming a canary file, relationship targets with file: and http: schemes, External
or not, paths climbing out of the package) must leave no trace: the listener started here sees no
connection, and neither the canary's bytes nor /etc/passwd's appear in any output.
    orvane_docx_hostile.py ORVANE [--sanitized] [NAME ...]

With --sanitized (a build under ASan/UBSan, which runs several times slower) the processor-time
limit is five times larger; the Release build's run holds the 2 s.
"""

import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
import zlib

CPU_LIMIT = 2.0
SANITIZED_CPU_FACTOR = 5
HANG_SECONDS = 20
RSS_LIMIT_KB = 512 * 1024
INFLATE_CAP = 64 << 20

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
NS = ('xmlns:w="%s" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"' % W)
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
MAIN_CT = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"
PART_CT = {
    "word/styles.xml": "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml",
    "word/numbering.xml": "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml",
    "word/settings.xml": "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml",
    "word/header1.xml": "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml",
}
LETTER = '<w:sectPr>%s<w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>'


def png(width, height):
    raw = b"".join(b"\x00" + b"\xc8\x28\x28" * width for _ in range(height))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def para(text):
    return '<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % text


def document(body, sect=None, prolog=""):
    sect = LETTER % "" if sect is None else sect
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>%s<w:document %s><w:body>%s%s</w:body></w:document>'
            % (prolog, NS, body, sect))


def picture(rid, cx, cy, effect=(0, 0, 0, 0), anchored=False, attr="r:embed"):
    graphic = ('<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic>'
               '<pic:nvPicPr><pic:cNvPr id="0" name="p"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>'
               '<a:blip %s="%s"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/>'
               '<a:ext cx="%d" cy="%d"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>'
               '</a:graphicData></a:graphic>' % (attr, rid, cx, cy))
    extent = '<wp:extent cx="%d" cy="%d"/><wp:effectExtent l="%d" t="%d" r="%d" b="%d"/>' % ((cx, cy) + tuple(effect))
    if anchored:
        drawing = ('<wp:anchor distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="1" behindDoc="0" '
                   'locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
                   '<wp:positionH relativeFrom="column"><wp:posOffset>-914400000</wp:posOffset></wp:positionH>'
                   '<wp:positionV relativeFrom="paragraph"><wp:posOffset>914400000</wp:posOffset></wp:positionV>'
                   '%s<wp:wrapNone/><wp:docPr id="2" name="a"/>%s</wp:anchor>' % (extent, graphic))
    else:
        drawing = '<wp:inline distT="0" distB="0" distL="0" distR="0">%s<wp:docPr id="1" name="i"/>%s</wp:inline>' % (
            extent, graphic)
    return '<w:p><w:r><w:t>Picture: </w:t></w:r><w:r><w:drawing>%s</w:drawing></w:r></w:p>' % drawing


def package(path, doc, parts=None, rels=(), raw_main=None):
    """Writes a DOCX: the main part, further parts and the main part's relationships
    (id, type, target, external)."""
    parts = dict(parts or {})
    types = ['<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
             '<Default Extension="xml" ContentType="application/xml"/>',
             '<Default Extension="png" ContentType="image/png"/>',
             '<Override PartName="/word/document.xml" ContentType="%s"/>' % MAIN_CT]
    types += ['<Override PartName="/%s" ContentType="%s"/>' % (n, PART_CT[n]) for n in parts if n in PART_CT]
    rel_xml = "".join('<Relationship Id="%s" Type="%s%s" Target="%s"%s/>'
                      % (rid, REL, kind, target, ' TargetMode="External"' if external else "")
                      for rid, kind, target, external in rels)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0" encoding="UTF-8"?><Types xmlns='
                   '"http://schemas.openxmlformats.org/package/2006/content-types">%s</Types>' % "".join(types))
        z.writestr("_rels/.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns='
                   '"http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="'
                   + REL + 'officeDocument" Target="word/document.xml"/></Relationships>')
        z.writestr("word/document.xml", raw_main if raw_main is not None else doc)
        z.writestr("word/_rels/document.xml.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns='
                   '"http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>' % rel_xml)
        for name, data in parts.items():
            z.writestr(name, data)


def styles(body):
    return '<?xml version="1.0" encoding="UTF-8"?><w:styles xmlns:w="%s">%s</w:styles>' % (W, body)


def nested_tables(depth):
    opening = '<w:tbl><w:tblGrid><w:gridCol w:w="400"/></w:tblGrid><w:tr><w:tc>'
    return opening * depth + para("deepest cell") + "</w:tc></w:tr></w:tbl><w:p/>" * depth


def header_section(rid):
    return LETTER % ('<w:headerReference w:type="default" r:id="%s"/>' % rid)


def cases(work, port, canary):
    """(name, writer, outcome): outcome is 'laid out', 'refused' or 'either'."""
    pic = png(4, 4)
    header = lambda body: ('<?xml version="1.0" encoding="UTF-8"?><w:hdr %s>%s</w:hdr>' % (NS, body))
    text = para("Body text of the hostile file.")
    out = []

    def add(name, outcome, doc, parts=None, rels=(), raw_main=None):
        out.append((name, outcome, lambda p: package(p, doc, parts, rels, raw_main)))

    img_rel = [("rIdImg", "image", "media/p.png", False)]
    add("picture_taller_than_page", "laid out", document(text + picture("rIdImg", 4572000, 27432000 * 3) + text),
        {"word/media/p.png": pic}, img_rel)
    add("header_taller_than_page", "laid out", document(text * 3, header_section("rIdH")),
        {"word/header1.xml": header(para("Header line that repeats.") * 400)}, [("rIdH", "header", "header1.xml", False)])
    add("word_of_a_million_characters", "laid out", document(para("x" * 1000000)))
    for name, size, margins in [
            ("zero_page_size", (0, 0), (1440, 1440, 1440, 1440)),
            ("negative_page_size", (-12240, -15840), (1440, 1440, 1440, 1440)),
            ("zero_margins", (12240, 15840), (0, 0, 0, 0)),
            ("negative_margins", (12240, 15840), (-1440, -99999999, -1440, -1440)),
            ("margins_wider_than_the_page", (12240, 15840), (9000, 9000, 9000, 9000)),
            ("page_size_past_the_integers", (2147483647, 4294967295), (1440, 1440, 1440, 1440))]:
        sect = ('<w:sectPr><w:pgSz w:w="%d" w:h="%d"/><w:pgMar w:top="%d" w:right="%d" w:bottom="%d" w:left="%d" '
                'w:header="-720" w:footer="-720" w:gutter="-5"/></w:sectPr>' % (size + margins))
        add(name, "either", document(text * 20, sect))
    huge = -914400000
    add("negative_effect_extents", "laid out",
        document(text + picture("rIdImg", 914400, 914400, (huge, huge, huge, huge)) + text
                 + picture("rIdImg", 914400, 914400, (huge, -1, huge, -1), anchored=True) + text),
        {"word/media/p.png": pic}, img_rel)
    tabbed = ('<w:p><w:pPr><w:tabs><w:tab w:val="decimal"/><w:tab w:val="riGht" w:leader="dot" w:pos="9000"/>'
              '</w:tabs></w:pPr><w:r><w:t>Name</w:t><w:tab/><w:t>12.50</w:t><w:tab/><w:t>right</w:t></w:r></w:p>')
    add("tab_stops_without_position_or_kind", "laid out", document(tabbed * 3))
    add("sixty_nested_tables", "laid out", document(text + nested_tables(60) + text))
    add("ten_thousand_nested_tables", "refused", document(nested_tables(10000)))
    add("style_based_on_loop", "laid out",
        document('<w:p><w:pPr><w:pStyle w:val="A"/></w:pPr><w:r><w:rPr><w:rStyle w:val="CA"/></w:rPr><w:t>Loop</w:t></w:r></w:p>'),
        {"word/styles.xml": styles(
            '<w:style w:type="paragraph" w:styleId="A"><w:basedOn w:val="B"/><w:rPr><w:b/></w:rPr></w:style>'
            '<w:style w:type="paragraph" w:styleId="B"><w:basedOn w:val="C"/></w:style>'
            '<w:style w:type="paragraph" w:styleId="C"><w:basedOn w:val="A"/><w:link w:val="CA"/></w:style>'
            '<w:style w:type="character" w:styleId="CA"><w:basedOn w:val="CA"/><w:link w:val="A"/></w:style>')},
        [("rIdS", "styles", "styles.xml", False)])
    numbering = ('<?xml version="1.0" encoding="UTF-8"?><w:numbering xmlns:w="%s">'
                 '<w:abstractNum w:abstractNumId="0"><w:numStyleLink w:val="ListStyle"/></w:abstractNum>'
                 '<w:abstractNum w:abstractNumId="1"><w:styleLink w:val="ListStyle"/><w:numStyleLink w:val="ListStyle"/>'
                 '<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%%1.%%2.%%9."/></w:lvl></w:abstractNum>'
                 '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>'
                 '<w:num w:numId="2"><w:abstractNumId w:val="2"/></w:num>'
                 '<w:num w:numId="3"><w:abstractNumId w:val="1"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="-5"/></w:lvlOverride></w:num>'
                 '</w:numbering>' % W)
    item = lambda num: ('<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="%d"/></w:numPr></w:pPr>'
                        '<w:r><w:t>Item</w:t></w:r></w:p>' % num)
    add("numbering_that_names_itself", "laid out", document(item(1) + item(2) + item(3) + item(1)),
        {"word/numbering.xml": numbering,
         "word/styles.xml": styles('<w:style w:type="numbering" w:styleId="ListStyle"><w:pPr><w:numPr>'
                                   '<w:numId w:val="1"/></w:numPr></w:pPr></w:style>')},
        [("rIdN", "numbering", "numbering.xml", False), ("rIdS", "styles", "styles.xml", False)])
    add("doctype_with_an_external_entity", "either", None, raw_main=document(
        para("Before &canary; after"), prolog='<!DOCTYPE w:document [<!ENTITY canary SYSTEM "file://%s">]>' % canary))
    add("doctype_in_a_header", "either", document(text, header_section("rIdH")),
        {"word/header1.xml": '<?xml version="1.0"?><!DOCTYPE w:hdr [<!ENTITY c SYSTEM "file://%s">]><w:hdr %s>%s</w:hdr>'
         % (canary, NS, para("Header &c;"))}, [("rIdH", "header", "header1.xml", False)])
    url = "http://127.0.0.1:%d/" % port
    for scheme, target in (("file", "file:///etc/passwd"), ("canary", "file://" + canary), ("http", url + "p.png"),
                           ("climbing", "../../../../../../../../etc/passwd")):
        for external in (False, True):
            kind = "%s_%s" % (scheme, "external" if external else "internal")
            add("picture_target_" + kind, "either",
                document(text + picture("rIdX", 914400, 914400) + picture("rIdX", 914400, 914400, attr="r:link")
                         + picture("rIdX", 914400, 914400, anchored=True)),
                None, [("rIdX", "image", target, external)])
            add("header_target_" + kind, "either",
                document(text, LETTER % ('<w:headerReference w:type="default" r:id="rIdX"/>'
                                         '<w:footerReference w:type="default" r:id="rIdX"/>')),
                None, [("rIdX", "header", target, external), ("rIdY", "footer", target, external)])
            add("styles_target_" + kind, "either", document(text), None, [("rIdX", "styles", target, external)])
    # Made only when written, so that the test process stays small.
    filler = lambda: "<!--" + " " * (INFLATE_CAP + 4096) + "-->"
    out.append(("main_part_inflating_past_the_cap", "refused",
                lambda p: package(p, None, raw_main=document("").replace("<w:body>", "<w:body>" + filler()))))
    out.append(("styles_part_inflating_past_the_cap", "either",
                lambda p: package(p, document(text), {"word/styles.xml": styles(filler())},
                                  [("rIdS", "styles", "styles.xml", False)])))
    return out


class Listener:
    """Counts connections to a local port that the hostile files name."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.connections = 0
        self.stop = False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stop:
            try:
                conn, _ = self.sock.accept()
            except socket.timeout:
                continue
            self.connections += 1
            conn.close()

    def close(self):
        self.stop = True
        self.thread.join()
        self.sock.close()


def run_measured(cmd):
    """Runs cmd under /usr/bin/time, whose own small process is the one that forks it: the peak
    resident size a child reports includes the memory of the process it was forked from."""
    with tempfile.NamedTemporaryFile() as usage, tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(["/usr/bin/time", "-q", "-f", "%U %S %M", "-o", usage.name] + cmd,
                                stdout=out, stderr=err, start_new_session=True)
        try:
            proc.wait(timeout=HANG_SECONDS)
        except subprocess.TimeoutExpired:
            # The program is time's child: its whole process group goes.
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            return "hang", b"", b"", float(HANG_SECONDS), 0
        fields = open(usage.name).read().split()
        if not fields:
            return "killed", b"", b"", 0.0, 0
        out.seek(0)
        err.seek(0)
        # time exits as the program did, or with 128 + the signal's number when a signal ended it.
        code = proc.returncode if proc.returncode < 128 else "signal %d" % (proc.returncode - 128)
        return code, out.read(), err.read(), float(fields[-3]) + float(fields[-2]), int(fields[-1])


def main():
    global CPU_LIMIT
    orvane = os.path.abspath(sys.argv[1])
    if "--sanitized" in sys.argv[2:]:
        sys.argv.remove("--sanitized")
        CPU_LIMIT *= SANITIZED_CPU_FACTOR
    failures = []
    listener = Listener()
    secret = b"CANARY-%d-5f1e0c" % os.getpid()
    with tempfile.TemporaryDirectory(prefix="docx-hostile-") as work:
        canary = os.path.join(work, "canary.txt")
        with open(canary, "wb") as f:
            f.write(secret + b"\n")
        with open("/etc/passwd", "rb") as f:
            passwd = f.read().split(b"\n")[0]
        rows = [r for r in cases(work, listener.port, canary) if len(sys.argv) < 3 or r[0] in sys.argv[2:]]
        print("%-42s %-9s %5s %7s %8s  %s" % ("file", "outcome", "exit", "cpu s", "rss MB", "note"))
        for name, outcome, write in rows:
            path = os.path.join(work, name + ".docx")
            pdf = os.path.join(work, name + ".pdf")
            write(path)
            code, out, err, cpu, rss = run_measured([orvane, "docx", path, "-o", pdf])
            text = err.decode("utf-8", "replace")
            problems = []
            if code not in (0, 1):
                problems.append("exit %s" % code)
            if any(k in text for k in ("AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehavior")):
                problems.append("sanitizer report")
            if cpu > CPU_LIMIT:
                problems.append("%.2f s of processor time" % cpu)
            if rss > RSS_LIMIT_KB:
                problems.append("%d MB of memory" % (rss // 1024))
            got = {0: "laid out", 1: "refused"}.get(code, "crashed")
            if outcome != "either" and got != outcome and "exit" not in " ".join(problems):
                problems.append("expected %s" % outcome)
            if code == 1 and not text.strip():
                problems.append("refused without a message")
            outputs = [out, err]
            if code == 0:
                info = subprocess.run(["pdfinfo", pdf], capture_output=True)
                if info.returncode != 0:
                    problems.append("poppler cannot read the PDF")
                else:
                    with open(pdf, "rb") as f:
                        outputs.append(f.read())
                    outputs.append(subprocess.run(["pdftotext", pdf, "-"], capture_output=True).stdout)
            if any(secret in o for o in outputs):
                problems.append("the canary's bytes are in the output")
            if passwd and any(passwd in o for o in outputs):
                problems.append("/etc/passwd is in the output")
            if listener.connections:
                problems.append("%d connections to the listener" % listener.connections)
                listener.connections = 0
            print("%-42s %-9s %5s %7.2f %8d  %s" % (name, got, code, cpu, rss // 1024,
                                                  "; ".join(problems) or text.strip().splitlines()[-1][:60]
                                                  if text.strip() else "; ".join(problems)))
            if problems:
                failures.append("%s: %s" % (name, "; ".join(problems)))
            if os.path.exists(pdf):
                os.remove(pdf)
            os.remove(path)
    listener.close()
    if failures:
        print("\n".join("FAIL " + f for f in failures))
        return 1
    print("hostile docx files end cleanly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
