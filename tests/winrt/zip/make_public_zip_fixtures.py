#!/usr/bin/env python3
"""Archives for the public ZIP classes, written into OUT.

Peer archives come from the zip program over one source tree (folders, an empty folder, UTF-8
names, names that differ only in case): stored, deflated and forced ZIP64. Hostile ones are
written byte by byte: an entry that declares 10 GB (in ZIP64 form) over a kilobyte of deflate
data, one that declares 1000 bytes and inflates to a megabyte, a megabyte entry told honestly,
and an entry named "../../x".
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

out = os.path.abspath(sys.argv[1])
shutil.rmtree(out, ignore_errors=True)
src = os.path.join(out, "src")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


write(os.path.join(src, "top.txt"), b"at the top\n" * 300)
write(os.path.join(src, "a", "b.txt"), b"first of a\n")
write(os.path.join(src, "A", "c.txt"), b"second, in A\n" * 7)
write(os.path.join(src, "a", "deep", "er", "leaf.bin"), bytes(range(256)) * 40)
write(os.path.join(src, "Grüße", "Straße ✓.txt"), "Grüße aus dem Ordner\n".encode() * 40)
write(os.path.join(src, "empty.txt"), b"")
os.makedirs(os.path.join(src, "hollow"))

for name, args in (("stored.zip", ["-0"]), ("deflated.zip", ["-9"]), ("zip64.zip", ["-fz"])):
    subprocess.run(["zip", "-q", "-r", "-X"] + args + [os.path.join(out, name), "."], cwd=src, check=True)

# Five hundred entries in twenty folders, for the listing benchmark.
if "--bench" in sys.argv:
    many = os.path.join(out, "many")
    for i in range(500):
        write(os.path.join(many, "d%02d" % (i % 20), "f%03d.txt" % i), (b"line %d\n" % i) * (50 + i))
    subprocess.run(["zip", "-q", "-r", "-X", os.path.join(out, "many.zip"), "."], cwd=many, check=True)


def raw_zip(entries):
    """entries: (name, method, data, crc, size); a size past 32 bits is written in ZIP64 form."""
    body, directory = b"", b""
    for name, method, data, crc, size in entries:
        offset = len(body)
        large = size >= 0xFFFFFFFF
        extra = struct.pack("<HHQQ", 1, 16, size, len(data)) if large else b""
        s32 = 0xFFFFFFFF if large else size
        c32 = 0xFFFFFFFF if large else len(data)
        version = 45 if large else 20
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, version, 0x800, method, 0, 0, crc, c32, s32,
                            len(name), len(extra)) + name + extra + data
        cextra = struct.pack("<HHQQQ", 1, 24, size, len(data), offset) if large else b""
        o32 = 0xFFFFFFFF if large else offset
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, version, version, 0x800, method, 0, 0, crc,
                                 c32, s32, len(name), len(cextra), 0, 0, 0, 0, o32) + name + cextra
    count = len(entries)
    tail = b""
    if any(e[4] >= 0xFFFFFFFF for e in entries):
        at = len(body) + len(directory)
        tail += struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, count, count, len(directory), len(body))
        tail += struct.pack("<IIQI", 0x07064B50, 0, at, 1)
    tail += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(directory), len(body), 0)
    return body + directory + tail


def deflated(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


megabyte = bytes(1 << 20)
zeros = deflated(megabyte)
write(os.path.join(out, "bomb_10gb.zip"), raw_zip([(b"zeros", 8, zeros, 0, 10 << 30)]))
write(os.path.join(out, "bomb_lying.zip"), raw_zip([(b"zeros", 8, zeros, zlib.crc32(megabyte[:1000]), 1000)]))
write(os.path.join(out, "megabyte.zip"), raw_zip([(b"zeros", 8, zeros, zlib.crc32(megabyte), len(megabyte))]))
up = b"up and out\n"
write(os.path.join(out, "dotdot.zip"), raw_zip([(b"../../x", 0, up, zlib.crc32(up), len(up))]))
print("archives written to", out)
