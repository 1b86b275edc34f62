#!/usr/bin/env python3
"""The editing round trip of text fields through `orvane view`, read back by qpdf and pdftoppm.

  orvane_fields_vs_qpdf.py ORVANE

Each row clicks at the end of a field's text, types "héllo\\r\\nx", presses Backspace, tabs away
(which commits the text) and saves, first as an incremental update and then whole. `qpdf --json=2 --json-key=acroform` must read the value the
field's kind allows: MaxLen respected, no line break in a single-line field, a full comb taking
nothing more, in both saves; the update must keep the original bytes as its prefix and pass
`qpdf --check`. The view after the commit, cut to the widget, must be the saved file's appearance:
equal to `orvane render` of the saved page (PSNR >= 40 dB), and at least 30 dB from `pdftoppm -cropbox`
of it at the same scale. The widgets' text is small: it reaches 30 dB only with its baselines on
the same pixel rows as poppler's (the two peers themselves are 28-40 dB apart over these widgets),
and a missing or stale appearance (about 11 dB) is far below; each row prints its figures against
both peers. An incremental `orvane save` of an unchanged file gives the file as it is. Prints
"fields agree with qpdf and pdftoppm" when every row passes.
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
from ppm_images import crop, psnr, read_ppm  # noqa: E402

VIEW = ["--zoom", "0.75", "--size", "800x1700"]  # one point, one pixel

# file, field, widget rectangle, the value qpdf must read after the edit, the key that leaves
# the field (Tab does not wrap: the page's last field is left backwards)
ROWS = [
    ("text_fields.pdf", "multi5", (72, 600, 272, 680), "u:abh\u00e9", "tab"),
    ("text_fields.pdf", "q0", (72, 540, 272, 564), "u:lefth\u00e9llo", "tab"),
    ("text_fields.pdf", "q1", (72, 500, 272, 524), "u:centreh\u00e9llo", "tab"),
    ("text_fields.pdf", "q2", (72, 460, 272, 484), "u:righth\u00e9llo", "tab shift"),
    ("raw_text_kinds.pdf", "comb", (72, 700, 222, 720), "u:1234", "tab"),
    ("raw_text_kinds.pdf", "multi", (72, 600, 272, 680), "u:first line\rsecond lineh\u00e9llo\r", "tab"),
]


def run(args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def text_of(value):
    """qpdf's "u:" text as it is; its "b:" bytes (a PDFDocEncoding string that qpdf leaves as
    bytes) read as the Latin-1 letters they are in this test's values."""
    if isinstance(value, str) and value.startswith("b:"):
        return "u:" + bytes.fromhex(value[2:]).decode("latin-1")
    return value


def field_values(path):
    return {f["fullname"]: text_of(f["value"])
            for f in json.loads(run(["qpdf", "--json=2", "--json-key=acroform", path]))["acroform"]["fields"]}


def main():
    orvane = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory(dir=os.environ.get("KEEP_DIR")) as tmp:
        for maker in ("make_viewer_fixtures.py", "make_form_fixtures.py"):
            subprocess.run([sys.executable, os.path.join(HERE, "..", "data", maker), tmp], check=True,
                           capture_output=True)
        script = os.path.join(tmp, "script.txt")
        for name, field, (x0, y0, x1, y1), want, leave in ROWS:
            source = os.path.join(tmp, name)
            with open(script, "w") as f:
                f.write("draw\n")
            out = run([orvane, "view", source] + VIEW + ["--script", script])
            page = next(json.loads(l)["rect"] for l in out.splitlines() if l.startswith('{"page": 1, "rect"'))
            # Near the right end of the widget, which puts the caret after the text of every
            # alignment; the middle of the first line for a multiline field.
            x = page[0] + x1 - 4
            y = page[1] + page[3] - (y1 - 8 if y1 - y0 > 40 else (y0 + y1) / 2)
            saved = os.path.join(tmp, "%s-%s.pdf" % (name[:-4], field))
            update = saved[:-4] + "-update.pdf"
            view = os.path.join(tmp, "%s-%s.ppm" % (name[:-4], field))
            with open(script, "w") as f:
                f.write("draw\npress %d %d\nrelease %d %d\ndraw\n" % (x, y, x, y))
                f.write("type \"h\u00e9llo\\r\\nx\"\nkeydown 8\n%s\ndraw\n" % leave)
                f.write("save %s --incremental\nsave %s\n" % (update, saved))
            done = subprocess.run([orvane, "view", source] + VIEW + ["--script", script, "-o", view],
                                  capture_output=True, text=True)
            row = "%s %s" % (name, field)
            if done.returncode != 0:
                failures.append("%s: orvane view exited %d: %s" % (row, done.returncode, done.stderr.strip()))
                continue
            got = field_values(saved).get(field)
            if got != want:
                failures.append("%s: qpdf reads %r, not %r" % (row, got, want))
            if field_values(update).get(field) != want:
                failures.append("%s: qpdf reads %r from the update" % (row, field_values(update).get(field)))
            with open(source, "rb") as a, open(update, "rb") as b:
                if not b.read().startswith(a.read()):
                    failures.append("%s: the update does not keep the original bytes" % row)
            if subprocess.run(["qpdf", "--check", update], capture_output=True).returncode != 0:
                failures.append("%s: qpdf --check fails on the update" % row)
            prefix = saved[:-4] + "-peer"
            run(["pdftoppm", "-cropbox", "-r", "72", "-f", "1", "-l", "1", "-singlefile", saved, prefix])
            run(["mutool", "draw", "-q", "-r", "72", "-o", prefix + "-mu.ppm", saved, "1"])
            run([orvane, "render", saved, "--pages", "1-1", "-r", "72", "--annots", "-o", prefix + "-own.ppm"])

            def widget(path, dx=0, dy=0):
                return crop(read_ppm(path), dx + x0, dy + page[3] - y1, x1 - x0, y1 - y0)

            mine = widget(view, page[0], page[1])
            own, poppler, mupdf = (widget(prefix + suffix) for suffix in ("-own.ppm", ".ppm", "-mu.ppm"))
            db, peer, mutual = psnr(mine, own), psnr(mine, poppler), psnr(poppler, mupdf)
            print("%s: %r; over the widget %.1f dB from the saved file, %.1f dB from pdftoppm (pdftoppm and"
                  " mutool %.1f dB apart)" % (row, got, db, peer, mutual))
            if db < 40:
                failures.append("%s: the view over the widget is %.1f dB from the saved file" % (row, db))
            if peer < 30:
                failures.append("%s: the view over the widget is %.1f dB from pdftoppm" % (row, peer))
        for name in ("live.pdf", "text_fields.pdf"):
            same = os.path.join(tmp, "same-" + name)
            done = subprocess.run([orvane, "save", os.path.join(tmp, name), same, "--incremental"],
                                  capture_output=True, text=True)
            with open(os.path.join(tmp, name), "rb") as a:
                original = a.read()
            if done.returncode != 0 or not os.path.exists(same) or open(same, "rb").read() != original:
                failures.append("%s: an incremental save of the unchanged file exited %d" % (name, done.returncode))
    if failures:
        print("\n".join(failures))
        return 1
    print("fields agree with qpdf and pdftoppm")
    return 0


if __name__ == "__main__":
    sys.exit(main())
