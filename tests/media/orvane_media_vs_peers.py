#!/usr/bin/env python3
"""`orvane wav` on every WAV fixture against sox --i and ffprobe (channels, rate, sample frames,
and sox's own 16-bit decoding for the 16-bit results), then `orvane multimedia` on a file with a
sound annotation made by `orvane annotate`, and on a file with a screen's renditions and media
clip, against qpdf's JSON of the same objects.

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
        # A screen's selector rendition with one media rendition, its clip and its parameters,
        # written by hand; orvane's reading against qpdf's.
        media = os.path.join(folder, "media.pdf")
        objects = [
            b"<</Type/Catalog/Pages 2 0 R>>",
            b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
            b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Annots[4 0 R]>>",
            b"<</Type/Annot/Subtype/Screen/Rect[0 0 100 100]/A<</S/Rendition/R 5 0 R>>>>",
            b"<</Type/Rendition/S/SR/N(Choice)/MH<</C<</R 16/S true/Z<</V[640 480]/M 2>>>>>>/R[6 0 R]>>",
            b"<</Type/Rendition/S/MR/N<FEFF00560069006400E9006F>/C 7 0 R/P<</MH<</V 70/F 2/RC 3/A false"
            b"/D<</S/T/T<</S/S/V 4.5>>>>>>>>/SP<</MH<</W 1/M 3>>>>>>",
            b"<</Type/MediaClip/S/MCD/N(Clip)/CT(video/mp4)/P<</TF(TEMPEXTRACT)>>/Alt[(en)(A)(de)(B)]"
            b"/D<</Type/Filespec/F(movie.mp4)/UF(movie.mp4)>>>>",
        ]
        body, offsets = b"%PDF-1.7\n", []
        for number, text in enumerate(objects, 1):
            offsets.append(len(body))
            body += b"%d 0 obj\n" % number + text + b"\nendobj\n"
        xref = len(body)
        body += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
        body += b"".join(b"%010d 00000 n \n" % o for o in offsets)
        body += b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
        with open(media, "wb") as f:
            f.write(body)
        listed = run([orvane, "multimedia", media])
        check(listed.returncode == 0, "multimedia: %s" % listed.stderr)
        lines = {line["object"]: line for line in map(json.loads, listed.stdout.decode().splitlines())}
        qpdf = json.loads(run(["qpdf", "--json", "--json-key=qpdf", media]).stdout)["qpdf"][1]

        def value(number, *keys):
            v = qpdf["obj:%d 0 R" % number]["value"]
            for k in keys:
                v = v[k]
            return v

        selector, single, clip = lines.get(5, {}), lines.get(6, {}), lines.get(7, {})
        check(selector.get("selector") == 1 and selector.get("alternatives") == len(value(5, "/R")),
              "selector: %s" % selector)
        check("u:" + selector.get("name", "") == value(5, "/N"), "selector name: %s" % selector)
        check(selector.get("mh", {}).get("bit_depth") == value(5, "/MH", "/C", "/R")
              and selector["mh"].get("screen_size_monitor") == value(5, "/MH", "/C", "/Z", "/M")
              and selector["mh"].get("subtitles") == value(5, "/MH", "/C", "/S"), "criteria: %s" % selector)
        check("u:" + single.get("name", "") == value(6, "/N"), "rendition name: %s" % single)
        play = single.get("play", {})
        check(play.get("volume") == value(6, "/P", "/MH", "/V") and play.get("fit") == value(6, "/P", "/MH", "/F")
              and play.get("repeat") == value(6, "/P", "/MH", "/RC") and play.get("auto_play") == value(6, "/P", "/MH", "/A")
              and play.get("duration") == value(6, "/P", "/MH", "/D", "/T", "/V"), "play: %s" % play)
        check(single.get("screen") == {"window": value(6, "/SP", "/MH", "/W"), "monitor": value(6, "/SP", "/MH", "/M")},
              "screen: %s" % single)
        check(single.get("clip") == 7, "clip number: %s" % single)
        check(clip.get("section") == 0 and "u:" + clip.get("content_type", "") == value(7, "/CT")
              and clip.get("alt") == len(value(7, "/Alt")) // 2 and clip.get("temp_file") == 1
              and "u:" + str(clip.get("file")) == value(7, "/D", "/UF"), "clip: %s" % clip)
    if failures:
        print("%d failed" % len(failures))
        return 1
    print("orvane wav and multimedia agree with sox, ffprobe and qpdf")
    return 0


if __name__ == "__main__":
    sys.exit(main())
