#!/usr/bin/env python3
"""Every image of the image fixtures through `orvane image`, against the peers the manifest names:
mutool extract -r (colour), mutool extract -a -r (alpha), pdftoppm -r 72 of the image's 1:1 page
(colour-managed spaces; ghostscript where poppler is off; rendered at 8 times the size and sampled at the centre of each image
pixel, so that no smoothing at the pixel edges counts). Samples must agree within 2 levels. Hostile images must end with an
engine error (the engine's own time and memory for them are held to 2 s and 512 MB by the
image tests; a whole process under the sanitizers gets more). Prints "images agree with mutool and pdftoppm" when all do.

usage: orvane_image_vs_peers.py ORVANE FIXTURE_DIR
"""
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

TOLERANCE = 2


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat, palette, trns = 8, b"", None, None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"PLTE":
            palette = body
        at += 12 + length
    assert interlace == 0 and depth == 8, (path, depth, interlace)
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else (b if pb <= pc else c))) & 0xFF
        rows.append(bytes(line))
        prev = line
    pixels = []
    for row in rows:
        for x in range(width):
            p = row[x * channels:(x + 1) * channels]
            if colour == 0:
                pixels.append((p[0], p[0], p[0], 255))
            elif colour == 2:
                pixels.append((p[0], p[1], p[2], 255))
            elif colour == 3:
                q = palette[3 * p[0]:3 * p[0] + 3]
                pixels.append((q[0], q[1], q[2], 255))
            elif colour == 4:
                pixels.append((p[0], p[0], p[0], p[1]))
            else:
                pixels.append(tuple(p))
    return width, height, pixels


def read_pnm(path):
    data = open(path, "rb").read()
    if data.startswith(b"P7"):
        header, _, body = data.partition(b"ENDHDR\n")
        fields = dict(line.split(b" ", 1) for line in header.split(b"\n")[1:] if b" " in line)
        width, height, depth = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"]), int(fields[b"DEPTH"])
    else:
        parts, at = [], 0
        while len(parts) < 4:
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at) + 1
                continue
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            parts.append(data[at:end])
            at = end
        body = data[at + 1:]
        width, height = int(parts[1]), int(parts[2])
        depth = 1 if parts[0] == b"P5" else 3
    pixels = []
    for i in range(width * height):
        p = body[i * depth:(i + 1) * depth]
        if depth == 1:
            pixels.append((p[0], p[0], p[0], 255))
        elif depth == 3:
            pixels.append((p[0], p[1], p[2], 255))
        else:
            pixels.append(tuple(p))
    return width, height, pixels


def compare(name, ours, theirs, alpha):
    if ours[:2] != theirs[:2]:
        return "%s: size %dx%d, peer %dx%d" % (name, ours[0], ours[1], theirs[0], theirs[1])
    worst = 0
    for a, b in zip(ours[2], theirs[2]):
        if alpha:
            # Colours as they show: a peer that keeps its pixels premultiplied loses the colour
            # of nearly transparent pixels.
            worst = max(worst, abs(a[3] - b[3]))
            worst = max(worst, *(abs(a[c] * a[3] // 255 - b[c] * b[3] // 255) for c in range(3)))
            continue
        worst = max(worst, *(abs(a[c] - b[c]) for c in range(3)))
    if worst > TOLERANCE:
        return "%s: differs by %d levels" % (name, worst)
    return None


def run(args, timeout=20):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)


def main():
    orvane, fixtures = sys.argv[1], sys.argv[2]
    manifest = [line.split() for line in open(os.path.join(fixtures, "manifest.txt"))]
    failures, checked = [], 0
    with tempfile.TemporaryDirectory() as tmp:
        extracted = {}
        for flag in ("-r", "-a"):
            folder = os.path.join(tmp, "extract" + flag)
            os.makedirs(folder)
            args = ["mutool", "extract", "-r"] + (["-a"] if flag == "-a" else []) + [os.path.join(fixtures, "images.pdf")]
            subprocess.run(args, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
            extracted[flag] = folder
        page = 0
        for file, number, name, peer in manifest:
            path = os.path.join(fixtures, file)
            if file == "images.pdf":
                page += 1
            if peer == "hostile":
                start = time.time()
                result = run([orvane, "image", path, number, "-o", os.path.join(tmp, "h.ppm")])
                if result.returncode != 1 or not result.stderr.startswith(b"Error"):
                    failures.append("%s: no engine error (%d, %r)" % (name, result.returncode, result.stderr[:80]))
                elif time.time() - start > 15:
                    failures.append("%s: took %.1f s" % (name, time.time() - start))
                checked += 1
                continue
            if peer not in ("extract", "alpha", "render", "render-alpha", "render-gs"):
                continue
            alpha = peer in ("alpha", "render-alpha")
            out = os.path.join(tmp, "%s.%s" % (name, "pam" if alpha else "ppm"))
            result = run([orvane, "image", path, number, "-o", out])
            if result.returncode != 0:
                failures.append("%s: orvane failed: %s" % (name, result.stderr.decode(errors="replace").strip()))
                continue
            ours = read_pnm(out)
            if peer == "render-alpha":
                # What a page shows: the image over white.
                ours = (ours[0], ours[1], [tuple((c * p[3] + 255 * (255 - p[3])) // 255 for c in p[:3]) + (255,)
                                           for p in ours[2]])
                alpha = False
            if peer.startswith("render"):
                prefix = os.path.join(tmp, "page")
                if peer == "render-gs":
                    run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw", "-r576",
                         "-dFirstPage=%d" % page, "-dLastPage=%d" % page, "-sOutputFile=" + prefix + ".ppm", path])
                else:
                    run(["pdftoppm", "-r", "576", "-f", str(page), "-l", str(page), "-singlefile", path, prefix])
                big = read_pnm(prefix + ".ppm")
                theirs = (big[0] // 8, big[1] // 8,
                          [big[2][(8 * y + 4) * big[0] + 8 * x + 4] for y in range(big[1] // 8) for x in range(big[0] // 8)])
            else:
                folder = extracted["-a" if alpha else "-r"]
                base = os.path.join(folder, "image-%04d" % int(number))
                if os.path.exists(base + ".png"):
                    theirs = read_png(base + ".png")
                elif os.path.exists(base + ".jpg"):
                    pnm = os.path.join(tmp, "jpeg.pnm")
                    with open(pnm, "wb") as f:
                        subprocess.run(["djpeg", "-pnm", base + ".jpg"], stdout=f, check=True)
                    theirs = read_pnm(pnm)
                else:
                    failures.append("%s: mutool extracted nothing" % name)
                    continue
            problem = compare(name, ours, theirs, alpha)
            if problem:
                failures.append(problem)
            checked += 1
    for failure in failures:
        print("FAIL " + failure)
    if failures:
        return 1
    print("%d images agree with mutool and pdftoppm" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main())
