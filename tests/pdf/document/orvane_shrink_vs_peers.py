#!/usr/bin/env python3
"""`orvane shrink` checked by independent peers.

Usage: orvane_shrink_vs_peers.py ORVANE

A 4000 x 4000 image downsampled at a threshold of a million pixels must list as 2000 x 2000 in
pdfimages and stay within 40 dB of ImageMagick's 50 % resize of its pixels; stencil, soft-masked,
Separation, ICC and Indexed images keep their size. After stream recompression every stream
decodes (qpdf's JSON with the stream data in files) to the bytes it decoded to before, and
truncated Flate, image codec and metadata streams keep their stored bytes. Every output passes
qpdf --check; hostile files end quickly.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvane_dests_vs_pdfinfo import write_pdf  # noqa: E402

ORVANE = sys.argv[1]
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def run(args, timeout=120):
    return subprocess.run(args, capture_output=True, timeout=timeout)


def stream(dictionary, data):
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def qpdf_clean(path):
    result = run(["qpdf", "--check", path])
    return result.returncode == 0 and b"No syntax or stream encoding errors" in result.stdout


def qpdf_warnings(path):
    """qpdf --check's warnings without file names and offsets."""
    lines = run(["qpdf", "--check", path]).stderr.decode().splitlines()
    return sorted(re.sub(r"^WARNING: \S+ \(offset \d+\): ", "", re.sub(r"object \d+ 0", "object", l)) for l in lines)


def image_list(path):
    """(width, height, colour, bpc, encoding) per image in pdfimages' order."""
    out = run(["pdfimages", "-list", path]).stdout.decode().splitlines()[2:]
    rows = []
    for line in out:
        f = line.split()
        rows.append((int(f[3]), int(f[4]), f[5], int(f[7]), f[8], f[2]))
    return rows


def downsample_checks(tmp):
    png = os.path.join(tmp, "big.png")
    run(["convert", "-size", "4000x4000", "-seed", "7", "plasma:fractal", "-blur", "0x2", "-depth", "8", png])
    src = os.path.join(tmp, "big.pdf")
    run(["img2pdf", png, "-o", src])
    out = os.path.join(tmp, "small.pdf")
    result = run([ORVANE, "shrink", src, out, "--downsample", "1000000", "0.5", "--streams", "0"])
    check(result.returncode == 0, "shrink --downsample exits 0: %r" % result.stderr)
    check(qpdf_clean(out), "downsampled file passes qpdf --check")
    rows = image_list(out)
    check(rows and rows[0][:2] == (2000, 2000), "4000 x 4000 image lists as 2000 x 2000: %r" % rows)
    run(["pdfimages", "-png", out, os.path.join(tmp, "got")])
    ref = os.path.join(tmp, "ref.png")
    run(["convert", png, "-resize", "50%", ref])
    got = os.path.join(tmp, "got-000.png")
    compare = run(["compare", "-metric", "PSNR", got, ref, "null:"])
    try:
        psnr = float(compare.stderr.split()[0])
    except (ValueError, IndexError):
        psnr = 0.0
    check(psnr >= 40, "downsampled pixels within 40 dB of convert -resize 50%%: %.1f" % psnr)
    # The default threshold leaves it whole.
    whole = os.path.join(tmp, "whole.pdf")
    run([ORVANE, "shrink", src, whole, "--downsample", "16777215", "0.5", "--streams", "0"])
    check(image_list(whole)[0][:2] == (4000, 4000), "default threshold keeps 4000 x 4000")


