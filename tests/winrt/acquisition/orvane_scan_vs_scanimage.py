#!/usr/bin/env python3
"""`orvane scan` against scanimage on SANE's test backend.

  orvane_scan_vs_scanimage.py ORVANE

SANE reads its configuration from a temporary folder whose dll.conf names the test backend and
whose test.conf picks the test picture or a failure; each case runs a new process, since the
backend reads its configuration once. Pages of both modes at 50, 75 and 150 dpi over the region
10,10,40,60 mm, for the colour pattern and the grid, equal scanimage's pixel for pixel (AE 0) and
carry the resolution asked for; a feeder scan gives the pages scanimage --batch writes, in
order, and leaves no scanned file in the temporary folder; the preview of a scanner without one
is a page at the lowest resolution, after which the resolution is restored. Hostile: a 1200 dpi page over
200 x 200 mm (9,449 x 9,449 pixels; and 11 cm wide as a hand scanner, whose length is
unknown) past a budget of 40 million pixels, and reads that fail once the page has started (an
I/O error, a jammed feeder), end with an error within 5 s and leave no file behind, and the next
scan of the device works. The program does not load SANE: its scanning process does.
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from bounded_run import run_bounded  # noqa: E402

# A refused or failed scan ends at once; three times the bound under the sanitizers.
HOSTILE_SECONDS = 5 * 3

failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def configure(folder, picture="Color pattern", status="Default", hand=False):
    with open(os.path.join(folder, "dll.conf"), "w") as f:
        f.write("test\n")
    lines = []
    for line in open("/etc/sane.d/test.conf"):
        key = line.split()[0] if line.strip() and not line.startswith("#") else ""
        if key == "test-picture":
            line = 'test-picture "%s"\n' % picture
        elif key == "read-status-code":
            line = 'read-status-code "%s"\n' % status
        elif key == "hand-scanner":
            line = "hand-scanner %s\n" % ("true" if hand else "false")
        lines.append(line)
    with open(os.path.join(folder, "test.conf"), "w") as f:
        f.writelines(lines)


# A scan or a peer's run of these small pages; the bound only stops a run that never ends.
RUN_SECONDS = 30


def run(args, env, check=True):
    """`args` run in this script's environment (`env` is a copy of it), to its end or the bound."""
    result = run_bounded(args, RUN_SECONDS, text=True)
    if not result.ended:
        raise RuntimeError("%s did not end: %s" % (" ".join(args), result.describe()))
    if check and result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(args), result.returncode, result.stderr[-400:]))
    return result


