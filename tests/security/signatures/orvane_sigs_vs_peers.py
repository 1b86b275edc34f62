#!/usr/bin/env python3
"""The host's sign and sigs commands beside qpdf, pdfsig and the openssl command line, on the
inputs of tests/data/make_signed_fixtures.py, with the loopback time-stamp server of
tests/os/http_test_server.py: every format and digest signs files the peers accept; what the
peers say about a file, ours says too; damaged and hostile signatures are invalid.

usage: orvane_sigs_vs_peers.py ORVANE PKI_DIR FIXTURE_DIR
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ORVANE, PKI, FIX = sys.argv[1], sys.argv[2], sys.argv[3]
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import sigextract  # noqa: E402

PW = "pässwörd"
DB = "sql:" + os.path.join(FIX, "nssdb")
failures = []


def pki(name):
    return os.path.join(PKI, name)


def fix(name):
    return os.path.join(FIX, name)


def host(*args, status=0, env=None):
    done = subprocess.run([ORVANE, *args], capture_output=True, text=True, env=env)
    if done.returncode != status:
        failures.append("orvane %s: exit %d, %s" % (" ".join(args[:3]), done.returncode, done.stderr.strip()[-400:]))
        return []
    return [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]


def peer(*args, ok=True, env=None):
    # Peers print binary strings (a trailer's /ID) as they are: undecodable bytes are replaced.
    done = subprocess.run(list(args), capture_output=True, text=True, errors="replace", env=env)
    if ok and done.returncode != 0:
        failures.append("%s: %s" % (" ".join(args[:4]), (done.stdout + done.stderr).strip()[-300:]))
    return done.stdout + done.stderr


def expect(what, actual, expected):
    if actual != expected:
        failures.append("%s: %r, expected %r" % (what, actual, expected))


def sigs(path, *extra):
    return host("sigs", path, "--trust", pki("root.pem"), *extra)


def pdfsig(path, *extra):
    return peer("pdfsig", "-nssdir", DB, *extra, path, ok=False)


def qpdf_clean(path, *extra):
    out = peer("qpdf", *extra, "--check", path, ok=False)
    expect("qpdf --check " + os.path.basename(path), "No syntax or stream encoding errors" in out, True)


def verify_peers(path, code, work):
    """openssl on what the newest signature signs and carries."""
    sigextract.extract(path, work)
    ranges, contents, token = (os.path.join(work, n) for n in ("ranges.bin", "contents.der", "token.der"))
    name = os.path.basename(path)
    if code in (3, 4):
        out = peer("openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", token, "-content", ranges,
                   "-CAfile", pki("root.pem"), "-purpose", "any", "-out", os.devnull, ok=False)
        expect("openssl cms " + name, "Verification successful" in out, True)
    elif code == 2:
        content = os.path.join(work, "content.bin")
        peer("openssl", "cms", "-verify", "-inform", "DER", "-in", token, "-CAfile", pki("root.pem"),
             "-purpose", "any", "-out", content)
        digest = subprocess.run(["openssl", "dgst", "-sha1", "-binary", ranges], capture_output=True).stdout
        expect("sha1 content " + name, open(content, "rb").read(), digest)
    elif code == 1:
        raw = open(token, "rb").read()
        n = raw[1]
        body = raw[2 + (n & 0x7F):] if n & 0x80 else raw[2:]
        sig = os.path.join(work, "sig.bin")
        open(sig, "wb").write(body)
        out = peer("openssl", "dgst", "-sha1", "-verify", pki("signer2048.pub.pem"), "-signature", sig, ranges)
        expect("openssl dgst " + name, "Verified OK" in out, True)
    elif code == 5:
        out = peer("openssl", "ts", "-verify", "-data", ranges, "-in", token, "-token_in", "-CAfile",
                   pki("root.pem"), "-untrusted", pki("tsa.pem"))
        expect("openssl ts " + name, "Verification: OK" in out, True)


def verify_stamp(path, work):
    """openssl on the timeStampToken attribute of the newest signature: its imprint is the
    SHA-256 of the signer's signature value."""
    sigextract.extract(path, work)
    stamp, value = os.path.join(work, "stamp.der"), os.path.join(work, "signature.bin")
    if not os.path.exists(stamp):
        failures.append("no timeStampToken attribute in " + os.path.basename(path))
        return
    digest = subprocess.run(["openssl", "dgst", "-sha256", "-binary", value], capture_output=True).stdout.hex()
    out = peer("openssl", "ts", "-verify", "-digest", digest, "-in", stamp, "-token_in", "-CAfile", pki("root.pem"),
               "-untrusted", pki("tsa.pem"), ok=False)
    expect("openssl ts -digest " + os.path.basename(path), "Verification: OK" in out, True)


