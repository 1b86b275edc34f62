#!/usr/bin/env python3
"""Archives for the ZIP and navigator-package tests, written into OUT.

Peer archives come from the zip program (stored, best compression, forced ZIP64, a trailing
comment, data descriptors through a pipe); damaged and hostile ones are written byte by byte
here, so that each one carries exactly the fault it is named after. Navigator packages are
built with zip as well: "mimetype" first and stored, the XML deflated, a separate locale list,
two locales and binary resources.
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
os.makedirs(os.path.join(src, "dir"))


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


# Sources: text, incompressible bytes, a file in a folder, an empty file.
write(os.path.join(src, "a.txt"), b"The quick brown fox\n" * 500)
state = 12345
noise = bytearray()
for _ in range(300000):
    state = (state * 1103515245 + 12345) & 0x7FFFFFFF
    noise.append(state >> 16 & 0xFF)
write(os.path.join(src, "noise.bin"), bytes(noise))
write(os.path.join(src, "dir", "inner.txt"), "Grüße aus dem Ordner\n".encode() * 40)
write(os.path.join(src, "empty.txt"), b"")

files = ["a.txt", "noise.bin", "dir/inner.txt", "empty.txt"]


def zip_in_src(args):
    subprocess.run(["zip", "-q"] + args, cwd=src, check=True)


zip_in_src(["-0", "-r", "../zip0.zip", "."])
zip_in_src(["-9", "-r", "../zip9.zip", "."])
zip_in_src(["-fz", "-r", "../zip64.zip", "."])
zip_in_src(["-6", "../comment.zip"] + files)
subprocess.run(["zip", "-q", "-z", os.path.join(out, "comment.zip")], input=b"A trailing comment\n.\n", check=True)
with open(os.path.join(out, "piped.zip"), "wb") as f:
    p = subprocess.Popen(["zip", "-q", "-", ] + files, cwd=src, stdout=subprocess.PIPE)
    shutil.copyfileobj(p.stdout, f)
    if p.wait() != 0:
        sys.exit("zip through a pipe failed")


def raw_zip(entries, directory_offset_shift=0, overlap=False):
    """entries: (name bytes, method, stored bytes, crc, size). Returns the archive bytes."""
    body = bytearray()
    central = bytearray()
    offsets = []
    for name, method, data, crc, size in entries:
        offsets.append(len(body))
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0x21, crc, len(data), size, len(name), 0)
        body += name + data
    records = list(zip(entries, offsets))
    if overlap:
        # A second name for the first entry's bytes.
        (name, method, data, crc, size), offset = records[0]
        records.append(((b"again-" + name, method, data, crc, size), offset))
    for (name, method, data, crc, size), offset in records:
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0x21, crc, len(data), size,
                               len(name), 0, 0, 0, 0, 0, offset)
        central += name
    start = len(body) + directory_offset_shift
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(records), len(records), len(central), start, 0)
    return bytes(body + central + end)


def deflated(data):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


text = b"hello, archive\n" * 20
ok = [(b"one.txt", 8, deflated(text), zlib.crc32(text), len(text)),
      (b"two.bin", 0, bytes(range(256)), zlib.crc32(bytes(range(256))), 256)]
write(os.path.join(out, "raw_ok.zip"), raw_zip(ok))

# One GiB of zeros in about a megabyte, deflated in pieces.
c = zlib.compressobj(9, zlib.DEFLATED, -15)
chunk = bytes(1 << 20)
bomb = bytearray()
crc = 0
for _ in range(1024):
    bomb += c.compress(chunk)
    crc = zlib.crc32(chunk, crc)
bomb += c.flush()
bomb = bytes(bomb)
write(os.path.join(out, "bomb_honest.zip"), raw_zip([(b"zeros", 8, bomb, crc, 1 << 30)]))
write(os.path.join(out, "bomb_lying.zip"), raw_zip([(b"zeros", 8, bomb, 0x1234, 1000)]))
write(os.path.join(out, "overlap.zip"), raw_zip(ok, overlap=True))
write(os.path.join(out, "dir_past_end.zip"), raw_zip(ok, directory_offset_shift=1 << 20))
whole = raw_zip(ok)
write(os.path.join(out, "truncated.zip"), whole[: len(whole) // 2])
write(os.path.join(out, "truncated_tail.zip"), whole[:-5])
write(os.path.join(out, "bad_crc.zip"), raw_zip([(b"one.txt", 8, deflated(text), zlib.crc32(text) ^ 1, len(text))]))
damaged = bytearray(deflated(text * 50))
damaged[len(damaged) // 2] ^= 0xFF
write(os.path.join(out, "damaged_deflate.zip"), raw_zip([(b"d.txt", 8, bytes(damaged), zlib.crc32(text * 50), len(text) * 50)]))
names = [(n, 0, b"x", zlib.crc32(b"x"), 1) for n in (b"../x", b"/x", b"a\\b")]
write(os.path.join(out, "names.zip"), raw_zip(names))
# Edge cases: a folder record, two names that differ in case, method 12, no data.
edge = [(b"folder/", 0, b"", 0, 0),
        (b"folder/File.txt", 0, b"first", zlib.crc32(b"first"), 5),
        (b"FOLDER/file.TXT", 0, b"second", zlib.crc32(b"second"), 6),
        (b"bz.bin", 12, b"BZh9raw", zlib.crc32(b"BZh9raw"), 7),
        (b"nothing", 0, b"", 0, 0)]
write(os.path.join(out, "edge.zip"), raw_zip(edge))

# Navigator packages.
nav = os.path.join(out, "nav")
os.makedirs(os.path.join(nav, "strings", "en_US"))
os.makedirs(os.path.join(nav, "strings", "de_DE"))
os.makedirs(os.path.join(nav, "images"))
NS = "http://ns.orvane.dev/pdf/navigator/2007"
write(os.path.join(nav, "mimetype"), b"application/vnd.adobe.pdf-navigator")
write(os.path.join(nav, "navigator.xml"), f"""<?xml version="1.0" encoding="utf-8"?>
<navigator xmlns="{NS}" id="com.example.grid" version="1.2" apiVersion="9.0" loadAs="module" src="grid.swf">
  <name sID="title"/>
  <description>A grid of cards — with ümlauts</description>
  <icon src="images/icon.png"/>
  <initialFields>
    <field name="FileName" type="filename" visible="true" editable="false"><displayName>Name</displayName></field>
    <field name="Size" type="size" visible="false" editable="false"><displayName sID="sizeLabel"/></field>
    <field name="Company" type="text" visible="true" editable="true"><displayName>Company</displayName></field>
    <field name="Due" type="date"><displayName>Due</displayName></field>
  </initialFields>
  <locales src="locales.xml"/>
