#!/usr/bin/env python3
"""Makes the PDF files of the image tests in the folder given as first argument (a build folder;
nothing here is committed). The second argument is the shared folder, whose JBIG2 files lend
their image data.

  images.pdf   one image XObject per page, drawn 1:1 on a page of the image's size: grey and RGB
               at 1, 2, 4, 8 and 16 bits; Indexed at 1 to 8 bits over RGB, CMYK and ICC bases;
               Decode [1 0], [15 0] and [0 0.5 0 1 0 1]; colour keys and key ranges; a soft mask;
               a stencil mask; DCT (cjpeg), JPX (opj_compress), JBIG2, CCITT G4 (ghostscript) and
               Flate with PNG and TIFF predictors; ICCBased (ghostscript's profiles), CalRGB,
               CalGray and Lab; DeviceCMYK.
  inline.pdf   the same samples stored inline (BI ... ID ... EI) and as an XObject.
  hostile.pdf  images that must end with an engine error: 65535 x 65535 RGB with 10 bytes, 40000
               pixels wide, Decode of 1 number on RGB, BitsPerComponent 7 and 64, a palette
               index past its count, an Indexed base naming itself, no ColorSpace, width 0.

manifest.txt lists "FILE OBJECT NAME PEER" lines: PEER is "extract" (mutool extract -r),
"alpha" (mutool extract -a), "render" (pdftoppm -r 72 of the page), "render-alpha" (the same,
against the image with its alpha over white), "render-gs" (ghostscript's rendering, likewise), "cmyk" (mutool extract -r -N,
colour management off), "hostile" (an engine error) or "inline" (the XObject twin of an inline
image on the same page).
"""

import os
import re
import subprocess
import sys
import tempfile
import zlib

ICC_DIRS = ["/usr/share/color/icc/ghostscript"]


def icc(name):
    for folder in ICC_DIRS:
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return open(path, "rb").read()
    raise SystemExit("missing ICC profile " + name)


class Writer:
    def __init__(self):
        self.objects = []  # bytes bodies; object number = index + 1
        self.pages = []

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def reserve(self):
        self.objects.append(None)
        return len(self.objects)

    def set(self, num, body):
        self.objects[num - 1] = body

    def stream(self, entries, data):
        return self.add(b"<<" + entries + b" /Length %d>>\nstream\n" % len(data) + data + b"\nendstream")

    def page(self, width, height, content, resources):
        self.pages.append((width, height, content, resources))

    def write(self, path):
        pages_num = self.reserve()
        kids = []
        for width, height, content, resources in self.pages:
            c = self.stream(b"", content)
            kids.append(self.add(b"<</Type /Page /Parent %d 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R /Resources %s>>"
                                 % (pages_num, width, height, c, resources)))
        self.set(pages_num, b"<</Type /Pages /Count %d /Kids [%s]>>" % (len(kids), b" ".join(b"%d 0 R" % k for k in kids)))
        catalog = self.add(b"<</Type /Catalog /Pages %d 0 R>>" % pages_num)
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for i, body in enumerate(self.objects):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1)
        for off in offsets:
            out += b"%010d 00000 n \n" % off
        out += b"trailer\n<</Size %d /Root %d 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(self.objects) + 1, catalog, xref)
        open(path, "wb").write(out)


def samples(width, height, components, bits, seed=0):
    """Packed rows of a deterministic pattern, each row starting on a byte."""
    maxval = (1 << bits) - 1
    data = bytearray()
    for y in range(height):
        acc, nbits = 0, 0
        row = bytearray()
        for x in range(width):
            for c in range(components):
                v = (x * 37 + y * 91 + c * 53 + x * y * 7 + seed * 11) % (maxval + 1)
                if bits == 16:
                    row += bytes([v >> 8, v & 0xFF])
                    continue
                acc = (acc << bits) | v
                nbits += bits
                while nbits >= 8:
                    row.append((acc >> (nbits - 8)) & 0xFF)
                    nbits -= 8
        if nbits:
            row.append((acc << (8 - nbits)) & 0xFF)
        data += row
    return bytes(data)


def squeeze(data, components, ranges):
    """8-bit samples scaled into a range per component: colours that every colour engine keeps
    in gamut and away from black, where black-point handling differs."""
    out = bytearray(data)
    for i, v in enumerate(out):
        lo, hi = ranges[i % components]
        out[i] = lo + v * (hi - lo) // 255
    return bytes(out)


