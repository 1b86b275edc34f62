#!/usr/bin/env python3
"""`orvane wav` on every WAV fixture against sox --i and ffprobe (channels, rate, sample frames,
and sox's own 16-bit decoding for the 16-bit results), then `orvane multimedia` on a file with a
sound annotation made by `orvane annotate` against qpdf's JSON of the sound stream.

Usage: orvane_media_vs_peers.py ORVANE FIXTURE_DIR"""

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


def run(args):
    return subprocess.run(args, capture_output=True)


def soxi(path, flag):
    return run(["soxi", flag, path]).stdout.decode().strip()


def main():
    orvane, fixtures = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="orvane-media-") as folder:
        for name in ("adpcm", "alaw", "mulaw", "float", "pcm24", "ext24", "pcm8", "pcm16", "odd_chunk", "fmt18"):
            source = os.path.join(fixtures, name + ".wav")
            out = os.path.join(folder, name + ".wav")
            result = run([orvane, "wav", source, "-o", out])
            check(result.returncode == 0, "%s: exit %d %s" % (name, result.returncode, result.stderr))
            if result.returncode:
                continue
            report = json.loads(result.stdout)
            pcm = report["pcm"]
            check(pcm["format_tag"] == 1, "%s: written tag %d" % (name, pcm["format_tag"]))
            check(str(pcm["channels"]) == soxi(out, "-c"), "%s: channels" % name)
            check(str(pcm["sample_rate"]) == soxi(out, "-r"), "%s: rate" % name)
            check(str(pcm["frames"]) == soxi(out, "-s"), "%s: frames %d, sox %s" % (name, pcm["frames"], soxi(out, "-s")))
            probe = json.loads(run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", out]).stdout)["streams"][0]
            check(int(probe["channels"]) == pcm["channels"] and int(probe["sample_rate"]) == pcm["sample_rate"],
                  "%s: ffprobe %s" % (name, probe))
            check(int(probe.get("duration_ts", -1)) == pcm["frames"], "%s: ffprobe frames %s" % (name, probe.get("duration_ts")))
            if pcm["bits_per_sample"] == 16:
                ours = run(["sox", "-D", out, "-t", "raw", "-"]).stdout
                theirs = open(os.path.join(fixtures, name + ".s16"), "rb").read()
                check(ours == theirs, "%s: samples differ from sox's decoding" % name)
        bad = run([orvane, "wav", __file__, "-o", os.path.join(folder, "bad.wav")])
        check(bad.returncode == 1, "a text file: exit %d" % bad.returncode)

        base = os.path.join(folder, "base.pdf")
        with open(base, "wb") as f:
            f.write(b"%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                    b"2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                    b"3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
                    b"trailer<</Root 1 0 R/Size 4>>\n%%EOF\n")
        sounded = os.path.join(folder, "sound.pdf")
        made = run([orvane, "annotate", base, "-o", sounded, "--page", "1", "--add", "Sound", "--rect", "10,10,30,30",
                    "--file", os.path.join(fixtures, "adpcm.wav")])
        check(made.returncode == 0, "annotate: %s" % made.stderr)
        listed = run([orvane, "multimedia", sounded])
        check(listed.returncode == 0, "multimedia: %s" % listed.stderr)
        lines = [json.loads(line) for line in listed.stdout.decode().splitlines()]
        sounds = [line for line in lines if line.get("kind") == "sound"]
        check(len(sounds) == 1, "multimedia: %s" % lines)
        if sounds:
            sound = sounds[0]
            objects = json.loads(run(["qpdf", "--json", "--json-key=qpdf", sounded]).stdout)["qpdf"][1]
            stream = objects["obj:%d 0 R" % sound["object"]]["stream"]["dict"]
            check(stream.get("/R") == sound["rate"] and stream.get("/C", 1) == sound["channels"]
                  and stream.get("/B", 8) == sound["bits"] and stream.get("/E") == "/" + sound["encoding"],
                  "sound: qpdf %s, orvane %s" % (stream, sound))
            data = run(["qpdf", "--show-object=%d" % sound["object"], "--filtered-stream-data", sounded]).stdout
            check(len(data) == sound["bytes"], "sound: %d bytes, qpdf %d" % (sound["bytes"], len(data)))
    if failures:
        print("%d failed" % len(failures))
        return 1
    print("orvane wav and multimedia agree with sox, ffprobe and qpdf")
    return 0


if __name__ == "__main__":
    sys.exit(main())
