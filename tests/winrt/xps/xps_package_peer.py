#!/usr/bin/env python3
"""What the peers read of an XPS package, for the public class tests, one fact per output line:

  parts PACKAGE            "font NAME" and "image NAME" for every part whose content type says so
                           (python's zipfile and the package's [Content_Types].xml)
  font PACKAGE PART        "family F", "weight W", "width W", "italic 0|1" of the font program as
                           fontTools reads it, de-obfuscated first where the part is stored so
  thumbnail PACKAGE        "target NAME" of the root thumbnail relationship, then "size W H" of
                           that part as ImageMagick's identify reads it; nothing without one
  pages PACKAGE DPI OUT    "pages N": mutool draw renders every page to OUT-N.png
  psnr A B                 "psnr P" between two images (ImageMagick compare; 99 for equal images)
"""
import io
import os
import posixpath
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

CT = "{http://schemas.openxmlformats.org/package/2006/content-types}"
RELS = "{http://schemas.openxmlformats.org/package/2006/relationships}"
THUMBNAIL = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail"
FONTS = ("application/vnd.ms-opentype", "application/vnd.ms-package.obfuscated-opentype")
IMAGES = ("image/jpeg", "image/png", "image/tiff", "image/vnd.ms-photo")


def content_types(archive):
    root = ET.fromstring(archive.read("[Content_Types].xml"))
    defaults = {e.get("Extension").lower(): e.get("ContentType") for e in root.iter(CT + "Default")}
    overrides = {e.get("PartName").lower(): e.get("ContentType") for e in root.iter(CT + "Override")}
    types = {}
    for name in archive.namelist():
        if name.endswith("/"):
            continue
        part = "/" + name
        ext = name.rsplit(".", 1)[-1].lower() if "." in posixpath.basename(name) else ""
        types[part] = overrides.get(part.lower(), defaults.get(ext))
    return types


def parts(package):
    with zipfile.ZipFile(package) as archive:
        for part, kind in sorted(content_types(archive).items()):
            if kind in FONTS:
                print("font", part)
            elif kind in IMAGES:
                print("image", part)


def deobfuscate(data, part):
    stem = posixpath.basename(part).rsplit(".", 1)[0]
    digits = re.sub("[^0-9a-fA-F]", "", stem)
    guid = bytes.fromhex(digits)
    # The key is the GUID's bytes from its text, last first.
    key = bytes(reversed(guid))
    head = bytes(b ^ key[i % 16] for i, b in enumerate(data[:32]))
    return head + data[32:]


def font(package, part):
    from fontTools.ttLib import TTFont
    with zipfile.ZipFile(package) as archive:
        data = archive.read(part.lstrip("/"))
        if content_types(archive)["/" + part.lstrip("/")] == FONTS[1]:
            data = deobfuscate(data, part)
    face = TTFont(io.BytesIO(data))
    os2 = face["OS/2"]
    italic = abs(face["post"].italicAngle) > 5 or bool(os2.fsSelection & 1)
    print("family", face["name"].getDebugName(1))
    print("weight", os2.usWeightClass)
    print("width", os2.usWidthClass)
    print("italic", int(italic))


def thumbnail(package, work):
    with zipfile.ZipFile(package) as archive:
        rels = ET.fromstring(archive.read("_rels/.rels"))
        for rel in rels.iter(RELS + "Relationship"):
            if rel.get("Type") != THUMBNAIL:
                continue
            target = posixpath.normpath(posixpath.join("/", rel.get("Target")))
            print("target", target)
            path = os.path.join(work, "thumbnail.png")
            with open(path, "wb") as f:
                f.write(archive.read(target.lstrip("/")))
            size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True,
                                  text=True).stdout
            print("size", size.strip())


def pages(package, dpi, out):
    subprocess.run(["mutool", "draw", "-q", "-r", dpi, "-o", out + "-%d.png", package], check=True,
                   capture_output=True)
    count = 0
    while os.path.exists("%s-%d.png" % (out, count + 1)):
        count += 1
    print("pages", count)


def psnr(a, b):
    done = subprocess.run(["compare", "-metric", "PSNR", a, b, "null:"], capture_output=True, text=True)
    text = done.stderr.strip().split()[0] if done.stderr.strip() else "0"
    print("psnr", 99 if text in ("inf", "1.#INF") else float(text))


def main():
    what = sys.argv[1]
    if what == "parts":
        parts(sys.argv[2])
    elif what == "font":
        font(sys.argv[2], sys.argv[3])
    elif what == "thumbnail":
        thumbnail(sys.argv[2], os.path.dirname(os.path.abspath(sys.argv[2])))
    elif what == "pages":
        pages(sys.argv[2], sys.argv[3], sys.argv[4])
    elif what == "psnr":
        psnr(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown request " + what)


if __name__ == "__main__":
    main()
