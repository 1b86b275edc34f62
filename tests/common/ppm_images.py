"""Rendered pages as the peer scripts compare them: binary PPM files read into their pixels."""

import math
import struct
import zlib


def read_ppm(path):
    """The width, height and RGB bytes of a binary PPM file (P6, one comment-free header)."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while at < len(data) and data[at:at + 1].isspace():
            at += 1
        end = at
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        if end == at:
            # An empty or cut-off file (a renderer that failed, a full disk) has no image.
            raise ValueError("%s: not a whole PPM header" % path)
        fields.append(data[at:end])
        at = end
    return int(fields[1]), int(fields[2]), data[at + 1:]


def read_png(path):
    """The width, height and RGB bytes of an 8-bit RGB or RGBA PNG without interlace (the golden
    images), in the form read_ppm gives."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not a PNG file" % path)
    at, idat, width = 8, bytearray(), 0
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError("%s: only 8-bit RGB or RGBA without interlace" % path)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        at += 12 + length
    raw = zlib.decompress(bytes(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line) if channels == 3 else bytes(v for k, v in enumerate(line) if k % 4 != 3))
        previous = line
    return width, height, b"".join(rows)


def psnr(one, two):
    """The peak signal-to-noise ratio of two images read by read_ppm: 0 for images of different
    sizes, 99 for equal ones."""
    a, b = one[2], two[2]
    if len(a) != len(b):
        return 0
    error = sum((x - y) * (x - y) for x, y in zip(a, b)) / len(a)
    return 99 if error == 0 else 10 * math.log10(255 * 255 / error)


def crop(image, x, y, width, height):
    """The part of an image read by read_ppm at (x, y) of width × height pixels, cut to the
    image where the rectangle runs over its edges."""
    w, h, data = image
    x0, y0 = max(0, int(x)), max(0, int(y))
    x1, y1 = min(w, int(x) + int(width)), min(h, int(y) + int(height))
    if x1 <= x0 or y1 <= y0:
        return 0, 0, b""
    rows = [data[(row * w + x0) * 3:(row * w + x1) * 3] for row in range(y0, y1)]
    return x1 - x0, y1 - y0, b"".join(rows)


def rotate(image, degrees):
    """An image read by read_ppm turned clockwise by a multiple of 90 degrees (negative angles
    turn the other way)."""
    w, h, data = image
    turns = (int(degrees) // 90) % 4
    for _ in range(turns):
        # Clockwise: the new row r is the old column r read from the bottom up.
        out = bytearray(len(data))
        at = 0
        for col in range(w):
            for row in range(h - 1, -1, -1):
                src = (row * w + col) * 3
                out[at:at + 3] = data[src:src + 3]
                at += 3
        w, h, data = h, w, bytes(out)
    return w, h, data


def ae(one, two, fuzz=0.0):
    """The number of pixels that differ between two images read by read_ppm by more than `fuzz`
    (0 to 1: the root mean square of the three channel differences, over 255). Images of
    different sizes differ in every pixel of the larger."""
    (w1, h1, a), (w2, h2, b) = one, two
    if (w1, h1) != (w2, h2):
        return max(w1 * h1, w2 * h2)
    limit = (fuzz * 255) ** 2 * 3
    count = 0
    for i in range(0, len(a), 3):
        dr, dg, db = a[i] - b[i], a[i + 1] - b[i + 1], a[i + 2] - b[i + 2]
        if dr * dr + dg * dg + db * db > limit:
            count += 1
    return count
