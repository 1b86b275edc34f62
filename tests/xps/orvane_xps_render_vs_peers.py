#!/usr/bin/env python3
"""Renders the generated XPS pages with `orvane render`, `mutool draw` and `xpstopng` at 96 and
150 dpi and judges them as tests/pdf/render/render_vs_peers.py judges PDF pages, with xpstopng in
the place of pdftoppm: per class within 1.5 dB of the peers' mutual PSNR (or above the class
floor), AE at most max(class bound, 1.5 x the peers'), and not blank where mutool draws.

  orvane_render_vs_peers.py ORVANE [--report]
"""

import importlib.util
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "render_vs_peers", os.path.join(HERE, "..", "pdf", "render", "render_vs_peers.py"))
harness = importlib.util.module_from_spec(spec)
spec.loader.exec_module(harness)

# class: (PSNR floor (unused), at 96 and 150 dpi, AE bound in %, fuzz in %)
harness.CLASSES.update({
    "xps-paths": (30, 30, 0.5, 10),
    "xps-brushes": (28, 28, 1, 10),
    "xps-masks": (28, 28, 1, 15),
    "xps-text": (24, 24, 1, 25),
    "xps-resources": (24, 24, 2, 25),
})
FIXTURES = [("render_paths.xps", "xps-paths"), ("render_brushes.xps", "xps-brushes"),
            ("render_masks.oxps", "xps-masks"), ("text.xps", "xps-text"), ("resources.xps", "xps-resources"),
            ("text_styles.xps", "xps-text")]


def render_all(orvane, path, dpi, work):
    ours = os.path.join(work, "ours.png")
    mutool = os.path.join(work, "mutool.png")
    gx = os.path.join(work, "xpstopng")
    for f in (ours, mutool, gx + "-1.png"):
        if os.path.exists(f):
            os.remove(f)
    done = harness.run([orvane, "render", path, "--pages", "1", "-r", str(dpi), "-o", ours], check=False)
    harness.run(["mutool", "draw", "-q", "-r", str(dpi), "-o", mutool, path, "1"], check=False)
    harness.run(["xpstopng", "-r", str(dpi), "-f", "1", "-l", "1", path, gx], check=False)
    images = {"ours": ours if done.returncode == 0 else None,
              "mutool": mutool if os.path.exists(mutool) else None,
              "poppler": gx + "-1.png" if os.path.exists(gx + "-1.png") else None}
    return images, (done.stdout + done.stderr).strip()


def hostile(orvane, work):
    """Pages whose sizes or nesting have no bound: a clean refusal or a drawn page, never a crash."""
    sys.path.insert(0, HERE)
    import make_xps_fixtures as fixtures
    deep = ('<Canvas RenderTransform="1,0,0,1,0.5,0.5" Opacity="0.99">' * 250 +
            '<Path Data="M 0,0 h 40 v 40 h -40 z" Fill="#FF0000FF"/>' + "</Canvas>" * 250)
    tile = ('<Path Data="M 0,0 h 400 v 400 h -400 z"><Path.Fill><VisualBrush Viewbox="0,0,10,10" '
            'Viewport="0,0,1000000000,1000000000" TileMode="Tile"><VisualBrush.Visual>'
            '<Path Data="M 0,0 h 5 v 5 h -5 z" Fill="#FF00FF00"/></VisualBrush.Visual></VisualBrush></Path.Fill></Path>')
    huge = fixtures.image_path(96, 96, "/Resources/Images/huge.png") + fixtures.image_path(
        200, 96, "/Resources/Images/plain.png").replace('Viewport="200,96,48,32"', 'Viewport="0,0,1e9,1e9"')
    cases = [("width 1e30", "", ' Width="1e30"'), ("250 nested canvases", deep, ""), ("viewport 10^9", tile, ""),
             ("images past any size", huge, "")]
    ok = True
    for name, body, size in cases:
        path = os.path.join(work, "hostile.xps")
        fixtures.render_package(path, fixtures.XPS, body)
        if body is huge:
            # The image parts of the resource fixture under this page.
            import zipfile
            fixtures.resources_xps(work)
            with zipfile.ZipFile(os.path.join(work, "resources.xps")) as z:
                entries = [(n, z.read(n)) for n in z.namelist()]
            page = ('<FixedPage xmlns="%s" Width="816" Height="1056">%s</FixedPage>'
                    % (fixtures.XPS["ns"], body)).encode()
            fixtures.write(path, [(n, page if n == "Documents/1/Pages/1.fpage" else d) for n, d in entries])
        if size:
            import zipfile
            with zipfile.ZipFile(path) as z:
                entries = [(n, z.read(n)) for n in z.namelist()]
            entries = [(n, d.replace(b' Width="816"', size.encode()) if n.endswith(".fpage") else d)
                       for n, d in entries]
            fixtures.write(path, entries)
        done = harness.run([orvane, "render", path, "-r", "96", "-o", os.path.join(work, "h.png")], check=False)
        passed = done.returncode in (0, 1)
        ok = ok and passed
        print("hostile %-20s %s (exit %d%s)" % (name, "pass" if passed else "FAIL", done.returncode,
                                             ": " + done.stderr.strip()[:80] if done.returncode else ""))
    return ok


def main():
    args = sys.argv[1:]
    report = "--report" in args
    orvane = args[0]
    verdicts = {}
    with tempfile.TemporaryDirectory(prefix="xps-render-peers-") as work:
        fixtures = os.path.join(work, "fixtures")
        subprocess.run([sys.executable, os.path.join(HERE, "make_xps_fixtures.py"), fixtures], check=True)
        for name, kind in FIXTURES:
            for dpi in (96, 150):
                images, output = render_all(orvane, os.path.join(fixtures, name), dpi, work)
                if images["mutool"] is None or images["poppler"] is None:
                    print("%-22s %3d  peers could not draw it: skipped" % (name, dpi))
                    continue
                if images["ours"] is None:
                    ok, summary, reasons = False, "orvane failed", [output[:200]]
                else:
                    # The harness reads the second floor at any resolution but 72.
                    ok, summary, reasons = harness.judge(kind, dpi, images, work)
                verdicts.setdefault(kind, []).append(ok)
                print("%-22s %3d %-11s %s %s%s" % (name, dpi, kind, "pass" if ok else "FAIL", summary,
                                                    "" if ok else ": " + "; ".join(reasons)))
                sys.stdout.flush()
        if not hostile(orvane, work):
            verdicts.setdefault("hostile", []).append(False)
    failed = [k for k, v in verdicts.items() if not all(v)]
    for kind, v in verdicts.items():
        print("class %-11s %s (%d of %d)" % (kind, "passes" if all(v) else "FAILS", sum(v), len(v)))
    if verdicts and not failed:
        print("xps render classes agree with mutool and xpstopng")
    return 0 if report or (verdicts and not failed) else 1


if __name__ == "__main__":
    sys.exit(main())
