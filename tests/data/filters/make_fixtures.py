#!/usr/bin/env python3
"""Makes the reference data of the LZW and fax filter tests in this folder.

Needs ghostscript (gs) and libtiff-tools (tiffcp). The outputs are committed; run this again only
to change them:
  lzw_strip.bin       an LZW strip written by `tiffcp -c lzw` (EarlyChange 1) of the 8-bit image
                      that LzwGradientImage() in lzw_test.cpp computes;
  page.pbm            ghostscript's pbmraw rendering of the page below, 250 x 130 pixels;
  page.g3, page.g32d, page.g4
                      the same page from ghostscript's faxg3, faxg32d and faxg4 devices;
  page_fill.g3        the one strip of `tiffcp -c g3:1d:fill` over page.pbm (byte-aligned
                      end-of-line codes).
"""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 250, 130

PAGE = b"""%!PS
/Helvetica-Bold findfont 28 scalefont setfont
20 60 moveto (Fax 123 ok) show
4 setlinewidth 10 10 moveto 230 110 lineto stroke
newpath 200 40 25 0 360 arc fill
1 setlinewidth 5 5 240 120 rectstroke
showpage
"""

LZW_WIDTH, LZW_HEIGHT = 128, 72


def lzw_gradient_image():
    # Smooth areas give long table strings, the noisy band fills the table with short ones.
    out = bytearray()
    for y in range(LZW_HEIGHT):
        for x in range(LZW_WIDTH):
            if 16 <= y < 48:
                out.append((x * 7 + y * 13 + ((x * y) >> 2)) & 0xFF)
            else:
                out.append((x + y) & 0xFF)
    return bytes(out)


def write_tiff(path, width, height, bits, photometric, data):
    entries = [
        (256, 3, 1, width), (257, 3, 1, height), (258, 3, 1, bits), (259, 3, 1, 1),
        (262, 3, 1, photometric), (273, 4, 1, 0), (277, 3, 1, 1), (278, 3, 1, height),
        (279, 4, 1, len(data)),
    ]
    ifd_offset = 8
    data_offset = ifd_offset + 2 + 12 * len(entries) + 4
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 273:
            value = data_offset
        packed = struct.pack("<H", value) + b"\0\0" if kind == 3 else struct.pack("<I", value)
        ifd += struct.pack("<HHI", tag, kind, count) + packed
    ifd += struct.pack("<I", 0)
    with open(path, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", ifd_offset) + ifd + data)


def read_single_strip(path):
    blob = open(path, "rb").read()
    little = blob[:2] == b"II"
    e = "<" if little else ">"
    (ifd,) = struct.unpack(e + "I", blob[4:8])
    (count,) = struct.unpack(e + "H", blob[ifd:ifd + 2])
    tags = {}
    for i in range(count):
        tag, kind, n, raw = struct.unpack(e + "HHI4s", blob[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
        value = struct.unpack(e + ("H" if kind == 3 else "I"), raw[:2] if kind == 3 else raw)[0]
        tags[tag] = (n, value)
    assert tags[273][0] == 1, "expected one strip"
    offset, length = tags[273][1], tags[279][1]
    return blob[offset:offset + length]


def gs(device, out_path, ps_path):
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=" + device, "-dAdjustWidth=0",
                    "-r72", "-g%dx%d" % (WIDTH, HEIGHT), "-sOutputFile=" + out_path, ps_path], check=True)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "plain.tif")
        packed = os.path.join(tmp, "packed.tif")

        write_tiff(plain, LZW_WIDTH, LZW_HEIGHT, 8, 1, lzw_gradient_image())
        subprocess.run(["tiffcp", "-c", "lzw", "-r", str(LZW_HEIGHT), plain, packed], check=True)
        open(os.path.join(HERE, "lzw_strip.bin"), "wb").write(read_single_strip(packed))

        ps = os.path.join(tmp, "page.ps")
        open(ps, "wb").write(PAGE)
        for device, name in (("faxg3", "page.g3"), ("faxg32d", "page.g32d"), ("faxg4", "page.g4")):
            gs(device, os.path.join(HERE, name), ps)
        pbm = os.path.join(tmp, "page.pbm")
        gs("pbmraw", pbm, ps)
        blob = open(pbm, "rb").read()
        # Drop ghostscript's comment line so that the header is the plain "P4\n250 130\n".
        fields, at = [], 0
        while len(fields) < 3:
            while blob[at:at + 1].isspace():
                at += 1
            if blob[at:at + 1] == b"#":
                at = blob.index(b"\n", at) + 1
                continue
            end = at
            while not blob[end:end + 1].isspace():
                end += 1
            fields.append(blob[at:end])
            at = end
        bits = blob[at + 1:]
        assert fields == [b"P4", str(WIDTH).encode(), str(HEIGHT).encode()]
        assert len(bits) == (WIDTH + 7) // 8 * HEIGHT
        open(os.path.join(HERE, "page.pbm"), "wb").write(b"P4\n%d %d\n" % (WIDTH, HEIGHT) + bits)

        # 1 bits are black in the PBM and with photometric 0 (white is zero).
        write_tiff(plain, WIDTH, HEIGHT, 1, 0, bits)
        subprocess.run(["tiffcp", "-c", "g3:1d:fill", "-r", str(HEIGHT), plain, packed], check=True)
        open(os.path.join(HERE, "page_fill.g3"), "wb").write(read_single_strip(packed))


if __name__ == "__main__":
    sys.exit(main())
