#!/usr/bin/env python3
"""`orvane play` on a clip made with ffmpeg's lavfi sources (H.264 and AAC in MP4, 1.5 s): the
status lines go opening, playing with a tick every 250 ms at rising positions, then stopped at
the end; `--seek 1000` goes on from a second in; `--seconds 0.5` stops before the end; a file
that is no media is refused with status 1.

Usage: orvane_play_check.py ORVANE"""

import json
import os
import subprocess
import sys
import tempfile

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL " + what)


def play(orvane, *args):
    result = subprocess.run([orvane, "play", *args], capture_output=True, text=True, timeout=60)
    lines = [json.loads(line) for line in result.stdout.splitlines() if line.strip()]
    return result.returncode, lines


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        clip = os.path.join(folder, "clip.mp4")
        made = subprocess.run(
            ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "testsrc=size=96x64:rate=25:duration=1.5", "-f", "lavfi", "-i", "sine=duration=1.5",
             "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", clip])
        check(made.returncode == 0, "ffmpeg made the clip")

        status, lines = play(orvane, clip)
        check(status == 0, "play exits 0")
        states = [line["state"] for line in lines]
        check(states[:2] == [1, 4], "opening, then playing: %s" % states[:2])
        check(lines and lines[-1] == {"state": 2, "end": True, "position_ms": lines[-1]["position_ms"]},
              "the last status is the end: %s" % (lines[-1:] or None))
        ticks = [line["position_ms"] for line in lines if line["state"] == 4][1:]
        check(len(ticks) >= 3, "ticks while playing: %s" % ticks)
        check(ticks == sorted(ticks), "positions rise: %s" % ticks)
        check(all(0 <= t <= 1500 for t in ticks), "positions within the clip: %s" % ticks)

        status, lines = play(orvane, clip, "--seek", "1000")
        ticks = [line["position_ms"] for line in lines if line["state"] == 4][1:]
        check(status == 0 and ticks and ticks[0] >= 1000, "--seek 1000 plays on from there: %s" % ticks)
        check(lines and lines[-1]["end"], "--seek still reaches the end")

        status, lines = play(orvane, clip, "--seconds", "0.5")
        check(status == 0 and lines and lines[-1]["state"] == 2 and not lines[-1]["end"],
              "--seconds 0.5 stops before the end: %s" % (lines[-1:] or None))

        junk = os.path.join(folder, "junk.mp4")
        with open(junk, "wb") as out:
            out.write(b"no media here" * 100)
        status, _ = play(orvane, junk)
        check(status == 1, "a file that is no media exits 1")
        status, _ = play(orvane, clip, "--seconds", "x")
        check(status == 2, "a wrong option is a usage error")

    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("orvane play agrees with the clip")
    return 0


if __name__ == "__main__":
    sys.exit(main())