def left_alone_checks(tmp):
    gray = bytes((x * 3 + y) & 0xFF for y in range(64) for x in range(64))
    rgb = bytes((x * 3 + y + c * 40) & 0xFF for y in range(64) for x in range(64) for c in range(3))
    bits = bytes(0xAA if (y // 4) % 2 else 0x55 for y in range(64) for _ in range(8))
    with open("/usr/share/color/icc/ghostscript/default_rgb.icc", "rb") as f:
        profile = f.read()

    def image(extra, data):
        return stream(b"/Type /XObject /Subtype /Image /Width 64 /Height 64 " + extra + b" /Filter /FlateDecode",
                      zlib.compress(data))

    images = [
        image(b"/ImageMask true /BitsPerComponent 1", bits),
        image(b"/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 12 0 R", rgb),
        image(b"/ColorSpace [/Separation /Spot /DeviceCMYK 13 0 R] /BitsPerComponent 8", gray),
        image(b"/ColorSpace [/ICCBased 14 0 R] /BitsPerComponent 8", rgb),
        image(b"/ColorSpace [/Indexed /DeviceRGB 255 15 0 R] /BitsPerComponent 8", gray),
        image(b"/ColorSpace /DeviceRGB /BitsPerComponent 8", rgb),
    ]
    names = b" ".join(b"/Im%d %d 0 R" % (i, 6 + i) for i in range(len(images)))
    draws = b" ".join(b"q 64 0 0 64 %d 100 cm /Im%d Do Q" % (70 * i, i) for i in range(len(images)))
    objs = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 300] /Contents 4 0 R"
        b" /Resources << /XObject 5 0 R >> >>",
        stream(b"", draws),
        b"<< " + names + b" >>",
    ] + images + [
        image(b"/ColorSpace /DeviceGray /BitsPerComponent 8", gray),
        b"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>",
        stream(b"/N 3", profile),
        stream(b"", bytes(range(256)) * 3),
    ]
    src = os.path.join(tmp, "kinds.pdf")
    write_pdf(objs, src)
    out = os.path.join(tmp, "kinds-out.pdf")
    result = run([ORVANE, "shrink", src, out, "--downsample", "255", "0.5"])
    check(result.returncode == 0, "shrink of image kinds exits 0: %r" % result.stderr)
    check(qpdf_clean(out), "image kinds file passes qpdf --check")
    before, after = image_list(src), image_list(out)
    check(len(before) == len(after) == 7, "pdfimages lists the seven images: %r" % after)
    # The plain RGB image (the last one drawn) is halved; every other one keeps its size.
    plain = [a for b, a in zip(before, after) if b[2] == "rgb" and a[:2] != b[:2]]
    check(len(plain) == 1 and plain[0][:2] == (32, 32), "only the plain RGB image is halved: %r" % after)
    kept = sum(1 for b, a in zip(before, after) if a[:2] == b[:2])
    check(kept == 6, "stencil, soft mask, Separation, ICC and Indexed images keep their size: %r" % after)


def qpdf_streams(path, tmp, decoded):
    """Tag -> bytes of every tagged stream: decoded by qpdf, or as stored."""
    prefix = os.path.join(tmp, "data-%s-%d" % (os.path.basename(path), decoded))
    result = run(["qpdf", "--json=2", "--json-stream-data=file", "--json-stream-prefix=" + prefix,
                  "--decode-level=" + ("generalized" if decoded else "none"), path])
    doc = json.loads(result.stdout)
    streams = {}
    for key, value in doc["qpdf"][1].items():
        if not key.startswith("obj:") or "stream" not in value:
            continue
        tag = value["stream"]["dict"].get("/Tag")
        if tag is None:
            continue
        datafile = value["stream"].get("datafile")
        if datafile:
            with open(datafile, "rb") as f:
                streams[tag] = f.read()
        else:
            streams[tag] = None
    return streams