def ae(a, b):
    result = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    text = result.stderr.strip().split()[0] if result.stderr.strip() else "?"
    try:
        return float(text)
    except ValueError:
        return -1


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="orvane-scan-") as tmp:
        sane = os.path.join(tmp, "sane")
        temp = os.path.join(tmp, "temp")
        os.makedirs(sane)
        os.makedirs(temp, mode=0o700)
        # The test backend leaks a buffer of its own in some modes; a sanitized build is not to
        # report it as ours.
        suppressions = os.path.join(tmp, "lsan.supp")
        # The leak checker takes one suppressions file: the run's own (LSAN_OPTIONS) is copied in.
        lsan = os.environ.get("LSAN_OPTIONS", "")
        kept = [o for o in lsan.split(":") if o and not o.startswith("suppressions=")]
        with open(suppressions, "w") as f:
            for option in lsan.split(":"):
                if option.startswith("suppressions=") and os.path.isfile(option[len("suppressions="):]):
                    with open(option[len("suppressions="):]) as given:
                        f.write(given.read())
            f.write("leak:libsane-test.so\n")
        os.environ.update(SANE_CONFIG_DIR=sane, TQ_TEMP_FOLDER=temp,
                          LSAN_OPTIONS=":".join(kept + ["suppressions=" + suppressions]))
        env = dict(os.environ)

        loaded = run(["ldd", orvane], env).stdout
        expect("libsane" not in loaded, "orvane loads SANE: %s" % [l for l in loaded.split("\n") if "sane" in l])

        configure(sane)
        listed = [json.loads(line) for line in run([orvane, "scan", "--list"], env).stdout.splitlines()]
        peers = run(["scanimage", "-f", "%d\n"], env).stdout.split()
        expect([d["id"] for d in listed] == peers, "devices %s, scanimage lists %s" % (listed, peers))
        expect(all(d["kind"] == "scanner" and d["pixel_format"] == 0x118 for d in listed),
               "device entries %s" % listed)
        # With no node a video input could list, listing the devices loads no media library.
        if not any(n.startswith(("video", "vbi", "radio", "v4l-subdev", "fb")) for n in os.listdir("/dev")):
            os.environ["LD_DEBUG"] = "files"
            try:
                traced = run([orvane, "scan", "--list"], env).stderr
            finally:
                del os.environ["LD_DEBUG"]
            expect("libavdevice" not in traced and "libavcodec" not in traced,
                   "listing the devices loads the media libraries")

        for picture in ("Color pattern", "Grid"):
            configure(sane, picture)
            for mode, peer_mode in (("color", "Color"), ("gray", "Gray")):
                for dpi in (50, 75, 150):
                    case = "%s %s %d dpi" % (picture, mode, dpi)
                    ours = os.path.join(tmp, "page%d.png")
                    result = run([orvane, "scan", "--device", "test:0", "--mode", mode, "--dpi", str(dpi),
                                  "--region", "10,10,40,60", "-o", ours], env, check=False)
                    expect(result.returncode == 0, "%s: %s" % (case, result.stderr))
                    if result.returncode != 0:
                        continue
                    page = json.loads(result.stdout.splitlines()[0])
                    expect(page["dpi"] == dpi, "%s: page of %s dpi" % (case, page["dpi"]))
                    expect(page["format"] == (0x438 if mode == "color" else 0x118), "%s: format %s" % (case, page))
                    peer = os.path.join(tmp, "peer.pnm")
                    with open(peer, "wb") as f:
                        f.write(run_bounded(
                            ["scanimage", "-d", "test:0", "--mode", peer_mode, "--resolution", str(dpi), "-l", "10",
                             "-t", "10", "-x", "40", "-y", "60", "--format=pnm"], RUN_SECONDS).stdout)
                    expect(ae(ours % 1, peer) == 0, "%s: AE %s against scanimage" % (case, ae(ours % 1, peer)))

        configure(sane, "Grid")
        batch = os.path.join(tmp, "batch")
        os.makedirs(batch)
        run(["scanimage", "-d", "test:0", "--source", "Automatic Document Feeder", "--mode", "Color",
             "--resolution", "50", "--format=pnm", "--batch=" + os.path.join(batch, "p%d.pnm")], env, check=False)
        peer_pages = sorted(os.listdir(batch), key=lambda n: int(n[1:-4]))
        result = run([orvane, "scan", "--device", "test:0", "--feeder", "--mode", "color", "--dpi", "50",
                      "-o", os.path.join(tmp, "feed%d.png")], env, check=False)
        pages = [json.loads(line) for line in result.stdout.splitlines()]
        expect(len(pages) == len(peer_pages) == 10, "feeder pages %d, scanimage --batch %d" % (len(pages), len(peer_pages)))
        for i, name in enumerate(peer_pages[:len(pages)]):
            diff = ae(os.path.join(tmp, "feed%d.png" % (i + 1)), os.path.join(batch, name))
            expect(diff == 0, "feeder page %d: AE %s" % (i + 1, diff))
        expect(os.listdir(temp) == [], "scanned files left behind: %s" % os.listdir(temp))

        # The test backend has no preview of its own: the preview is the first page of a scan at
        # its lowest resolution, read into memory, and the resolution is the one asked for again.
        for source in ([], ["--feeder"]):
            result = run([orvane, "scan", "--device", "test:0", "--preview", "--dpi", "150", "--mode", "color",
                          "-o", os.path.join(tmp, "preview%d.png")] + source, env, check=False)
            expect(result.returncode == 0, "preview %s: %s" % (source, result.stderr[-200:]))
            lines = result.stdout.splitlines()
            expect(len(lines) == 1, "preview %s: %s" % (source, lines))
            if lines:
                preview = json.loads(lines[0])
                expect(preview["dpi"] == 1 and preview["resolution_after"] == 150, "preview %s: %s" % (source, preview))
            expect(os.listdir(temp) == [], "preview %s: files left behind: %s" % (source, os.listdir(temp)))

        hostile = [
            ("past the budget", dict(), ["--dpi", "1200", "--region", "0,0,200,200", "--pixel-budget", "40000000"]),
            ("hand scanner past the budget", dict(hand=True),
             ["--dpi", "1200", "--region", "0,0,200,200", "--pixel-budget", "40000000"]),
            # The backend's reads fail after its reader has started sending: the scan ends with its
            # scanning process.
            ("I/O error mid-page", dict(status="SANE_STATUS_IO_ERROR"), ["--dpi", "75"]),
            ("jammed mid-page", dict(status="SANE_STATUS_JAMMED"), ["--feeder", "--dpi", "75"]),
        ]
        for name, config, options in hostile:
            configure(sane, **config)
            if os.path.exists(os.path.join(tmp, "hostile1.png")):
                os.remove(os.path.join(tmp, "hostile1.png"))
            done = run_bounded([orvane, "scan", "--device", "test:0", "--mode", "color", "-o",
                                os.path.join(tmp, "hostile%d.png")] + options, HOSTILE_SECONDS, text=True)
            expect(done.within(HOSTILE_SECONDS), "%s: %s" % (name, done.describe()))
            expect(done.returncode == 1, "%s: exit %d %s" % (name, done.returncode, done.stderr[-200:]))
            expect(os.listdir(temp) == [], "%s: files left behind: %s" % (name, os.listdir(temp)))
            expect(not os.path.exists(os.path.join(tmp, "hostile1.png")), "%s: a page was written" % name)
            configure(sane)
            done = run_bounded([orvane, "scan", "--device", "test:0", "--mode", "gray", "--dpi", "50", "-o",
                                os.path.join(tmp, "after%d.png")], HOSTILE_SECONDS, text=True)
            expect(done.returncode == 0 and len(done.stdout.splitlines()) == 1,
                   "%s: the next scan: exit %d %s" % (name, done.returncode, done.stderr[-200:]))
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)
    print("scans agree with scanimage")


if __name__ == "__main__":
    main()
