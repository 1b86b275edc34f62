"""Rendered pages as the peer scripts compare them: binary PPM files read into their pixels."""

import math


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


def psnr(one, two):
    """The peak signal-to-noise ratio of two images read by read_ppm: 0 for images of different
    sizes, 99 for equal ones."""
    a, b = one[2], two[2]
    if len(a) != len(b):
        return 0
    error = sum((x - y) * (x - y) for x, y in zip(a, b)) / len(a)
    return 99 if error == 0 else 10 * math.log10(255 * 255 / error)