def sigextract_certs(path):
    """The strings of the newest signature's /Cert array, as qpdf reads them."""
    qj = json.loads(peer("qpdf", "--json=2", path))["qpdf"][1]
    values = [v["value"] for v in qj.values() if isinstance(v.get("value"), dict) and
              v["value"].get("/SubFilter") == "/adbe.x509.rsa_sha1"]
    cert = values[-1].get("/Cert") if values else None
    return cert if isinstance(cert, list) else [cert] if cert else []


def patch_range(data, new, index=-1):
    """The file with the (index) ByteRange array's text replaced, keeping its length."""
    found = list(re.finditer(rb"/ByteRange\s*\[[^\]]*\]", data))[index]
    text = found.group(0)
    start = text.index(b"[")
    room = len(text) - start - 2
    body = new.encode()
    assert len(body) <= room, (new, room)
    replaced = text[:start + 1] + body + b" " * (room - len(body)) + b"]"
    return data[:found.start()] + replaced + data[found.end():]


def ranges_of(data, index=-1):
    found = list(re.finditer(rb"/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\]", data))[index]
    return tuple(map(int, found.groups()))


def append_update(data, objects):
    """The file with an incremental update (a classic cross-reference section) that stores the
    objects {number: body}; numbers past the file's Size are new."""
    prev = int(re.findall(rb"startxref\s+(\d+)", data)[-1])
    size = int(re.findall(rb"/Size (\d+)", data)[-1])
    root = int(re.findall(rb"/Root (\d+) 0 R", data)[-1])
    update = bytearray(b"\n")
    table = b"xref\n0 1\n0000000000 65535 f \n"
    for number in sorted(objects):
        table += b"%d 1\n%010d 00000 n \n" % (number, len(data) + len(update))
        update += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    xref = len(data) + len(update)
    update += table + b"trailer\n<< /Size %d /Root %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (
        max([size] + [n + 1 for n in objects]), root, prev, xref)
    return data + bytes(update)