def recompress_checks(tmp):
    text = b"".join(b"BT /F1 12 Tf 72 %d Td (Line %d of the page) Tj ET\n" % (700 - i, i % 9) for i in range(300))
    flate = zlib.compress(text, 1)
    jpeg_path = os.path.join(tmp, "g.jpg")
    run(["convert", "-size", "64x64", "gradient:", "-quality", "90", jpeg_path])
    with open(jpeg_path, "rb") as f:
        jpeg = f.read()
    xmp = b"<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>" + b" " * 2000 + \
        b"</x:xmpmeta><?xpacket end='w'?>"
    objs = [
        b"<< /Type /Catalog /Pages 2 0 R /Metadata 9 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [4 0 R 5 0 R 6 0 R 7 0 R]"
        b" /Resources << /XObject << /J 8 0 R >> >> >>",
        stream(b"/Tag (plain)", text),
        stream(b"/Tag (hex) /Filter /ASCIIHexDecode", text.hex().encode() + b">"),
        stream(b"/Tag (fast) /Filter /FlateDecode", flate),
        stream(b"/Tag (cut) /Filter /FlateDecode", flate[: len(flate) // 2]),
        stream(b"/Tag (jpeg) /Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray"
               b" /BitsPerComponent 8 /Filter /DCTDecode", jpeg),
        stream(b"/Tag (xmp) /Type /Metadata /Subtype /XML", xmp),
    ]
    src = os.path.join(tmp, "streams.pdf")
    write_pdf(objs, src)
    out = os.path.join(tmp, "streams-out.pdf")
    result = run([ORVANE, "shrink", src, out, "--streams", "0x3FF"])
    check(result.returncode == 0, "shrink --streams exits 0: %r" % result.stderr)
    decoded_before, decoded_after = qpdf_streams(src, tmp, True), qpdf_streams(out, tmp, True)
    raw_before, raw_after = qpdf_streams(src, tmp, False), qpdf_streams(out, tmp, False)
    for tag in ("u:plain", "u:hex", "u:fast"):
        check(decoded_after.get(tag) == decoded_before.get(tag) == text, "%s decodes to its old bytes" % tag)
        check(len(raw_after.get(tag) or b"") < len(raw_before.get(tag) or b""), "%s is stored shorter" % tag)
    for tag in ("u:cut", "u:jpeg", "u:xmp"):
        check(raw_after.get(tag) == raw_before.get(tag), "%s keeps its stored bytes" % tag)
    check(qpdf_warnings(out) == qpdf_warnings(src), "qpdf --check finds only the cut stream, as before")


def hostile_checks(tmp):
    # A Flate stream that claims far more than it holds, LZW that never ends, broken chains.
    objs = [
        b"<< /Type /Catalog /Pages 2 0 R /Extra [4 0 R 5 0 R 6 0 R 7 0 R] >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /XObject << /I 8 0 R >> >> >>",
        stream(b"/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 100000000 >>", zlib.compress(b"x" * 1000)),
        stream(b"/Filter [/FlateDecode /FlateDecode /FlateDecode /FlateDecode]", b"junk"),
        stream(b"/Filter 5", b"data"),
        b"<< /Loop 7 0 R /Extra [4 0 R 7 0 R] >>",
        stream(b"/Subtype /Image /Width 100000 /Height 100000 /ColorSpace /DeviceRGB /BitsPerComponent 8"
               b" /Filter /FlateDecode", zlib.compress(b"\0" * 100000)),
    ]
    src = os.path.join(tmp, "hostile.pdf")
    write_pdf(objs, src)
    out = os.path.join(tmp, "hostile-out.pdf")
    started = time.time()
    result = run([ORVANE, "shrink", src, out, "--downsample", "255", "0.5", "--recompress", "8", "--streams", "0x3FF"])
    check(result.returncode in (0, 1) and time.time() - started < 20, "hostile file ends: %r" % result.stderr[-300:])
    check(result.returncode != 0 or qpdf_warnings(out) == qpdf_warnings(src),
          "hostile output holds no fault qpdf --check did not find in the input")
    # Settings out of range are refused by the engine; wrong usage prints the usage.
    check(run([ORVANE, "shrink", src, out, "--downsample", "255", "1.5"]).returncode == 1, "scale 1.5 refused")
    check(run([ORVANE, "shrink", src, out, "--downsample", "100", "0.5"]).returncode == 1, "threshold 100 refused")
    check(run([ORVANE, "shrink", src, out, "--streams", "x"]).returncode == 2, "bad mask is wrong usage")


def main():
    with tempfile.TemporaryDirectory() as tmp:
        downsample_checks(tmp)
        left_alone_checks(tmp)
        recompress_checks(tmp)
        hostile_checks(tmp)
    if FAILURES:
        print("%d failures" % len(FAILURES))
        return 1
    print("shrink checks agree with pdfimages, ImageMagick and qpdf")
    return 0


if __name__ == "__main__":
    sys.exit(main())
