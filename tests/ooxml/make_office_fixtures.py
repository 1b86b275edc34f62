#!/usr/bin/python3
"""Writes the compound files and password-protected Office packages the ooxml tests read.

Usage: make_office_fixtures.py OUTDIR [--canary FILE] [--bench]

Every file comes from the small compound-file writer below and, for the protected ones, from the
standard and agile encryption written here with python3-cryptography. Before any test uses them,
each fixture is listed with olefile and each protected one is decrypted with
`msoffcrypto-tool -p PW` and compared with the package it wraps. OUTDIR/manifest.json names the
files, their passwords, the packages they wrap and the streams of the plain compound files.
With --bench only the benchmark files are written (the agile SHA-512 one, a 20 MB standard one and
the DIFAT one).
"""

import hashlib
import hmac
import io
import json
import os
import random
import struct
import subprocess
import sys
import zipfile

import olefile
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

FREE, END, FATSECT, DIFSECT = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC
NOSTREAM = 0xFFFFFFFF

# ---------------------------------------------------------------------------------------------
# Compound file writer


def name_key(name):
    return (len(name), name.upper())


class Node:
    def __init__(self, name, data=None, storage=False):
        self.name = name
        self.data = data
        self.storage = storage
        self.children = []
        self.index = None
        self.left = self.right = self.child = NOSTREAM
        self.start = END
        self.size = 0


