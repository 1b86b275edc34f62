#!/usr/bin/env python3
"""`orvane capture` against ffmpeg on the media library's picture generators made cameras.

  orvane_capture_vs_ffmpeg.py ORVANE

The cameras are `testsrc2` generators at 640 x 480 and 1280 x 720; the photo of each, taken
through an acquisition document, is the generator's first picture as ffmpeg writes it
(`-frames:v 1 -pix_fmt bgr24`) to within a PSNR of 40 dB, at the generator's size and the
camera's resolution (300 dpi unless set; set values are kept within 72..4096). A grey camera gives
an 8-bit grey page. A camera whose source does not open gives no page and exit status 1, in time;
a generator option that chains filters or reads a file is refused as wrong usage.
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from bounded_run import run_bounded  # noqa: E402
from ppm_images import psnr, read_ppm  # noqa: E402

# One photo of a 1280 x 720 generator takes well under a second; three times that under the
# sanitizers.
PHOTO_SECONDS = 5 * 3

failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def capture(orvane, *args):
    done = run_bounded([orvane, "capture", *args], PHOTO_SECONDS, text=True)
    expect(done.within(PHOTO_SECONDS), "capture %s: %s" % (" ".join(args), done.describe()))
    return done


def lines_of(done):
    return [json.loads(line) for line in done.stdout.splitlines() if line.strip()]


def peer_picture(source, width, height):
    """ffmpeg's first picture of the generator as B, G, R bytes, turned to the R, G, B image
    that ppm_images compares."""
    bgr = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", source,
                          "-frames:v", "1", "-pix_fmt", "bgr24", "-f", "rawvideo", "-"],
                         capture_output=True, check=True).stdout
    rgb = bytearray(len(bgr))
    rgb[0::3], rgb[1::3], rgb[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
    return width, height, bytes(rgb)


def picture(path):
    """Our PNG page as ppm_images reads pictures (ImageMagick writes it as a PPM)."""
    ppm = path + ".ppm"
    subprocess.run(["convert", path, "-depth", "8", "ppm:" + ppm], check=True)
    return read_ppm(ppm)


def main():
    orvane = sys.argv[1]
    sizes = [(640, 480), (1280, 720)]
    with tempfile.TemporaryDirectory(prefix="orvane-capture-") as tmp:
        # No scanner backend is probed: the device list holds the cameras alone.
        sane = os.path.join(tmp, "sane")
        os.makedirs(sane)
        open(os.path.join(sane, "dll.conf"), "w").close()
        os.environ["SANE_CONFIG_DIR"] = sane
        generators = []
        for width, height in sizes:
            generators += ["--generator", "cam%d=testsrc2=size=%dx%d" % (height, width, height)]
        done = capture(orvane, *generators, "--list")
        expect(done.returncode == 0, "--list exited %d: %s" % (done.returncode, done.stderr[-300:]))
        expected = [{"kind": "camera", "name": "cam%d" % h, "id": "cam%d" % h, "resolution": 300,
                     "pixel_format": 0x438} for _, h in sizes]
        expect(lines_of(done) == expected, "--list gave %s" % done.stdout.strip())

        for width, height in sizes:
            source = "testsrc2=size=%dx%d" % (width, height)
            ours = os.path.join(tmp, "ours%d.png" % height)
            done = capture(orvane, "--generator", "cam=" + source, "--device", "cam", "-o", ours)
            expect(done.returncode == 0, "%s exited %d: %s" % (source, done.returncode, done.stderr[-300:]))
            expect(lines_of(done) == [{"page": 1, "width": width, "height": height, "dpi": 300, "format": 0x438}],
                   "%s: pages %s" % (source, done.stdout.strip()))
            value = psnr(picture(ours), peer_picture(source, width, height)) if done.returncode == 0 else 0
            print("%s: PSNR %.2f dB against ffmpeg (99: equal)" % (source, value))
            expect(value >= 40, "%s: PSNR %.2f dB against ffmpeg" % (source, value))

        out = os.path.join(tmp, "grey.png")
        cases = [(["--format", "gray"], 300, 0x118), (["--dpi", "10"], 72, 0x438),
                 (["--dpi", "5000", "--format", "rgb"], 4096, 0x438), (["--dpi", "150"], 150, 0x438)]
        for options, dpi, pixel_format in cases:
            done = capture(orvane, "--generator", "cam=testsrc2=size=64x48", "--device", "cam", *options, "-o", out)
            expect(lines_of(done) == [{"page": 1, "width": 64, "height": 48, "dpi": dpi, "format": pixel_format}],
                   "%s: pages %s %s" % (options, done.stdout.strip(), done.stderr[-200:]))

        done = capture(orvane, "--generator", "cam=testsrc2=nosuchoption=1", "--device", "cam",
                       "-o", os.path.join(tmp, "none.png"))
        expect(done.returncode == 1 and not done.stdout.strip(),
               "a source that does not open: exit %d, %s" % (done.returncode, done.stdout.strip()))
        expect(not os.path.exists(os.path.join(tmp, "none.png")), "a source that does not open wrote a page")

        for generator in ["cam=movie=/etc/passwd", "cam=testsrc2,format=gray", "cam=life=filename=/etc/hosts",
                          "cam=testsrc2;[out]"]:
            done = capture(orvane, "--generator", generator, "--list")
            expect(done.returncode == 2, "%s: exit %d" % (generator, done.returncode))

    if failures:
        print("%d failures" % len(failures))
        return 1
    print("camera photos agree with ffmpeg")
    return 0


if __name__ == "__main__":
    sys.exit(main())