def png_predict(data, width, components, bits):
    """PNG predictor rows (filter type cycling None, Sub, Up, Average, Paeth)."""
    bpp = max(1, components * bits // 8)
    stride = (width * components * bits + 7) // 8
    out = bytearray()
    prev = bytearray(stride)
    for r in range(len(data) // stride):
        row = data[r * stride:(r + 1) * stride]
        kind = r % 5
        out.append(kind)
        for i, v in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 0:
                p = 0
            elif kind == 1:
                p = a
            elif kind == 2:
                p = b
            elif kind == 3:
                p = (a + b) // 2
            else:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            out.append((v - p) & 0xFF)
        prev = bytearray(row)
    return bytes(out)


def tiff_predict(data, width, components):
    stride = width * components
    out = bytearray()
    for r in range(len(data) // stride):
        row = data[r * stride:(r + 1) * stride]
        for i, v in enumerate(row):
            out.append((v - (row[i - components] if i >= components else 0)) & 0xFF)
    return bytes(out)


def run(args, **kw):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def ppm(width, height, components, data):
    magic = b"P5" if components == 1 else b"P6"
    return magic + b"\n%d %d\n255\n" % (width, height) + data


def jbig2_image(shared):
    """The first JBIG2 image of a shared fixture (None when the shared folder lacks it): its
    dictionary size, data and globals."""
    src = os.path.join(shared, "fixtures", "jbig2", "bitmap-mmr.pdf")
    if not os.path.exists(src):
        return None
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "plain.pdf")
        run(["qpdf", "--qdf", "--object-streams=disable", "--decode-level=none", src, plain])
        text = open(plain, "rb").read()

    def raw(number):
        return subprocess.run(["qpdf", "--show-object=%d" % number, "--raw-stream-data", plain],
                              check=True, stdout=subprocess.PIPE).stdout

    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "plain.pdf")
        open(plain, "wb").write(text)
        for m in re.finditer(rb"\n(\d+) 0 obj\n(<<.*?>>)\s*stream\r?\n", text, re.S):
            head = m.group(2)
            if b"/JBIG2Decode" not in head:
                continue
            width = int(re.search(rb"/Width (\d+)", head).group(1))
            height = int(re.search(rb"/Height (\d+)", head).group(1))
            data = raw(int(m.group(1)))
            g = re.search(rb"/JBIG2Globals (\d+) 0 R", head)
            return width, height, data, raw(int(g.group(1))) if g else None
    raise SystemExit("no JBIG2 image in " + src)


def main():
    out_dir = sys.argv[1]
    shared = sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    manifest = []
    W, H = 21, 13

    w = Writer()
    icc_rgb = w.stream(b"/N 3 /Filter /FlateDecode", zlib.compress(icc("srgb.icc") if os.path.exists("/usr/share/color/icc/ghostscript/srgb.icc") else icc("default_rgb.icc")))
    icc_a98 = w.stream(b"/N 3 /Filter /FlateDecode", zlib.compress(icc("a98.icc")))
    icc_gray = w.stream(b"/N 1 /Filter /FlateDecode", zlib.compress(icc("default_gray.icc")))
    icc_cmyk = w.stream(b"/N 4 /Filter /FlateDecode", zlib.compress(icc("default_cmyk.icc")))

    def image(name, peer, entries, data, width=W, height=H, filters=b"/Filter /FlateDecode", compress=True):
        body = zlib.compress(data) if compress and b"FlateDecode" in filters else data
        num = w.stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d " % (width, height) + entries + b" " + filters, body)
        w.page(width, height, b"q %d 0 0 %d 0 0 cm /Im Do Q\n" % (width, height), b"<</XObject <</Im %d 0 R>>>>" % num)
        manifest.append(("images.pdf", num, name, peer))
        return num

    for bits in (1, 2, 4, 8, 16):
        image("gray_%d" % bits, "extract", b"/ColorSpace /DeviceGray /BitsPerComponent %d" % bits, samples(W, H, 1, bits, bits))
        image("rgb_%d" % bits, "extract", b"/ColorSpace /DeviceRGB /BitsPerComponent %d" % bits, samples(W, H, 3, bits, bits))
    for bits in range(1, 9):
        if bits not in (1, 2, 4, 8):
            continue
        count = 1 << bits
        lookup = bytes((i * 67 + c * 101) % 256 for i in range(count) for c in range(3))
        image("indexed_rgb_%d" % bits, "extract",
              b"/ColorSpace [/Indexed /DeviceRGB %d <%s>] /BitsPerComponent %d" % (count - 1, lookup.hex().encode(), bits),
              samples(W, H, 1, bits, bits))
        lookup4 = bytes((i * 29 + c * 71) % 256 for i in range(count) for c in range(4))
        image("indexed_cmyk_%d" % bits, "cmyk",
              b"/ColorSpace [/Indexed /DeviceCMYK %d <%s>] /BitsPerComponent %d" % (count - 1, lookup4.hex().encode(), bits),
              samples(W, H, 1, bits, bits + 1))
        image("indexed_icc_%d" % bits, "render",
              b"/ColorSpace [/Indexed [/ICCBased %d 0 R] %d <%s>] /BitsPerComponent %d" % (icc_a98, count - 1, lookup.hex().encode(), bits),
              samples(W, H, 1, bits, bits + 2))
    image("decode_gray_1_inverted", "extract", b"/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", samples(W, H, 1, 1, 3))
    lookup = bytes((i * 67 + c * 101) % 256 for i in range(16) for c in range(3))
    image("decode_indexed_15_0", "extract",
          b"/ColorSpace [/Indexed /DeviceRGB 15 <%s>] /BitsPerComponent 4 /Decode [15 0]" % lookup.hex().encode(),
          samples(W, H, 1, 4, 5))
    image("decode_rgb_half_red", "extract", b"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [0 0.5 0 1 0 1]", samples(W, H, 3, 8, 6))
    image("decode_gray_8_inverted", "extract", b"/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]", samples(W, H, 1, 8, 7))
    # Colour keys: one exact colour and ranges.
    rgb8 = samples(W, H, 3, 8, 9)
    r, g, b = rgb8[0], rgb8[1], rgb8[2]
    image("mask_key_rgb", "alpha", b"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [%d %d %d %d %d %d]" % (r, r, g, g, b, b), rgb8)
    image("mask_ranges_rgb", "alpha", b"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 120 0 255 100 255]", rgb8)
    image("mask_key_gray_4", "alpha", b"/ColorSpace /DeviceGray /BitsPerComponent 4 /Mask [3 3]", samples(W, H, 1, 4, 10))
    # mutool leaves the keys of indexed images out; poppler applies them to the indices.
    image("mask_ranges_indexed", "render-alpha",
          b"/ColorSpace [/Indexed /DeviceRGB 15 <%s>] /BitsPerComponent 4 /Mask [2 6]" % lookup.hex().encode(),
          samples(W, H, 1, 4, 11))
    # A soft mask and a stencil mask.
    smask = w.stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode" % (W, H),
                     zlib.compress(samples(W, H, 1, 8, 12)))
    image("smask_rgb", "alpha", b"/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask %d 0 R" % smask, samples(W, H, 3, 8, 13))
    stencil = w.stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ImageMask true /Filter /FlateDecode" % (W, H),
                       zlib.compress(samples(W, H, 1, 1, 14)))
    image("stencil_mask_rgb", "alpha", b"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask %d 0 R" % stencil, samples(W, H, 3, 8, 15))
    image("image_mask", "extract", b"/ImageMask true", samples(W, H, 1, 1, 16))
    # Predictors.
    data = samples(W, H, 3, 8, 17)
    image("flate_png_predictor", "extract",
          b"/ColorSpace /DeviceRGB /BitsPerComponent 8 /DecodeParms <</Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns %d>>" % W,
          png_predict(data, W, 3, 8))
    image("flate_tiff_predictor", "extract",
          b"/ColorSpace /DeviceRGB /BitsPerComponent 8 /DecodeParms <</Predictor 2 /Colors 3 /BitsPerComponent 8 /Columns %d>>" % W,
          tiff_predict(data, W, 3))
    g16 = samples(W, H, 1, 16, 18)
    image("flate_png_predictor_16", "extract",
          b"/ColorSpace /DeviceGray /BitsPerComponent 16 /DecodeParms <</Predictor 12 /Colors 1 /BitsPerComponent 16 /Columns %d>>" % W,
          png_predict(g16, W, 1, 16))

    with tempfile.TemporaryDirectory() as tmp:
        # DCT: grey and RGB from cjpeg.
        for comps, name, cs in ((3, "dct_rgb", b"/DeviceRGB"), (1, "dct_gray", b"/DeviceGray")):
            src = os.path.join(tmp, name + ".pnm")
            dst = os.path.join(tmp, name + ".jpg")
            open(src, "wb").write(ppm(W * 2, H * 2, comps, samples(W * 2, H * 2, comps, 8, 19)))
            run(["cjpeg", "-quality", "90", "-outfile", dst, src])
            image(name, "extract", b"/ColorSpace %s /BitsPerComponent 8" % cs, open(dst, "rb").read(),
                  W * 2, H * 2, b"/Filter /DCTDecode", False)
        # JPX: RGB and grey from opj_compress; one whose ColorSpace says grey but holds RGB.
        for comps, name, cs in ((3, "jpx_rgb", b"/ColorSpace /DeviceRGB"), (1, "jpx_gray", b"/ColorSpace /DeviceGray"),
                                (3, "jpx_rgb_named_gray", b"/ColorSpace /DeviceGray")):
            src = os.path.join(tmp, name + (".ppm" if comps == 3 else ".pgm"))
            dst = os.path.join(tmp, name + ".jp2")
            open(src, "wb").write(ppm(W, H, comps, samples(W, H, comps, 8, 20)))
            run(["opj_compress", "-n", "2", "-i", src, "-o", dst])
            image(name, "extract", cs, open(dst, "rb").read(), W, H, b"/Filter /JPXDecode", False)
        # CCITT G4 from ghostscript (the filter tests' page).
        ps = os.path.join(tmp, "page.ps")
        open(ps, "w").write("%!PS\n<< /PageSize [100 60] >> setpagedevice\n"
                            "/Helvetica-Bold findfont 20 scalefont setfont 8 20 moveto (G4 ok) show\n"
                            "4 setlinewidth 5 5 moveto 95 55 lineto stroke showpage\n")
        g4 = os.path.join(tmp, "page.g4")
        run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=faxg4", "-r72", "-sOutputFile=" + g4, ps])
        image("ccitt_g4", "extract", b"/ColorSpace /DeviceGray /BitsPerComponent 1 /DecodeParms <</K -1 /Columns 100 /Rows 60 /BlackIs1 false>>",
              open(g4, "rb").read(), 100, 60, b"/Filter /CCITTFaxDecode", False)
    jbig2 = jbig2_image(shared)
    if jbig2:
        jw, jh, jdata, jglobals = jbig2
        if jglobals:
            gnum = w.stream(b"", jglobals)
            parms = b"/DecodeParms <</JBIG2Globals %d 0 R>>" % gnum
        else:
            parms = b""
        image("jbig2", "extract", b"/ColorSpace /DeviceGray /BitsPerComponent 1 " + parms, jdata, jw, jh, b"/Filter /JBIG2Decode", False)

    # Colour-managed spaces against a renderer that manages colour.
    image("icc_rgb", "render", b"/ColorSpace [/ICCBased %d 0 R] /BitsPerComponent 8" % icc_a98, samples(W, H, 3, 8, 21))
    image("icc_gray", "render", b"/ColorSpace [/ICCBased %d 0 R] /BitsPerComponent 8" % icc_gray, samples(W, H, 1, 8, 22))
    image("icc_cmyk", "render", b"/ColorSpace [/ICCBased %d 0 R] /BitsPerComponent 8" % icc_cmyk, squeeze(samples(W, H, 4, 8, 23), 4, [(0, 110)] * 4))
    image("cal_rgb", "render",
          b"/ColorSpace [/CalRGB <</WhitePoint [0.9505 1 1.089] /Gamma [1.8 1.8 1.8] "
          b"/Matrix [0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505]>>] /BitsPerComponent 8",
          samples(W, H, 3, 8, 24))
    # poppler tints CalGray greys with a D65 white point; ghostscript keeps them neutral.
    image("cal_gray", "render-gs", b"/ColorSpace [/CalGray <</WhitePoint [0.9505 1 1.089] /Gamma 2.2>>] /BitsPerComponent 8",
          samples(W, H, 1, 8, 25))
    image("lab", "render", b"/ColorSpace [/Lab <</WhitePoint [0.9642 1 0.8249] /Range [-128 127 -128 127]>>] /BitsPerComponent 8",
          squeeze(samples(W, H, 3, 8, 26), 3, [(90, 230), (108, 148), (108, 148)]))
    image("cmyk_8", "cmyk", b"/ColorSpace /DeviceCMYK /BitsPerComponent 8", samples(W, H, 4, 8, 27))
    w.write(os.path.join(out_dir, "images.pdf"))

    # Inline images and their XObject twins, one pair a page.
    w = Writer()
    inline_cases = [
        (b"/CS /RGB /BPC 8", b"/ColorSpace /DeviceRGB /BitsPerComponent 8", samples(W, H, 3, 8, 30)),
        (b"/CS /G /BPC 4 /D [1 0]", b"/ColorSpace /DeviceGray /BitsPerComponent 4 /Decode [1 0]", samples(W, H, 1, 4, 31)),
        (b"/CS /G /BPC 1", b"/ColorSpace /DeviceGray /BitsPerComponent 1", samples(W, H, 1, 1, 32)),
        (b"/CS /RGB /BPC 2", b"/ColorSpace /DeviceRGB /BitsPerComponent 2", samples(W, H, 3, 2, 33)),
        (b"/CS [/I /RGB 15 <%s>] /BPC 4" % lookup.hex().encode(),
         b"/ColorSpace [/Indexed /DeviceRGB 15 <%s>] /BitsPerComponent 4" % lookup.hex().encode(), samples(W, H, 1, 4, 34)),
        (b"/CS /RGB /BPC 8 /F /Fl", b"/ColorSpace /DeviceRGB /BitsPerComponent 8", samples(W, H, 3, 8, 35)),
        (b"/CS /CMYK /BPC 8", b"/ColorSpace /DeviceCMYK /BitsPerComponent 8", samples(W, H, 4, 8, 36)),
    ]
    for index, (short, full, data) in enumerate(inline_cases):
        body = zlib.compress(data) if b"/F /Fl" in short else data
        num = w.stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d " % (W, H) + full + b" /Filter /FlateDecode", zlib.compress(data))
        content = b"q %d 0 0 %d 0 0 cm BI /W %d /H %d %s ID\n" % (W, H, W, H, short) + body + b"\nEI Q\n"
        w.page(W, H, content, b"<</XObject <</Im %d 0 R>>>>" % num)
        manifest.append(("inline.pdf", num, "inline_%d" % index, "inline"))
    w.write(os.path.join(out_dir, "inline.pdf"))

    # Hostile images.
    w = Writer()
    def hostile(name, entries, data, width, height):
        num = w.stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d " % (width, height) + entries, data)
        manifest.append(("hostile.pdf", num, name, "hostile"))
    hostile("huge_rgb_10_bytes", b"/ColorSpace /DeviceRGB /BitsPerComponent 8", b"0123456789", 65535, 65535)
    hostile("bpc_7", b"/ColorSpace /DeviceRGB /BitsPerComponent 7", b"\0" * 64, 4, 4)
    hostile("bpc_64", b"/ColorSpace /DeviceRGB /BitsPerComponent 64", b"\0" * 64, 4, 4)
    hostile("no_colour_space", b"/BitsPerComponent 8", b"\0" * 64, 4, 4)
    hostile("width_0", b"/ColorSpace /DeviceGray /BitsPerComponent 8", b"\0" * 64, 0, 4)
    self_indexed = w.reserve()
    w.set(self_indexed, b"[/Indexed %d 0 R 1 <000000FFFFFF>]" % self_indexed)
    hostile("indexed_base_itself", b"/ColorSpace %d 0 R /BitsPerComponent 8" % self_indexed, b"\0" * 16, 4, 4)
    hostile("pattern_space", b"/ColorSpace /Pattern /BitsPerComponent 8", b"\0" * 16, 4, 4)
    w.write(os.path.join(out_dir, "hostile.pdf"))
    # Images that decode: wide, short Decode, palette indices past the count.
    w2 = Writer()
    def odd(name, entries, data, width, height):
        num = w2.stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d " % (width, height) + entries, data)
        manifest.append(("odd.pdf", num, name, "odd"))
    odd("wide_40000", b"/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode", zlib.compress(bytes(range(256)) * 157), 40000, 1)
    odd("decode_one_number_rgb", b"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [1]", bytes(range(48)), 4, 4)
    odd("palette_past_count", b"/ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] /BitsPerComponent 8", bytes([0, 1, 2, 255]), 4, 1)
    odd("short_data", b"/ColorSpace /DeviceRGB /BitsPerComponent 8", b"\x10" * 10, 4, 4)
    w2.write(os.path.join(out_dir, "odd.pdf"))

    with open(os.path.join(out_dir, "manifest.txt"), "w") as f:
        for entry in manifest:
            f.write("%s %d %s %s\n" % entry)


if __name__ == "__main__":
    main()