class CompoundWriter:
    """Lays out a version 3 (512-byte sectors) or 4 (4096-byte sectors) compound file."""

    def __init__(self, version=3):
        self.version = version
        self.S = 512 if version == 3 else 4096
        self.root = Node("Root Entry", storage=True)
        self.layout = {}

    def add(self, path, data=None):
        parts = [p for p in path.replace("\\", "/").split("/") if p]
        node = self.root
        for i, part in enumerate(parts):
            last = i == len(parts) - 1
            found = next((c for c in node.children if c.name == part), None)
            if not found:
                found = Node(part, data if last else None, storage=not last or data is None)
                node.children.append(found)
            node = found
        return node

    def _entries(self):
        order = [self.root]

        def walk(node):
            for child in node.children:
                order.append(child)
                if child.storage:
                    walk(child)

        walk(self.root)
        for i, node in enumerate(order):
            node.index = i

        def tree(children):
            if not children:
                return NOSTREAM
            children = sorted(children, key=lambda c: name_key(c.name))
            mid = len(children) // 2
            node = children[mid]
            node.left = tree(children[:mid])
            node.right = tree(children[mid + 1:])
            return node.index

        for node in order:
            if node.storage:
                node.child = tree(node.children)
        return order

    def build(self, mutate=None):
        S = self.S
        entries = self._entries()
        streams = [e for e in entries if not e.storage]
        # Mini stream: streams under the cut-off, in 64-byte mini sectors.
        mini = bytearray()
        minifat = []
        for e in streams:
            e.size = len(e.data)
            if 0 < e.size < 4096:
                n = (e.size + 63) // 64
                e.start = len(mini) // 64
                minifat += [e.start + k + 1 for k in range(n - 1)] + [END]
                mini += e.data + b"\0" * (n * 64 - e.size)
            elif e.size == 0:
                e.start = END
        big = [e for e in streams if e.size >= 4096]

        def nsec(n):
            return (n + S - 1) // S

        minifat_bytes = b"".join(struct.pack("<I", v) for v in minifat)
        minifat_bytes += b"\xff" * ((-len(minifat_bytes)) % S)
        dir_sectors = nsec(len(entries) * 128)
        data_sectors = sum(nsec(e.size) for e in big) + nsec(len(mini)) + len(minifat_bytes) // S + dir_sectors
        per = S // 4
        fat_n = 1
        while True:
            difat_n = 0 if fat_n <= 109 else (fat_n - 109 + per - 2) // (per - 1)
            if data_sectors + fat_n + difat_n <= fat_n * per:
                break
            fat_n += 1
        fat = [FREE] * (fat_n * per)
        next_sector = 0

        def place(count, marker=None):
            nonlocal next_sector
            first = next_sector
            for k in range(count):
                fat[first + k] = marker if marker is not None else (first + k + 1 if k < count - 1 else END)
            next_sector += count
            return first if count else END

        fat_sectors = list(range(place(fat_n, FATSECT), fat_n))
        difat_first = place(difat_n, DIFSECT) if difat_n else END
        difat_sectors = list(range(difat_first, difat_first + difat_n)) if difat_n else []
        dir_first = place(dir_sectors)
        minifat_n = len(minifat_bytes) // S
        minifat_first = place(minifat_n) if minifat_n else END
        mini_first = place(nsec(len(mini))) if mini else END
        for e in big:
            e.start = place(nsec(e.size))
        self.root.start = mini_first
        self.root.size = len(mini)

        total = next_sector
        body = bytearray(total * S)

        def put(sector, data):
            body[sector * S: sector * S + len(data)] = data

        # Directory.
        raw_dir = bytearray()
        for e in entries:
            name = e.name.encode("utf-16-le")[:62]
            ent = bytearray(128)
            ent[0:len(name)] = name
            struct.pack_into("<H", ent, 64, len(name) + 2)
            ent[66] = 5 if e is self.root else (1 if e.storage else 2)
            ent[67] = 1
            struct.pack_into("<III", ent, 68, e.left, e.right, e.child)
            struct.pack_into("<I", ent, 116, e.start if (e.size or e is self.root) else END)
            struct.pack_into("<Q", ent, 120, e.size)
            raw_dir += ent
        raw_dir += b"\0" * (dir_sectors * S - len(raw_dir))
        for k in range((len(raw_dir) - len(entries) * 128) // 128):
            off = (len(entries) + k) * 128
            struct.pack_into("<III", raw_dir, off + 68, NOSTREAM, NOSTREAM, NOSTREAM)
        put(dir_first, raw_dir)
        if minifat_n:
            put(minifat_first, minifat_bytes)
        if mini:
            put(mini_first, mini)
        for e in big:
            put(e.start, e.data)

        header = bytearray(512)
        header[0:8] = bytes.fromhex("D0CF11E0A1B11AE1")
        struct.pack_into("<HHHHH", header, 24, 0x3E, self.version, 0xFFFE, 9 if self.version == 3 else 12, 6)
        struct.pack_into("<I", header, 40, 0 if self.version == 3 else dir_sectors)
        struct.pack_into("<I", header, 44, fat_n)
        struct.pack_into("<I", header, 48, dir_first)
        struct.pack_into("<I", header, 56, 4096)
        struct.pack_into("<I", header, 60, minifat_first)
        struct.pack_into("<I", header, 64, minifat_n)
        struct.pack_into("<I", header, 68, difat_first)
        struct.pack_into("<I", header, 72, difat_n)
        head_list = fat_sectors[:109] + [FREE] * (109 - min(109, fat_n))
        struct.pack_into("<109I", header, 76, *head_list)
        rest = fat_sectors[109:]
        for i, d in enumerate(difat_sectors):
            chunk = rest[i * (per - 1):(i + 1) * (per - 1)]
            chunk += [FREE] * (per - 1 - len(chunk))
            nxt = difat_sectors[i + 1] if i + 1 < len(difat_sectors) else END
            put(d, struct.pack("<%dI" % per, *(chunk + [nxt])))

        self.layout = {
            "fat": fat, "fat_sectors": fat_sectors, "dir_first": dir_first, "minifat": minifat,
            "minifat_first": minifat_first, "entries": entries, "difat_sectors": difat_sectors,
        }
        if mutate:
            mutate(self, header, fat, minifat, raw_dir)
            # The changed tables and directory are written again.
            put(dir_first, raw_dir)
            mb = b"".join(struct.pack("<I", v) for v in minifat)
            if minifat_n:
                put(minifat_first, mb + b"\xff" * (minifat_n * S - len(mb)))
        for k, s in enumerate(fat_sectors):
            put(s, struct.pack("<%dI" % per, *fat[k * per:(k + 1) * per]))
        head = bytes(header) + b"\0" * (S - 512)
        return head + bytes(body)


# ---------------------------------------------------------------------------------------------
# Encryption


def aes(key, data, iv=None, encrypt=True):
    mode = modes.CBC(iv) if iv is not None else modes.ECB()
    c = Cipher(algorithms.AES(key), mode)
    op = c.encryptor() if encrypt else c.decryptor()
    return op.update(data) + op.finalize()


def pad16(data):
    return data + b"\0" * ((-len(data)) % 16)


HASHES = {"SHA-1": ("sha1", 20), "SHA256": ("sha256", 32), "SHA384": ("sha384", 48), "SHA512": ("sha512", 64)}


def hfun(name):
    return lambda data: hashlib.new(HASHES[name][0], data).digest()


def spin(hname, salt, password, count):
    h = hfun(hname)
    x = h(salt + password.encode("utf-16-le"))
    for i in range(count):
        x = h(struct.pack("<I", i) + x)
    return x


def fit(data, size):
    return data[:size] if len(data) >= size else data + b"\x36" * (size - len(data))


LAST_PACKAGE_KEY = [b""]
BLOCK_INPUT = bytes.fromhex("fea7d2763b4b9e79")
BLOCK_VALUE = bytes.fromhex("d7aa0f6d3061344e")
BLOCK_KEY = bytes.fromhex("146e0be7abacd0d6")
BLOCK_HMAC_KEY = bytes.fromhex("5fb2ad010cb9e1f6")
BLOCK_HMAC_VALUE = bytes.fromhex("a0677f02b22c8433")


def agile_encrypt(package, password, key_bits=256, hname="SHA512", spin_count=100000, rng=None,
                  tamper_hmac=False, extra_encryptors="", whole_segments=False):
    rng = rng or random.Random(1)
    rb = lambda n: bytes(rng.getrandbits(8) for _ in range(n))
    h = hfun(hname)
    hsize = HASHES[hname][1]
    klen = key_bits // 8
    kd_salt, pw_salt = rb(16), rb(16)
    package_key = rb(klen)
    LAST_PACKAGE_KEY[0] = package_key
    out = bytearray(struct.pack("<Q", len(package)))
    for i in range(0, max(len(package), 1), 4096):
        seg = package[i:i + 4096]
        if not seg:
            break
        iv = fit(h(kd_salt + struct.pack("<I", i // 4096)), 16)
        # Some writers fill the last segment to its full 4096 bytes.
        out += aes(package_key, seg + b"\0" * (4096 - len(seg)) if whole_segments else pad16(seg), iv)
    encrypted_package = bytes(out)

    hmac_key = rb(hsize)
    hmac_value = hmac.new(hmac_key, encrypted_package, HASHES[hname][0]).digest()
    if tamper_hmac:
        hmac_value = bytes([hmac_value[0] ^ 1]) + hmac_value[1:]
    enc_hmac_key = aes(package_key, pad16(hmac_key), fit(h(kd_salt + BLOCK_HMAC_KEY), 16))
    enc_hmac_value = aes(package_key, pad16(hmac_value), fit(h(kd_salt + BLOCK_HMAC_VALUE), 16))

    spun = spin(hname, pw_salt, password, spin_count)
    key_of = lambda block: fit(h(spun + block), klen)
    verifier_input = rb(16)
    enc_input = aes(key_of(BLOCK_INPUT), verifier_input, pw_salt)
    enc_value = aes(key_of(BLOCK_VALUE), pad16(h(verifier_input)), pw_salt)
    enc_key = aes(key_of(BLOCK_KEY), pad16(package_key), pw_salt)
    b64 = lambda b: __import__("base64").b64encode(b).decode()
    params = ('saltSize="16" blockSize="16" keyBits="%d" hashSize="%d" cipherAlgorithm="AES" '
              'cipherChaining="ChainingModeCBC" hashAlgorithm="%s"' % (key_bits, hsize, hname))
    xml = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
           '<encryption xmlns="http://schemas.microsoft.com/office/2006/encryption" '
           'xmlns:p="http://schemas.microsoft.com/office/2006/keyEncryptor/password" '
           'xmlns:c="http://schemas.microsoft.com/office/2006/keyEncryptor/certificate">'
           '<keyData %s saltValue="%s"/>'
           '<dataIntegrity encryptedHmacKey="%s" encryptedHmacValue="%s"/>'
           '<keyEncryptors>%s<keyEncryptor uri="http://schemas.microsoft.com/office/2006/keyEncryptor/password">'
           '<p:encryptedKey spinCount="%d" %s saltValue="%s" encryptedVerifierHashInput="%s" '
           'encryptedVerifierHashValue="%s" encryptedKeyValue="%s"/></keyEncryptor></keyEncryptors>'
           '</encryption>') % (params, b64(kd_salt), b64(enc_hmac_key), b64(enc_hmac_value), extra_encryptors,
                               spin_count, params, b64(pw_salt), b64(enc_input), b64(enc_value), b64(enc_key))
    info = struct.pack("<HHI", 4, 4, 0x40) + xml.encode()
    return info, encrypted_package


ALG_IDS = {128: 0x660E, 192: 0x660F, 256: 0x6610}


def standard_key(password, salt, key_bits):
    x = spin("SHA-1", salt, password, 50000)
    x = hashlib.sha1(x + struct.pack("<I", 0)).digest()
    b1 = bytes(a ^ b for a, b in zip(b"\x36" * 64, x + b"\0" * 44))
    b2 = bytes(a ^ b for a, b in zip(b"\x5c" * 64, x + b"\0" * 44))
    return (hashlib.sha1(b1).digest() + hashlib.sha1(b2).digest())[:key_bits // 8]


def standard_encrypt(package, password, key_bits=128, rng=None, major=4):
    rng = rng or random.Random(2)
    rb = lambda n: bytes(rng.getrandbits(8) for _ in range(n))
    salt = rb(16)
    key = standard_key(password, salt, key_bits)
    verifier = rb(16)
    csp = "Microsoft Enhanced RSA and AES Cryptographic Provider\0".encode("utf-16-le")
    header = struct.pack("<8I", 0x24, 0, ALG_IDS[key_bits], 0x8004, key_bits, 0x18, 0, 0) + csp
    info = struct.pack("<HHII", major, 2, 0x24, len(header)) + header
    info += struct.pack("<I", 16) + salt + aes(key, verifier) + struct.pack("<I", 20)
    info += aes(key, pad16(hashlib.sha1(verifier).digest()))
    encrypted = struct.pack("<Q", len(package)) + aes(key, pad16(package))
    return info, encrypted


def protected_file(info, encrypted, version=3, extra=None, mutate=None):
    w = CompoundWriter(version)
    w.add("EncryptionInfo", info)
    w.add("EncryptedPackage", encrypted)
    for path, data in (extra or {}).items():
        w.add(path, data)
    return w.build(mutate)


# ---------------------------------------------------------------------------------------------
# The package the protected files wrap


def make_package(extra_bytes=0, seed=3):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
                   'package/2006/content-types"><Default Extension="rels" ContentType="application/'
                   'vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType='
                   '"application/xml"/><Override PartName="/word/document.xml" ContentType="application/'
                   'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.'
                   'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://'
                   'schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target='
                   '"word/document.xml"/></Relationships>')
        z.writestr("word/document.xml",
                   '<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats'
                   '.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>Protected text</w:t></w:r></w:p>'
                   '</w:body></w:document>')
        if extra_bytes:
            rng = random.Random(seed)
            z.writestr(zipfile.ZipInfo("word/media/noise.bin"), rng.randbytes(extra_bytes),
                       compress_type=zipfile.ZIP_STORED)
    return buf.getvalue()


def package_of_size(size):
    """The small package with a stored entry grown until the whole archive is `size` bytes."""
    extra = 0
    for _ in range(3):
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
            for name in ("[Content_Types].xml", "_rels/.rels", "word/document.xml"):
                z.writestr(name, zipfile.ZipFile(io.BytesIO(make_package())).read(name))
            z.writestr(zipfile.ZipInfo("fill.bin"), b"f" * extra, compress_type=zipfile.ZIP_STORED)
        data = buf.getvalue()
        if len(data) == size:
            return data
        extra += size - len(data)
    raise SystemExit("no package of %d bytes" % size)


# ---------------------------------------------------------------------------------------------
# Checks with the peers


def check_lists(path):
    if not olefile.isOleFile(path):
        raise SystemExit("olefile does not take %s" % path)
    with olefile.OleFileIO(path) as ole:
        streams = ["/".join(s) for s in ole.listdir()]
        for s in streams:
            ole.openstream(s).read()
    return streams


def check_decrypts(path, password, package, outdir, by_key=False):
    out = os.path.join(outdir, "msoffcrypto-%d.out" % os.getpid())
    if by_key or not password:
        # The tool takes no empty password, and reads only the first password encryptor: its
        # library then decrypts with the package key the writer used, which checks everything
        # but the password step.
        import msoffcrypto
        with open(path, "rb") as f, open(out, "wb") as o:
            office = msoffcrypto.OfficeFile(f)
            office.load_key(secret_key=LAST_PACKAGE_KEY[0])
            office.decrypt(o)
        with open(out, "rb") as f:
            got = f.read()
        os.remove(out)
        if got != package:
            raise SystemExit("msoffcrypto decrypts %s to other bytes" % path)
        return
    r = subprocess.run(["/usr/bin/python3", "-m", "msoffcrypto", "-p", password, path, out],
                       capture_output=True)
    if r.returncode != 0:
        raise SystemExit("msoffcrypto-tool refuses %s: %s" % (path, r.stderr.decode(errors="replace")))
    with open(out, "rb") as f:
        got = f.read()
    os.remove(out)
    if got != package:
        raise SystemExit("msoffcrypto-tool decrypts %s to other bytes" % path)


def main():
    outdir = sys.argv[1]
    canary = sys.argv[sys.argv.index("--canary") + 1] if "--canary" in sys.argv else "/nonexistent-canary"
    bench = "--bench" in sys.argv
    os.makedirs(outdir, exist_ok=True)
    manifest = {"protected": {}, "plain": {}, "hostile": {}}

    def write(name, data):
        path = os.path.join(outdir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def protected(name, password, package, info_enc, version=3, by_key=False, extra=None):
        path = write(name, protected_file(*info_enc, version=version, extra=extra))
        streams = check_lists(path)
        check_decrypts(path, password, package, outdir, by_key=by_key)
        manifest["protected"][name] = {"password": password, "package": "package-" + name + ".zip",
                                       "streams": streams}
        write("package-" + name + ".zip", package)

    small = make_package()
    if bench:
        protected("agile-aes256-sha512.docx", "Secret-512", small, agile_encrypt(small, "Secret-512"))
        large = make_package(20 * 1024 * 1024)
        protected("standard-20mb.docx", "Secret-std", large, standard_encrypt(large, "Secret-std", 128))
        big = make_package(7 * 1024 * 1024 + 300 * 1024)
        protected("agile-difat.docx", "Difat-pw", big, agile_encrypt(big, "Difat-pw", spin_count=1000))
        json.dump(manifest, open(os.path.join(outdir, "manifest.json"), "w"), indent=1)
        return

    unicode_pw = "Пароль-密码-κλειδί-\U0001F511"
    protected("agile-aes256-sha512.docx", "Secret-512", small, agile_encrypt(small, "Secret-512"))
    protected("agile-aes128-sha1.docx", "Secret-sha1", small,
              agile_encrypt(small, "Secret-sha1", key_bits=128, hname="SHA-1"))
    for bits in (128, 192, 256):
        protected("standard-aes%d.docx" % bits, "Standard-%d" % bits, small,
                  standard_encrypt(small, "Standard-%d" % bits, bits))
    protected("agile-cfb4.docx", "Version-4", small, agile_encrypt(small, "Version-4", spin_count=1000), version=4)
    protected("agile-unicode.docx", unicode_pw, small, agile_encrypt(small, unicode_pw, spin_count=1000))
    protected("standard-unicode.docx", unicode_pw, small, standard_encrypt(small, unicode_pw, 128))
    protected("agile-empty-password.docx", "", small, agile_encrypt(small, "", spin_count=10))
    protected("agile-tampered-hmac.docx", "Tampered", small,
              agile_encrypt(small, "Tampered", spin_count=10, tamper_hmac=True))
    # A certificate encryptor and an invalid password encryptor before the usable one.
    other = ('<keyEncryptor uri="http://schemas.microsoft.com/office/2006/keyEncryptor/certificate"/>'
             '<keyEncryptor uri="http://schemas.microsoft.com/office/2006/keyEncryptor/password">'
             '<p:encryptedKey spinCount="10000001" saltSize="16" blockSize="16" keyBits="256" hashSize="64" '
             'cipherAlgorithm="AES" cipherChaining="ChainingModeCBC" hashAlgorithm="SHA512" saltValue="AAAA"/>'
             '</keyEncryptor>')
    protected("agile-second-encryptor.docx", "Second", small,
              agile_encrypt(small, "Second", spin_count=10, extra_encryptors=other), by_key=True)
    # A package of 5000 bytes over 8192 encrypted ones: 4096 bytes of segment 0, 904 of segment 1.
    sized = package_of_size(5000)
    protected("agile-5000-over-8192.docx", "Sized", sized,
              agile_encrypt(sized, "Sized", spin_count=10, whole_segments=True))
    # More than 109 FAT sectors: the FAT sectors past the header's list come from the DIFAT.
    big = make_package(7 * 1024 * 1024 + 300 * 1024)
    protected("agile-difat.docx", "Difat-pw", big, agile_encrypt(big, "Difat-pw", spin_count=1000))

    # Plain compound files: streams either side of the mini-stream cut-off and a directory of
    # many sectors, in both versions.
    for version in (3, 4):
        w = CompoundWriter(version)
        rng = random.Random(version)
        contents = {"mini4095": rng.randbytes(4095), "fat4096": rng.randbytes(4096), "empty": b"",
                    "Storage/inner": b"inner bytes", "Storage/Deeper/leaf": rng.randbytes(5000)}
        for i in range(40):
            contents["Filler/stream%02d" % i] = rng.randbytes(i * 37 % 300 + 1)
        contents["\u00c9t\u00e9"] = b"accented name"
        for path, data in contents.items():
            w.add(path, data)
        name = "plain-v%d.cfb" % version
        path = write(name, w.build())
        listed = check_lists(path)
        with olefile.OleFileIO(path) as ole:
            for p, data in contents.items():
                if ole.openstream(p).read() != data:
                    raise SystemExit("olefile reads %s of %s otherwise" % (p, name))
        for p, data in contents.items():
            write("%s.%s.bin" % (name, p.replace("/", "_")), data)
        manifest["plain"][name] = {"streams": list(contents.keys()), "listed": listed,
                                   "directory_sectors": (len(w.layout["entries"]) * 128 + w.S - 1) // w.S}

    write_hostile(outdir, manifest, small, canary, write)
    json.dump(manifest, open(os.path.join(outdir, "manifest.json"), "w"), indent=1)


# ---------------------------------------------------------------------------------------------
# Hostile files: each must end in a clean refusal


def write_hostile(outdir, manifest, small, canary, write):
    info, enc = agile_encrypt(small, "pw", spin_count=1)

    def case(name, data, expect, password="pw"):
        write(name, data)
        manifest["hostile"][name] = {"expect": expect, "password": password}

    def stream_entry(w, name):
        return next(e for e in w.layout["entries"] if e.name == name)

    big_stream = b"B" * 20000

    def fat_loop(w, header, fat, minifat, raw_dir):
        e = stream_entry(w, "Big")
        last = e.start + (e.size + w.S - 1) // w.S - 1
        fat[last] = e.start
        struct.pack_into("<Q", raw_dir, e.index * 128 + 120, e.size * 2)

    case("fat-chain-loop.cfb", protected_file(info, enc, extra={"Big": big_stream, "Pad": b"P" * 60000}, mutate=fat_loop), "open-stream")

    def mini_loop(w, header, fat, minifat, raw_dir):
        e = stream_entry(w, "EncryptionInfo")
        n = (e.size + 63) // 64
        minifat[e.start + n - 1] = e.start
        struct.pack_into("<Q", raw_dir, e.index * 128 + 120, min(e.size * 2, 4000))

    fillers = {"M%d" % i: bytes([i]) * 3000 for i in range(3)}
    case("minifat-chain-loop.cfb", protected_file(info, enc, extra=fillers, mutate=mini_loop), "open")

    def minifat_sector_loop(w, header, fat, minifat, raw_dir):
        first = w.layout["minifat_first"]
        fat[first] = first
        struct.pack_into("<I", header, 64, 3)

    case("minifat-table-loop.cfb", protected_file(info, enc, mutate=minifat_sector_loop), "open")

    def dir_loop(w, header, fat, minifat, raw_dir):
        d = w.layout["dir_first"]
        fat[d] = d

    case("directory-chain-loop.cfb", protected_file(info, enc, mutate=dir_loop), "open")

    def fat_count(w, header, fat, minifat, raw_dir):
        struct.pack_into("<I", header, 44, 1 << 30)

    case("fat-count-2-30.cfb", protected_file(info, enc, mutate=fat_count), "open")

    def sibling_loop(w, header, fat, minifat, raw_dir):
        # Every entry's siblings point back at the root's child: a lookup can only go round.
        child = struct.unpack_from("<I", raw_dir, 76)[0]
        for e in w.layout["entries"][1:]:
            struct.pack_into("<II", raw_dir, e.index * 128 + 68, child, child)
        e = stream_entry(w, "Deep")
        struct.pack_into("<I", raw_dir, e.index * 128 + 76, e.index)

    case("directory-link-loop.cfb",
         protected_file(info, enc, extra={"Deep/x": b"x", "A": b"a", "ZZ": b"z"}, mutate=sibling_loop), "open")

    # A DIFAT chain that comes back to itself, in a file large enough for the FAT count.
    S = 512
    fat_n = 109 + 2 * 127
    body = bytearray((fat_n + 4) * S)
    header = bytearray(512)
    header[0:8] = bytes.fromhex("D0CF11E0A1B11AE1")
    struct.pack_into("<HHHHH", header, 24, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<IIIIIIIII", header, 44, fat_n, 2, 0, 4096, END, 0, 1, 1, 0)
    struct.pack_into("<109I", header, 76, *([0] * 109))
    body[0:S] = struct.pack("<128I", *([FATSECT] + [DIFSECT] + [END] + [FREE] * 125))
    body[S:2 * S] = struct.pack("<128I", *([0] * 127 + [1]))
    case("difat-loop.cfb", bytes(header) + bytes(body), "open")

    # A DIFAT chain that ends before the FAT count is reached.
    header2 = bytearray(header)
    struct.pack_into("<I", header2, 68, END)
    case("difat-short.cfb", bytes(header2) + bytes(body), "open")

    # A stream of 4 GiB over a file of three sectors (version 4 counts all 64 bits).
    w = CompoundWriter(4)
    w.add("EncryptionInfo", b"x" * 5000)

    def huge(w, header, fat, minifat, raw_dir):
        e = stream_entry(w, "EncryptionInfo")
        struct.pack_into("<Q", raw_dir, e.index * 128 + 120, 1 << 32)

    case("stream-4gib.cfb", w.build(huge), "open")

    # Encryption descriptions a reader must not take.
    def agile_variant(old, new, count=1):
        text = info[8:].decode()
        assert old in text, old
        return info[:8] + text.replace(old, new, count).encode()

    case("spin-10000001.docx", protected_file(agile_variant('spinCount="1"', 'spinCount="10000001"'), enc), "open")
    case("keybits-8.docx", protected_file(agile_variant('keyBits="256"', 'keyBits="8"', 2), enc), "open")
    case("blocksize-2.docx", protected_file(agile_variant('blockSize="16"', 'blockSize="2"', 2), enc), "open")
    case("hashsize-20.docx", protected_file(agile_variant('hashSize="64"', 'hashSize="20"', 2), enc), "open")
    doctype = ('<!DOCTYPE encryption [<!ENTITY canary SYSTEM "file://%s">]>\r\n<encryption ' % canary)
    entity = agile_variant("<encryption ", doctype)
    entity = entity.replace(b'saltValue="', b'saltValue="&canary;', 1)
    case("doctype-entity.docx", protected_file(entity, enc), "open")
    case("doctype-plain.docx",
         protected_file(agile_variant("<encryption ", "<!DOCTYPE encryption>\r\n<encryption "), enc), "open")

    # Packages whose encrypted stream does not hold what its size field says.
    oversize = struct.pack("<Q", len(enc)) + enc[8:]
    case("package-size-exceeds.docx", protected_file(info, oversize), "decrypt")
    case("package-not-block.docx", protected_file(info, enc + b"\x01\x02\x03"), "decrypt")


if __name__ == "__main__":
    main()