def main():
    work = tempfile.mkdtemp(prefix="orvane_sigs_")
    out = lambda name: os.path.join(work, name)  # noqa: E731
    server = subprocess.Popen([sys.executable, os.path.join(HERE, "..", "..", "os", "http_test_server.py"),
                               out("server.log"), "--tsa", pki("tsa.cnf")], stdout=subprocess.PIPE, text=True)
    try:
        url = "http://127.0.0.1:%s/tsa" % server.stdout.readline().strip()
        pfx = ["--pfx", pki("default.p12"), "--password", PW]

        # Every format and digest, with and without a time stamp.
        cases = [("cades", "sha256", 4), ("cades", "sha384", 4), ("cades", "sha512", 4), ("pkcs7", "sha256", 3),
                 ("pkcs7", "sha384", 3), ("pkcs7", "sha512", 3), ("pkcs7-sha1", "sha1", 2), ("x509-sha1", "sha1", 1)]
        for fmt, digest, code in cases:
            for tsa in ([], ["--tsa", url]):
                if tsa and code == 1:
                    continue
                name = out("%s_%s%s.pdf" % (fmt, digest, "_ts" if tsa else ""))
                made = host("sign", fix("classic.pdf"), name, *pfx, "--format", fmt, "--digest", digest,
                            "--reason", "Approved", *tsa)
                if not made:
                    continue
                qpdf_clean(name)
                verify_peers(name, code, out("x"))
                size = os.path.getsize(name)
                br = made[0]["byte range"]
                expect("range end " + name, br[2] + br[3], size)
                expect("timestamp state " + name, made[0]["timestamp state"], 3 if tsa else 1)
                if code != 1:
                    said = pdfsig(name)
                    expect("pdfsig " + name, ("Signature is Valid." in said, "Certificate is Trusted." in said,
                                              "Total document signed" in said), (True, True, True))
                ours = sigs(name)
                expect("ours " + name, (ours[0]["status"], ours[0]["digest"]), (4, digest))
                if code == 1:
                    # The chain goes in /Cert, signer first: trusting the root alone is enough.
                    expect("x509 chain " + name, (ours[0]["trusted"], len(sigextract_certs(name))), (True, 3))
                if tsa:
                    expect("token " + name, (ours[0]["timestamp state"], ours[0]["tsa"], ours[0]["time source"]),
                           (3, "Orvane Test TSA", "timestamp"))
                    # The token inside the signature holds over the signature value.
                    expect("embedded token " + name, ours[0]["timestamp"], "verified")
                    verify_stamp(name, out("x"))

        # Layout of one signature.
        own = out("cades_sha256.pdf")
        data = open(own, "rb").read()
        a, b, c, d = ranges_of(data)
        expect("gap starts with <", (data[b:b + 1], data[c - 1:c]), (b"<", b">"))
        shown = peer("qpdf", "--show-object=trailer", own)
        acro = peer("qpdf", "--filtered-stream-data", "--show-object=trailer", own, ok=False)
        del acro
        catalog = re.search(r"/Root (\d+) 0 R", shown).group(1)
        root = peer("qpdf", "--show-object=%s" % catalog, own)
        form = re.search(r"/AcroForm (\d+) 0 R", root)
        form_text = peer("qpdf", "--show-object=%s" % form.group(1), own) if form else root
        expect("SigFlags 3", "/SigFlags 3" in form_text, True)
        # The new signature widget is on its page: P names the page and the page's Annots lists it.
        qj = json.loads(peer("qpdf", "--json=2", own))["qpdf"][1]
        widgets = [k for k, v in qj.items() if isinstance(v.get("value"), dict) and v["value"].get("/FT") == "/Sig"]
        listed = [k for k, v in qj.items() if isinstance(v.get("value"), dict) and v["value"].get("/Type") == "/Page"
                  for a in v["value"].get("/Annots", []) if a.replace(" R", "").replace("obj:", "") in
                  [w.replace("obj:", "").replace(" R", "") for w in widgets]]
        expect("signature widget in its page's Annots", len(listed) >= 1 and len(widgets) >= 1, True)

        # The five inputs.
        for src, extra in (("objstm.pdf", []), ("linearized.pdf", []), ("aes256.pdf", ["--password", "u"]),
                           ("rc4.pdf", ["--password", "u"])):
            name = out("in_" + src)
            if not host("sign", fix(src), name, *pfx, *extra):
                continue
            qpdf_clean(name, "--password=u")
            said = pdfsig(name, "-upw", "u")
            expect("pdfsig " + src, ("Signature is Valid." in said, "Total document signed" in said), (True, True))
            ours = sigs(name, *extra)
            expect("ours " + src, ours[0]["status"] if ours else None, 4)

        # Encrypted: the value is read raw from the gap, blanks between its digits skipped.
        encrypted = open(out("in_aes256.pdf"), "rb").read()
        ea, eb, ec, ed = ranges_of(encrypted)
        spaced = encrypted[:ec - 12] + b" \n" + encrypted[ec - 10:]
        open(out("spaced.pdf"), "wb").write(spaced)
        expect("blanks in the gap", [s["status"] for s in sigs(out("spaced.pdf"), "--password", "u")], [4])

        # A second signer: the first signature no longer covers the file.
        second = out("second.pdf")
        host("sign", own, second, "--pfx", pki("signer4096.p12"), "--password", PW, "--tsa", url)
        qpdf_clean(second)
        verify_stamp(second, out("x"))
        said = pdfsig(second)
        expect("pdfsig second", (said.count("Signature is Valid."), "Not total document signed" in said), (2, True))
        ours = sigs(second)
        expect("ours second", [(s["status"], s["updates after"] >= 1 if s["status"] == 3 else True) for s in ours],
               [(3, True), (4, True)])
        host("sigs", second, "--signed-revision", "1", "-o", out("rev1.pdf"))
        expect("signed revision", open(out("rev1.pdf"), "rb").read(), data)
        expect("pdfsig revision", "Total document signed" in pdfsig(out("rev1.pdf")), True)

        # A shadow-style update: the signed page restated to hide its content under an overlay
        # and show new text. The signature still holds over what it signed, and no longer covers
        # the file.
        pages = peer("qpdf", "--show-pages", own)
        page_number = int(re.search(r"page 1: (\d+) 0 R", pages).group(1))
        content_number = int(re.search(r"content:\s+(\d+) 0 R", pages).group(1))
        page = peer("qpdf", "--show-object=%d" % page_number, own).strip()
        overlay = b"q 1 g 0 0 300 200 re f Q BT /F1 12 Tf 20 150 Td (Replaced content) Tj ET"
        new_content = int(re.findall(rb"/Size (\d+)", data)[-1])
        page = re.sub(r"/Contents \S+ 0 R", "/Contents [ %d 0 R %d 0 R ]" % (content_number, new_content), page)
        stream = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(overlay), overlay)
        shadow = append_update(data, {page_number: page.encode(), new_content: stream})
        open(out("shadow.pdf"), "wb").write(shadow)
        qpdf_clean(out("shadow.pdf"))
        expect("shadow replaced", "Replaced" in peer("pdftotext", out("shadow.pdf"), "-"), True)
        said = pdfsig(out("shadow.pdf"))
        expect("pdfsig shadow", ("Signature is Valid." in said, "Not total document signed" in said), (True, True))
        expect("ours shadow", [(s["status"], s["updates after"]) for s in sigs(out("shadow.pdf"))], [(3, 1)])

        # Certified, and certified then updated.
        certified = out("certified.pdf")
        host("sign", fix("classic.pdf"), certified, *pfx, "--certify", "2")
        expect("ours certified", [s["status"] for s in sigs(certified)], [5])
        expect("certified P", sigs(certified)[0]["certified"], 2)
        host("sign", certified, out("certified2.pdf"), *pfx)
        expect("ours certified updated", [s["status"] for s in sigs(out("certified2.pdf"))], [6, 4])
        # An update that drops Perms from the catalog is a change after signing, not the end of
        # the certification.
        host("sign", fix("classic.pdf"), out("certified1.pdf"), *pfx, "--certify", "1")
        certified1 = open(out("certified1.pdf"), "rb").read()
        root = int(re.findall(rb"/Root (\d+) 0 R", certified1)[-1])
        catalog = peer("qpdf", "--show-object=%d" % root, out("certified1.pdf")).strip()
        without = re.sub(r"/Perms (\d+ 0 R|<<[^>]*>>) ?", "", catalog)
        expect("Perms dropped", "/Perms" in without, False)
        open(out("perms_removed.pdf"), "wb").write(append_update(certified1, {root: without.encode()}))
        expect("Perms removed", [(s["status"], s["certified"]) for s in sigs(out("perms_removed.pdf"))], [(6, 1)])
        host("sign", own, out("late_certify.pdf"), *pfx, "--certify", "1", status=1)

        # Document time stamps.
        stamp = out("doc_ts.pdf")
        host("sign", fix("classic.pdf"), stamp, "--format", "doc-timestamp", "--tsa", url)
        verify_peers(stamp, 5, out("x"))
        said = pdfsig(stamp)
        expect("pdfsig doc ts", "Total document signed" in said, True)
        ours = sigs(stamp)
        expect("ours doc ts", (ours[0]["status"], ours[0]["signer"], ours[0]["time source"]),
               (4, "Orvane Test TSA", "timestamp"))
        host("sign", stamp, out("doc_ts2.pdf"), *pfx)
        expect("ours doc ts updated", [s["status"] for s in sigs(out("doc_ts2.pdf"))], [3, 4])

        # Signatures of peers: pdfsig's, and those openssl made into an appended placeholder.
        ours = sigs(fix("peer_signed.pdf"))
        expect("ours peer", (ours[0]["status"], ours[0]["trusted"]), (4, True))
        # RSA-PSS padding and a signer named by its subject key identifier, as openssl verifies them
        # (pdfsig reads no key identifiers).
        for name, sub in (("openssl_cades.pdf", "ETSI.CAdES.detached"), ("openssl_pkcs7.pdf", "adbe.pkcs7.detached"),
                          ("openssl_sha1.pdf", "adbe.pkcs7.sha1"), ("openssl_ts.pdf", "ETSI.RFC3161"),
                          ("openssl_pss.pdf", "adbe.pkcs7.detached"), ("openssl_keyid.pdf", "ETSI.CAdES.detached")):
            ours = sigs(fix(name))
            expect("ours " + name, [(s["status"], s["sub-filter"], s["trusted"]) for s in ours], [(4, sub, True)])
            if sub != "ETSI.RFC3161":
                verify_peers(fix(name), 2 if sub == "adbe.pkcs7.sha1" else 3, out("x"))
                expect("signer " + name, ours[0]["signer"] if ours else None, "Signer Zwei")
            if sub != "ETSI.RFC3161" and name != "openssl_keyid.pdf":
                said = pdfsig(fix(name))
                expect("pdfsig " + name, ("Signature is Valid." in said, "Certificate is Trusted." in said,
                                          "Total document signed" in said), (True, True, True))
        # The same signatures with one signed byte changed are invalid, and still name their signer
        # and digest.
        for name in ("openssl_pss.pdf", "openssl_keyid.pdf"):
            changed = bytearray(open(fix(name), "rb").read())
            changed[changed.index(b"OpensslSignature")] ^= 0x01
            open(out("changed_" + name), "wb").write(bytes(changed))
            expect("changed " + name, [(s["status"], s["signer"], s["digest"], s["weak"])
                                       for s in sigs(out("changed_" + name))], [(2, "Signer Zwei", "sha256", False)])
        # openssl lists the message's certificates in DER order, which puts the EC intermediate
        # before the signer's: the signer is found by its identifier, and the CAdES identifier
        # (ESS signingCertificateV2) names the signer's certificate, not the first one listed.
        sigextract.extract(fix("openssl_cades.pdf"), out("x"))
        listed = peer("openssl", "pkcs7", "-inform", "DER", "-in", out("x/token.der"), "-print_certs", "-noout")
        expect("EC intermediate listed first", listed.splitlines()[0].split("CN = ")[-1].split(",")[0],
               "Orvane Test Intermediate")

        expect("MD5", [s["status"] for s in sigs(fix("openssl_md5.pdf"))], [2])

        # The signature dictionary restated by a later revision, same ByteRange and Contents.
        peer_bytes = open(fix("openssl_cades.pdf"), "rb").read()
        number = int(re.search(rb"(\d+) 0 obj\n<< /Type /Sig", peer_bytes).group(1))
        body = re.search(rb"%d 0 obj\n(<< /Type /Sig.*?>>)\nendobj" % number, peer_bytes, re.S).group(1)
        open(out("restated.pdf"), "wb").write(append_update(peer_bytes, {number: body}))
        expect("restated dictionary", [s["status"] for s in sigs(out("restated.pdf"))], [2])

        # Trust.
        expect("no trust", [(s["trusted"], s["trust reason"]) for s in host("sigs", own)],
               [(False, "issuer unknown")])
        host("sign", fix("classic.pdf"), out("self.pdf"), "--cert", pki("selfsigned.pem"), "--key",
             pki("selfsigned.key"))
        expect("self-signed", [(s["status"], s["trusted"]) for s in sigs(out("self.pdf"))], [(4, False)])
        host("sign", fix("classic.pdf"), out("expired.pdf"), "--pfx", pki("expired.p12"), "--password", PW)
        expect("expired", [(s["status"], s["trusted"], s["trust reason"]) for s in sigs(out("expired.pdf"))],
               [(4, False, "expired")])
        host("sign", fix("classic.pdf"), out("encipher.pdf"), "--cert", pki("encipher.pem"), "--key",
             pki("encipher.key"))
        expect("no signing key usage", [(s["status"], s["trusted"]) for s in sigs(out("encipher.pdf"))], [(4, False)])
        host("sign", fix("classic.pdf"), out("expired_ts.pdf"), "--pfx", pki("expired.p12"), "--password", PW,
             "--tsa", url + "?fault=past")
        expect("expired with token", [(s["timestamp state"], s["trusted"]) for s in sigs(out("expired_ts.pdf"))],
               [(3, True)])
        # A time stamp of an authority nobody trusts neither backdates the check nor dates the signature.
        rogue = subprocess.Popen([sys.executable, os.path.join(HERE, "..", "..", "os", "http_test_server.py"),
                                  out("rogue.log"), "--tsa", pki("rogue_tsa.cnf")], stdout=subprocess.PIPE, text=True)
        try:
            rogue_url = "http://127.0.0.1:%s/tsa?fault=past" % rogue.stdout.readline().strip()
            host("sign", fix("classic.pdf"), out("rogue_ts.pdf"), "--pfx", pki("expired.p12"), "--password", PW,
                 "--tsa", rogue_url)
        finally:
            rogue.kill()
            rogue.wait()
        expect("untrusted authority", [(s["timestamp state"], s["timestamp"], s["time source"], s["trusted"],
                                        s["trust reason"]) for s in sigs(out("rogue_ts.pdf"))],
               [(3, "signature valid, authority not trusted", "M", False, "expired")])

        # Time zones: M is read as UTC and agrees with pdfsig's time and the token's.
        for zone in ("UTC", "America/New_York", "Pacific/Chatham"):
            env = dict(os.environ, TZ=zone)
            name = out("tz_%s.pdf" % zone.replace("/", "_"))
            host("sign", fix("classic.pdf"), name, *pfx, "--tsa", url, env=env)
            listed = host("sigs", name, "--trust", pki("root.pem"), env=env)
            said = peer("pdfsig", "-nssdir", DB, name, ok=False, env=dict(os.environ, TZ="UTC"))
            shown = re.search(r"Signing Time: (\w+ \d+ \d+ [\d:]+)", said)
            if listed and shown:
                theirs = time.mktime(time.strptime(shown.group(1), "%b %d %Y %H:%M:%S"))
                ours_t = time.mktime(time.strptime(listed[0]["signing time"], "%Y-%m-%dT%H:%M:%SZ"))
                expect("signing time " + zone, abs(theirs - ours_t) <= 2, True)

        # A save that cannot complete leaves the source as it was and no file behind.
        shutil.copy(own, out("keep.pdf"))
        host("sign", out("keep.pdf"), out("keep.pdf"), "--format", "doc-timestamp", "--tsa", url + "?fault=500",
             status=1)
        expect("failed stamp keeps source", open(out("keep.pdf"), "rb").read(), data)
        host("sign", fix("classic.pdf"), out("none.pdf"), "--format", "doc-timestamp", "--tsa", url + "?fault=500",
             status=1)
        expect("no file after failure", os.path.exists(out("none.pdf")), False)
        made = host("sign", fix("classic.pdf"), out("ts_failed.pdf"), *pfx, "--tsa", url + "?fault=reject")
        expect("failed signature stamp", [s["status"] for s in sigs(out("ts_failed.pdf"))], [4])
        expect("failed signature stamp state", made[0]["timestamp state"] if made else None, 1)
        host("sign", fix("classic.pdf"), out("plain.pdf"), *pfx, "--tsa", url, "--tsa-user", "u", "--tsa-password",
             "p", status=1)
        leftovers = [n for n in os.listdir(work) if n.startswith(".") or n.endswith(".tmp")]
        expect("no temporary files", leftovers, [])

        # Damaged and attacking signatures: each invalid.
        attacks = {}
        flipped = bytearray(data)
        at = data.index(b"Approved") + 7
        flipped[at] ^= 0x01
        attacks["range byte"] = bytes(flipped)
        attacks["BR[0] not 0"] = patch_range(data, "1 %d %d %d" % (b - 1, c, d))
        attacks["overlapping"] = patch_range(data, "0 %d %d %d" % (b, b - 10, d + c - b + 10))
        attacks["negative"] = patch_range(data, "0 %d %d -%d" % (b, c, d))
        attacks["real"] = patch_range(data, "0 %d.0 %d %d" % (b, c, d))
        attacks["five"] = patch_range(data, "0 %d %d %d 0" % (b, c, d))
        attacks["past the end"] = patch_range(data, "0 %d %d %d" % (b, c, d + 10))
        attacks["gap with object"] = patch_range(data, "0 %d %d %d" % (b, c + 12, d - 12))
        attacks["huge"] = patch_range(data, "0 %d %d 9223372036854775808" % (b, c))
        attacks["1e300"] = patch_range(data, "0 %d %d 1e300" % (b, c))
        # The signed bytes copied to the end: the second range moved past new bytes.
        tail = data[c:]
        moved = data + b"\n%junk\n" + tail
        attacks["moved range"] = patch_range(moved, "0 %d %d %d" % (b, len(moved) - len(tail), len(tail)), 0)
        # Ranges covering 32 bytes equal to a copied messageDigest, the rest of the file (a copy
        # of the openssl-signed one, Contents and all) in the "gap": signed bytes taken for a digest
        # would match.
        copied = open(fix("openssl_cades.pdf"), "rb").read()
        sigextract.extract(fix("openssl_cades.pdf"), out("x"))
        message_digest = subprocess.run(["openssl", "dgst", "-sha256", "-binary", out("x/ranges.bin")],
                                        capture_output=True).stdout
        expect("copied messageDigest", message_digest in open(out("x/token.der"), "rb").read(), True)
        attacks["32-byte messageDigest range"] = message_digest + patch_range(
            copied, "0 32 %d 0" % (len(copied) + 32))
        for what, bytes_ in attacks.items():
            name = out("attack_%s.pdf" % what.replace(" ", "_"))
            open(name, "wb").write(bytes_)
            listed = host("sigs", name, "--trust", pki("root.pem"))
            expect("attack " + what, [s["status"] for s in listed], [2])
            # Whatever failed, the value still names its signer and digest.
            if what != "32-byte messageDigest range":
                expect("attack signer " + what, [(s.get("signer"), s.get("digest")) for s in listed],
                       [("Signer Zwei", "sha256")])
        said = pdfsig(out("attack_range_byte.pdf"))
        expect("pdfsig flipped", "Digest Mismatch" in said, True)

        # A padding digit changed: still valid.
        padded = bytearray(data)
        padded[c - 3] = ord("1")
        open(out("padding.pdf"), "wb").write(bytes(padded))
        expect("padding", [s["status"] for s in sigs(out("padding.pdf"))], [4])
    finally:
        server.kill()
        server.wait()
    shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("signing and verification agree with qpdf, pdfsig and openssl")


main()
