#!/usr/bin/env python3
"""`orvane transcode` against the peers of each file type: files made by convert are written in
every type and read back by pngcheck, tiffinfo, djpeg, giftext, JxrDecApp and identify; the JSON
lines name each decoded frame and the bytes written, and lossless types give the pixels back."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

orvane = sys.argv[1]
failures = []


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def pixels(path, frame=0):
    return run(["convert", f"{path}[{frame}]", "-depth", "8", "rgba:-"]).stdout


def transcode(source, target, *options):
    result = run([orvane, "transcode", source, target, *options], text=True)
    if result.returncode != 0:
        return None, result
    lines = [json.loads(line) for line in result.stdout.splitlines()]
    return lines, result


def check(name, ok, detail=""):
    if not ok:
        failures.append(f"{name}: {detail}")


# name, convert arguments before the output, frames, dpi
SOURCES = [
    ("rgb.png", ["-size", "23x17", "-seed", "1", "plasma:", "-depth", "8", "-density", "150", "-units",
                 "PixelsPerInch", "PNG24:"], 1, 150.0),
    ("grey.png", ["-size", "23x17", "gradient:", "-type", "grayscale", "-depth", "8"], 1, 96.0),
    ("bilevel.png", ["-size", "23x17", "pattern:checkerboard", "-type", "bilevel"], 1, 96.0),
    ("palette.png", ["-size", "23x17", "-seed", "2", "plasma:", "-colors", "12", "PNG8:"], 1, 96.0),
    ("pages.tiff", ["-size", "23x17", "xc:red", "-size", "11x9", "gradient:", "-depth", "8", "-density", "200",
                    "-units", "PixelsPerInch"], 2, 200.0),
    ("anim.gif", ["-size", "12x8", "xc:red", "-size", "12x8", "xc:blue", "-size", "12x8", "xc:green"], 3, 96.0),
]
TYPES = ["bmp", "jpeg", "png", "tiff", "gif", "jxr"]
LOSSLESS = {"png", "bmp", "tiff"}

folder = tempfile.mkdtemp(prefix="transcode-")
try:
    for name, args, frames, dpi in SOURCES:
        source = os.path.join(folder, name)
        target = args[-1] + source if args[-1].endswith(":") else source
        subprocess.run(["convert"] + (args[:-1] if args[-1].endswith(":") else args) + [target], check=True)
        if dpi != 96.0:  # as the file holds it (a PNG holds dots per metre)
            dpi = float(run(["identify", "-units", "PixelsPerInch", "-format", "%x", source + "[0]"],
                            text=True).stdout)
        for kind in TYPES:
            case = f"{name} as {kind}"
            out = os.path.join(folder, f"{name}.{kind}")
            lines, result = transcode(source, out)
            if lines is None:
                check(case, False, f"exit {result.returncode}: {result.stderr.strip()}")
                continue
            # One line a decoded frame, in order, then the bytes written.
            check(case, [l.get("frame") for l in lines[:-1]] == list(range(frames)), f"frames {lines[:-1]}")
            check(case, all(set(l) == {"frame", "width", "height", "format", "dpi"} for l in lines[:-1]), lines)
            check(case, abs(lines[0]["dpi"][0] - dpi) <= 0.005 + 1e-9, f"dpi {lines[0]['dpi']} want {dpi}")
            check(case, lines[-1] == {"bytes": os.path.getsize(out)}, f"{lines[-1]} for {os.path.getsize(out)}")
            first = lines[0]
            if kind == "png":
                info = run(["pngcheck", "-v", out], text=True)
                check(case, info.returncode == 0, info.stdout)
                check(case, ("PLTE" in info.stdout) == (first["format"] & 0x200 != 0), info.stdout)
                if dpi != 96.0:
                    check(case, "pHYs" in info.stdout, "no pHYs")
            elif kind == "tiff":
                info = run(["tiffinfo", out], text=True)
                check(case, info.returncode == 0, info.stderr)
                check(case, info.stdout.count("TIFF Directory at") == frames, info.stdout)
                # Every page of the chain, each compressed by its format.
                compressions = re.findall(r"Compression Scheme: (.*)", info.stdout)
                formats = [l["format"] for l in lines[:-1]]
                want = ["CCITT Group 4" if f == 0x111 else "AdobeDeflate" for f in formats]
                check(case, compressions == want, f"{compressions} for {formats}")
                resolutions = re.findall(r"Resolution: ([0-9.]+), ([0-9.]+)", info.stdout)
                check(case, resolutions and abs(float(resolutions[0][0]) - dpi) <= 0.01, f"{resolutions}")
            elif kind == "jpeg":
                info = run(["djpeg", "-outfile", os.devnull, out], text=True)
                check(case, info.returncode == 0 and not info.stderr, info.stderr)
            elif kind == "gif":
                info = run(["giftext", out], text=True)
                check(case, info.returncode == 0, info.stderr)
                check(case, info.stdout.count("Image #") == 1, "GIF holds the first frame only")
            elif kind == "jxr":
                decoded = os.path.join(folder, "jxr-peer.tif")
                info = run(["JxrDecApp", "-i", out, "-o", decoded], text=True)
                check(case, info.returncode == 0 and os.path.exists(decoded), info.stdout)
            elif kind == "bmp":
                info = run(["identify", "-format", "%w %h", out], text=True)
                check(case, info.stdout == f"{first['width']} {first['height']}", info.stdout)
            if kind in LOSSLESS:
                check(case, pixels(out) == pixels(source), "pixels differ from the source's first frame")
            # Our own reading of what we wrote has the first frame's size.
            back, _ = transcode(out, os.path.join(folder, "back.png"))
            check(case, back is not None and (back[0]["width"], back[0]["height"]) ==
                  (first["width"], first["height"]), f"read back as {back}")

    # Options: a format code, a profile (CMYK inks to sRGB colour), grey written as alpha.
    cmyk = os.path.join(folder, "cmyk.jpg")
    subprocess.run(["convert", "-size", "16x16", "-seed", "3", "plasma:", "-colorspace", "CMYK", cmyk], check=True)
    lines, result = transcode(cmyk, os.path.join(folder, "cmyk.tiff"))
    check("CMYK without a profile", lines is not None and lines[0]["format"] == 0x8048, result.stdout)
    lines, result = transcode(cmyk, os.path.join(folder, "managed.png"), "--profile",
                              "/usr/share/color/icc/ghostscript/default_cmyk.icc")
    check("CMYK with a profile", lines is not None and lines[0]["format"] == 0x448, result.stdout)
    grey = os.path.join(folder, "grey.png")
    bilevel = os.path.join(folder, "as-bilevel.tiff")
    lines, result = transcode(grey, bilevel, "--format", "0x111")
    info = run(["tiffinfo", bilevel], text=True).stdout if lines else ""
    check("--format 0x111", "CCITT Group 4" in info, result.stdout + info)
    alpha = os.path.join(folder, "alpha.png")
    lines, result = transcode(grey, alpha, "--alpha")
    extracted = run(["convert", alpha, "-alpha", "extract", "-depth", "8", "gray:-"]).stdout
    check("--alpha", lines is not None and extracted == run(["convert", grey, "-depth", "8", "gray:-"]).stdout,
          result.stdout)
    # Exit codes: a file that is no image, wrong usage.
    bad = run([orvane, "transcode", __file__, os.path.join(folder, "x.png")])
    check("a text file", bad.returncode == 1, f"exit {bad.returncode}")
    usage = run([orvane, "transcode", grey, os.path.join(folder, "x.unknown")])
    check("an unknown type", usage.returncode == 2, f"exit {usage.returncode}")
finally:
    shutil.rmtree(folder, ignore_errors=True)

for failure in failures:
    print(failure)
if not failures:
    print("transcode agrees with its peers")
sys.exit(1 if failures else 0)