</navigator>
""".encode())
write(os.path.join(nav, "locales.xml"), b"""<?xml version="1.0" encoding="utf-8"?>
<locales>
  <locale id="en_US" strings="strings/en_US/strings.asfx"/>
  <locale id="de_DE" strings="strings/de_DE/strings.asfx"/>
</locales>
""")
for loc, title, size in (("en_US", "Grid view", "Size"), ("de_DE", "Rasteransicht", "Größe")):
    write(os.path.join(nav, "strings", loc, "strings.asfx"), f"""<?xml version="1.0" encoding="utf-8"?>
<asf version="1.0" locale="{loc}" xmlns="http://ns.orvane.dev/asf">
  <str name="title"><val>{title}</val></str>
  <str name="sizeLabel"><val>{size}</val></str>
</asf>
""".encode())
write(os.path.join(nav, "grid.swf"), b"FWS" + bytes(range(200)) * 3)
write(os.path.join(nav, "images", "icon.png"), b"\x89PNG\r\n\x1a\n" + bytes(range(255, 0, -1)))
package = os.path.join(out, "grid.navigator")
subprocess.run(["zip", "-q", "-X", "-0", package, "mimetype"], cwd=nav, check=True)
subprocess.run(["zip", "-q", "-X", "-9", package, "navigator.xml", "locales.xml", "strings/en_US/strings.asfx",
                "strings/de_DE/strings.asfx"], cwd=nav, check=True)
subprocess.run(["zip", "-q", "-X", "-0", package, "grid.swf", "images/icon.png"], cwd=nav, check=True)


def package_with(xml, name):
    d = os.path.join(out, name + ".d")
    os.makedirs(d)
    write(os.path.join(d, "mimetype"), b"application/vnd.adobe.pdf-navigator")
    write(os.path.join(d, "navigator.xml"), xml)
    path = os.path.join(out, name)
    subprocess.run(["zip", "-q", "-X", "-0", path, "mimetype"], cwd=d, check=True)
    subprocess.run(["zip", "-q", "-X", "-9", path, "navigator.xml"], cwd=d, check=True)


laughs = ['<!ENTITY lol "lol">'] + [f'<!ENTITY lol{i} "{("&lol%s;" % (i - 1 if i > 1 else "")) * 10}">'
                                    for i in range(1, 10)]
package_with(("<?xml version=\"1.0\"?>\n<!DOCTYPE navigator [\n" + "\n".join(laughs) +
              f"\n]>\n<navigator xmlns=\"{NS}\" src=\"a.swf\"><name>&lol9;</name></navigator>\n").encode(),
             "laughs.navigator")
package_with(f"""<?xml version="1.0"?>
<!DOCTYPE navigator [<!ENTITY secret SYSTEM "file:///etc/passwd">]>
<navigator xmlns="{NS}" src="a.swf"><name>&secret;</name></navigator>
""".encode(), "external.navigator")
package_with((f"<?xml version=\"1.0\"?><navigator xmlns=\"{NS}\" src=\"a.swf\">" + "<x>" * 10000 + "</x>" * 10000 +
              "</navigator>").encode(), "nested.navigator")
package_with(f"""<?xml version="1.0"?>
<navigator xmlns="{NS}" src="a.swf"><locales><locale id="../x" strings="../x/strings.asfx"/>
<locale id="a\\b" strings="a\\b"/></locales></navigator>
""".encode(), "badlocales.navigator")
print("done")
