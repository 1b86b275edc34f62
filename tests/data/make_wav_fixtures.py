#!/usr/bin/env python3
"""WAV fixtures for the WAV codec tests, made by sox, each with sox's own 16-bit signed decoding
beside it (IN.s16, and IN.s32 for float), and two shapes sox does not write (an odd-sized chunk
with its pad byte before "data", and an 18-byte "fmt " chunk for PCM), made here.

Usage: make_wav_fixtures.py OUTDIR"""

import os
import struct
import subprocess
import sys


def sox(*args):
    subprocess.run(["sox", *args], check=True)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    # Two channels that differ, and a length that leaves a short last ADPCM block.
    tone = ["synth", "1.37", "sine", "440", "sine", "1250", "gain", "-3"]
    # ADPCM in one, two and three channels: the stereo decoder has a path of its own.
    made = {
        "adpcm": ["-e", "ms-adpcm"],
        "adpcm1": ["-c", "1", "-e", "ms-adpcm"],
        "adpcm3": ["-c", "3", "-e", "ms-adpcm"],
        "alaw": ["-e", "a-law"],
        "mulaw": ["-e", "u-law"],
        "float": ["-e", "floating-point", "-b", "32"],
        "pcm24": ["-e", "signed", "-b", "24"],
        "pcm8": ["-e", "unsigned", "-b", "8"],
        "pcm16": ["-e", "signed", "-b", "16"],
    }
    for name, encoding in made.items():
        path = os.path.join(out, name + ".wav")
        sox("-D", "-n", "-r", "11025", "-c", "2", *encoding, path, *tone) if "-c" not in encoding else \
            sox("-D", "-n", "-r", "11025", *encoding, path, *tone)
        sox("-D", path, "-e", "signed", "-b", "16", "-t", "raw", os.path.join(out, name + ".s16"))
    sox("-D", os.path.join(out, "float.wav"), "-e", "signed", "-b", "32", "-t", "raw",
        os.path.join(out, "float.s32"))
    # Mono 24-bit makes sox write the extensible format only past two channels: three channels.
    path = os.path.join(out, "ext24.wav")
    sox("-D", "-n", "-r", "8000", "-c", "3", "-e", "signed", "-b", "24", path, "synth", "0.5",
        "sine", "300", "sine", "500", "sine", "700")
    sox("-D", path, "-e", "signed", "-b", "16", "-t", "raw", os.path.join(out, "ext24.s16"))

    pcm = open(os.path.join(out, "pcm16.wav"), "rb").read()
    fmt_at = pcm.index(b"fmt ")
    data_at = pcm.index(b"data")
    channels, rate, avg, align, bits = struct.unpack_from("<HIIHH", pcm, fmt_at + 10)
    samples = pcm[data_at + 8:data_at + 8 + struct.unpack_from("<I", pcm, data_at + 4)[0]]

    def riff(chunks):
        body = b"WAVE" + b"".join(chunks)
        return b"RIFF" + struct.pack("<I", len(body)) + body

    fmt16 = struct.pack("<HHIIHH", 1, channels, rate, avg, align, bits)
    data = b"data" + struct.pack("<I", len(samples)) + samples
    odd = b"LIST" + struct.pack("<I", 5) + b"INFOx" + b"\0"
    with open(os.path.join(out, "odd_chunk.wav"), "wb") as f:
        f.write(riff([b"fmt " + struct.pack("<I", 16) + fmt16, odd, data]))
    with open(os.path.join(out, "fmt18.wav"), "wb") as f:
        f.write(riff([b"fmt " + struct.pack("<I", 18) + fmt16 + b"\0\0", data]))
    for name in ("odd_chunk", "fmt18"):
        with open(os.path.join(out, name + ".s16"), "wb") as f:
            f.write(samples)
    with open(os.path.join(out, "manifest.txt"), "w") as f:
        f.write("\n".join(sorted(os.listdir(out))) + "\n")


if __name__ == "__main__":
    main()
