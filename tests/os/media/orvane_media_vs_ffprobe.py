#!/usr/bin/env python3
"""`orvane media` on clips made with ffmpeg's lavfi sources (H.264 in MP4, VP9 in WebM, a
Matroska file with "eng" and "deu" audio, WAV) against ffprobe: duration, formats, channels,
sample rate, frame size and rate; `--audio 1` reads "deu" and `--audio 2` fails; the picture of
`--frame 1000` within 40 dB PSNR of `ffmpeg -ss 1 -frames:v 1 -pix_fmt rgb24`.

Usage: orvane_media_vs_ffprobe.py ORVANE"""

import json
import math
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


def ffmpeg(args):
    return run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"] + args).returncode == 0


def probe(path):
    result = run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", path])
    return json.loads(result.stdout)


def ratio(text):
    num, _, den = text.partition("/")
    return float(num) / float(den or 1) if float(den or 1) else 0.0


def psnr(a, b):
    error = sum((x - y) ** 2 for x, y in zip(a, b))
    return 99.0 if error == 0 else 10 * math.log10(255.0 * 255.0 * len(b) / error)


VIDEO = "testsrc=size=160x120:rate=25:duration=3"
SOUND = "sine=frequency=440:sample_rate=44100:duration=3"
CLIPS = [
    ("h264.mp4", ["-f", "lavfi", "-i", VIDEO, "-f", "lavfi", "-i", SOUND, "-c:v", "libx264", "-preset",
                  "ultrafast", "-c:a", "aac"], "H264", "AAC"),
    ("vp9.webm", ["-f", "lavfi", "-i", VIDEO, "-f", "lavfi", "-i", SOUND, "-c:v", "libvpx-vp9", "-deadline",
                  "realtime", "-cpu-used", "8", "-c:a", "libopus"], "VP9", "OPUS"),
    ("languages.mkv", ["-f", "lavfi", "-i", VIDEO, "-f", "lavfi", "-i", SOUND, "-f", "lavfi", "-i",
                       "sine=frequency=880:sample_rate=48000:duration=3", "-map", "0", "-map", "1", "-map", "2",
                       "-c:v", "libx264", "-preset", "ultrafast", "-c:a:0", "aac", "-c:a:1", "flac", "-ac:a:1", "2",
                       "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=deu"], "H264", "AAC"),
    ("tone.wav", ["-f", "lavfi", "-i", SOUND], None, "PCM"),
]


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="orvane-media-") as folder:
        for name, args, video_format, audio_format in CLIPS:
            path = os.path.join(folder, name)
            check(ffmpeg(args + [path]), name + ": ffmpeg made the clip")
            peer = probe(path)
            result = run([orvane, "media", path])
            check(result.returncode == 0, "%s: exit %d %s" % (name, result.returncode, result.stderr))
            if result.returncode:
                continue
            ours = json.loads(result.stdout)
            check(abs(ours["duration_ms"] - float(peer["format"]["duration"]) * 1000) < 1,
                  "%s: duration %s vs %s" % (name, ours["duration_ms"], peer["format"]["duration"]))
            audio = [s for s in peer["streams"] if s["codec_type"] == "audio"]
            video = [s for s in peer["streams"] if s["codec_type"] == "video"]
            check(ours["audio"]["count"] == len(audio), name + ": audio count")
            check(ours["audio"]["format"] == audio_format, "%s: audio format %s" % (name, ours["audio"]["format"]))
            check(ours["audio"]["channels"] == audio[0]["channels"], name + ": channels")
            check(ours["audio"]["sample_rate"] == int(audio[0]["sample_rate"]), name + ": sample rate")
            if video_format is None:
                check(ours["video"] is None, name + ": no video")
                check(run([orvane, "media", path, "--frame", "1000", "-o", os.path.join(folder, "x.ppm")])
                      .returncode != 0, name + ": no picture without video")
                continue
            check(ours["video"]["format"] == video_format, "%s: video format %s" % (name, ours["video"]["format"]))
            check(ours["video"]["width"] == video[0]["width"] and ours["video"]["height"] == video[0]["height"],
                  name + ": frame size")
            check(abs(ours["video"]["frame_rate"] - ratio(video[0]["avg_frame_rate"])) < 1e-9, name + ": frame rate")
            ppm = os.path.join(folder, name + ".ppm")
            result = run([orvane, "media", path, "--frame", "1000", "-o", ppm])
            check(result.returncode == 0, "%s: --frame exit %d %s" % (name, result.returncode, result.stderr))
            raw = os.path.join(folder, name + ".rgb")
            check(ffmpeg(["-ss", "1", "-i", path, "-frames:v", "1", "-pix_fmt", "rgb24", "-f", "rawvideo", raw]),
                  name + ": ffmpeg grabbed the picture")
            if result.returncode == 0:
                with open(ppm, "rb") as f:
                    picture = f.read()
                header = b"P6\n160 120\n255\n"
                check(picture.startswith(header), name + ": PPM header")
                with open(raw, "rb") as f:
                    expected = f.read()
                value = psnr(picture[len(header):], expected)
                check(len(picture) - len(header) == len(expected) and value >= 40,
                      "%s: PSNR %.1f dB" % (name, value))
        languages = os.path.join(folder, "languages.mkv")
        result = run([orvane, "media", languages, "--audio", "1"])
        if result.returncode == 0:
            ours = json.loads(result.stdout)["audio"]
            check(ours["language"] == "deu" and ours["format"] == "FLAC" and ours["sample_rate"] == 48000
                  and ours["channels"] == 2, "--audio 1 reads deu: %s" % ours)
        else:
            check(False, "--audio 1 exit %d" % result.returncode)
        result = run([orvane, "media", languages, "--audio", "2"])
        check(result.returncode not in (0, 2) and b"range" in result.stderr.lower(),
              "--audio 2 is out of range: %d %s" % (result.returncode, result.stderr))
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("orvane media agrees with ffprobe and ffmpeg")
    return 0


if __name__ == "__main__":
    sys.exit(main())
