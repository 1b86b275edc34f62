#!/usr/bin/env python3
"""`orvane xps sign` and `orvane xps sigs` held against openssl, xmllint and unzip: the SignedInfo
that `xmllint --c14n` canonicalises from the signature part verifies with `openssl dgst -verify`,
the Object digests to its DigestValue, every part reference digests to the bytes `unzip -p` gives;
then the tamper table, signatures made here by hand (one covering every part, one covering only the
thumbnail), a certificate of 10 MB of Base64 and certificates whose issuers loop.

orvane_xps_sigs_vs_openssl.py ORVANE
"""
import base64
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
from bounded_run import run_bounded  # noqa: E402
DSIG = "http://www.w3.org/2000/09/xmldsig#"
RELS_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
C14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315"
REL_TRANSFORM = "http://schemas.openxmlformats.org/package/2006/RelationshipTransform"
OPC_DS = "http://schemas.openxmlformats.org/package/2006/digital-signature"
RESOURCE = "http://schemas.microsoft.com/xps/2005/06/required-resource"
FIXEDREP = "http://schemas.microsoft.com/xps/2005/06/fixedrepresentation"
THUMBNAIL = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail"
RELS_TYPE = "application/vnd.openxmlformats-package.relationships+xml"
PAGE_RELS = "Documents/1/Pages/_rels/1.fpage.rels"


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, **kw)


def rewrite(source, target, change):
    """A copy of the package with `change(name, data)` applied: None drops the entry."""
    with zipfile.ZipFile(source) as z, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as out:
        names = [i.filename for i in z.infolist()]
        for name in names:
            data = change(name, z.read(name))
            if data is not None:
                out.writestr(name, data)
        extra = change(None, None)
        for name, data in (extra or {}).items():
            out.writestr(name, data)


def base_package(fixtures, path):
    # The text package with a thumbnail and a required-resource relationship from its first page.
    def change(name, data):
        if name is None:
            return {
                PAGE_RELS: ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">'
                            '<Relationship Id="rFont" Type="%s" Target="../../../Resources/DejaVuSans.ttf"/>'
                            "</Relationships>" % (RELS_NS, RESOURCE)).encode(),
                "Metadata/thumb.png": base64.b64decode(
                    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="),
            }
        if name == "_rels/.rels":
            return data.replace(b"</Relationships>",
                                b'<Relationship Id="rThumb" Type="%s" Target="/Metadata/thumb.png"/></Relationships>'
                                % THUMBNAIL.encode())
        if name == "[Content_Types].xml":
            return data.replace(b"</Types>", b'<Default Extension="png" ContentType="image/png"/></Types>')
        return data
    rewrite(os.path.join(fixtures, "text.xps"), path, change)


def make_certificates(work):
    def ossl(*args):
        run(["openssl", *args], cwd=work)
    ossl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "30",
         "-subj", "/CN=Orvane Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    ossl("req", "-utf8", "-newkey", "rsa:2048", "-nodes", "-keyout", "leaf.key", "-out", "leaf.csr",
         "-subj", "/CN=Ivana Signer\u00e9/O=Orvane")
    with open(os.path.join(work, "leaf.ext"), "w") as f:
        f.write("keyUsage=critical,digitalSignature,nonRepudiation\n")
    ossl("x509", "-req", "-in", "leaf.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
         "-out", "leaf.pem", "-days", "30", "-extfile", "leaf.ext")
    ossl("pkcs12", "-export", "-inkey", "leaf.key", "-in", "leaf.pem", "-certfile", "ca.pem", "-out", "leaf.pfx",
         "-passout", "pass:s3cret")
    ossl("x509", "-in", "leaf.pem", "-pubkey", "-noout", "-out", "leaf.pub")
    # Two certificates that name each other as issuer.
    ossl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "a.key", "-out", "a0.pem", "-days", "30",
         "-subj", "/CN=Loop A")
    ossl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "b.key", "-out", "b.csr", "-subj", "/CN=Loop B")
    ossl("x509", "-req", "-in", "b.csr", "-CA", "a0.pem", "-CAkey", "a.key", "-CAcreateserial", "-out", "b.pem")
    ossl("x509", "-x509toreq", "-in", "a0.pem", "-signkey", "a.key", "-out", "a.csr")
    ossl("x509", "-req", "-in", "a.csr", "-CA", "b.pem", "-CAkey", "b.key", "-CAcreateserial", "-out", "a.pem")
    for name in ("a", "b", "leaf"):
        ossl("x509", "-in", name + ".pem", "-outform", "DER", "-out", name + ".der")


# How long verifying one package may take: 2 s, three times that under the sanitizers, whose
# shadow memory makes a 10 MB certificate's decoding take about 2.2 s of processor time alone.
VERIFY_SECONDS = 2 * 3


def sigs(orvane, path, *extra):
    """The signature lines, and the run (its processor and wall time: a loaded machine stretches
    the wall time alone)."""
    done = run_bounded([orvane, "xps", "sigs", path, *extra], VERIFY_SECONDS)
    if done.returncode != 0:
        raise SystemExit("orvane xps sigs exited %d: %s" % (done.returncode, done.stderr[-300:]))
    lines = [json.loads(line) for line in done.stdout.decode().splitlines() if line.strip()]
    return lines, done


def element_text(xml, name, id_value=None):
    """The element as written, with the namespace declarations of the root in scope on it."""
    pattern = r"<%s\b[^>]*%s[^>]*>.*?</%s>" % (name, r'Id="%s"' % id_value if id_value else "", name)
    found = re.search(pattern, xml, re.S).group(0)
    root = re.search(r"<Signature\b([^>]*)>", xml).group(1)
    declarations = " ".join(d for d in re.findall(r'xmlns(?::\w+)?="[^"]*"', root)
                            if d.split("=")[0] not in found[:found.index(">")])
    if declarations:
        found = re.sub(r"^<%s" % name, "<%s %s" % (name, declarations), found)
    return found


def xmllint_c14n(work, text):
    path = os.path.join(work, "piece.xml")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return run(["xmllint", "--c14n", path]).stdout


def check_peers(work, signed, failures):
    with zipfile.ZipFile(signed) as z:
        origin_rels = z.read("package/services/digital-signature/_rels/origin.psdsor.rels").decode()
        name = re.search(r'Target="/([^"]+)"', origin_rels).group(1)
        xml = z.read(name).decode("utf-8")
    info = xmllint_c14n(work, element_text(xml, "SignedInfo"))
    with open(os.path.join(work, "si.c14n"), "wb") as f:
        f.write(info)
    signature = base64.b64decode(re.search(r"<SignatureValue>([^<]*)<", xml).group(1))
    with open(os.path.join(work, "sig.bin"), "wb") as f:
        f.write(signature)
    verified = subprocess.run(["openssl", "dgst", "-sha256", "-verify", "leaf.pub", "-signature", "sig.bin",
                               "si.c14n"], cwd=work, capture_output=True)
    if verified.returncode != 0:
        failures.append("openssl does not verify the xmllint c14n of SignedInfo: %s" % verified.stdout)
    obj = xmllint_c14n(work, element_text(xml, "Object", "idPackageObject"))
    object_digest = re.search(r'<SignedInfo>.*?<DigestValue>([^<]*)<', xml, re.S).group(1)
    if base64.b64encode(hashlib.sha256(obj).digest()).decode() != object_digest:
        failures.append("the Object's DigestValue is not the digest of its xmllint c14n")
    manifest = re.search(r"<Manifest>(.*)</Manifest>", xml, re.S).group(1)
    parts = 0
    for uri, body in re.findall(r'<Reference URI="([^"]*)">(.*?)</Reference>', manifest, re.S):
        if "<Transforms>" in body:
            continue
        part = uri.split("?ContentType=")[0].lstrip("/")
        data = run(["unzip", "-p", signed, part]).stdout
        digest = run(["openssl", "dgst", "-sha256", "-binary"], input=data).stdout
        parts += 1
        if base64.b64encode(digest).decode() != re.search(r"<DigestValue>([^<]*)<", body).group(1):
            failures.append("the DigestValue of %s is not openssl's digest of unzip -p" % part)
    # Sequence, document, two pages, thumbnail and font.
    if parts != 6:
        failures.append("the manifest references %d parts, not 6" % parts)


def transformed_rels(data, types):
    root = ET.fromstring(data)
    kept = [r for r in root if r.get("Type") in types]
    kept.sort(key=lambda r: r.get("Id"))
    text = '<Relationships xmlns="%s">' % RELS_NS
    for r in kept:
        attributes = dict(r.attrib)
        attributes.setdefault("TargetMode", "Internal")
        text += "<Relationship %s/>" % " ".join('%s="%s"' % kv for kv in attributes.items())
    return text + "</Relationships>"


def foreign_signature(work, z, references, key, cert_der=None):
    """A signature part written here: a manifest of (uri, digest bytes, transforms xml) entries."""
    manifest = ""
    for uri, digest, transforms in references:
        manifest += ('<Reference URI="%s">%s<DigestMethod Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/>'
                     "<DigestValue>%s</DigestValue></Reference>" % (uri, transforms, base64.b64encode(digest).decode()))
    obj = ('<Object Id="idPackageObject"><Manifest>%s</Manifest><SignatureProperties><SignatureProperty '
           'Id="idSignatureTime" Target=""><SignatureTime xmlns="%s"><Format>YYYY-MM-DDThh:mm:ssTZD</Format>'
           "<Value>2026-01-02T03:04:05Z</Value></SignatureTime></SignatureProperty></SignatureProperties>"
           "</Object>" % (manifest, OPC_DS))
    obj_digest = hashlib.sha256(xmllint_c14n(work, obj.replace("<Object ", '<Object xmlns="%s" ' % DSIG, 1))).digest()
    info = ('<SignedInfo><CanonicalizationMethod Algorithm="%s"/>'
            '<SignatureMethod Algorithm="http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"/>'
            '<Reference URI="#idPackageObject" Type="http://www.w3.org/2000/09/xmldsig#Object"><Transforms>'
            '<Transform Algorithm="%s"/></Transforms>'
            '<DigestMethod Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/><DigestValue>%s</DigestValue>'
            "</Reference></SignedInfo>" % (C14N, C14N, base64.b64encode(obj_digest).decode()))
    with open(os.path.join(work, "fsi.c14n"), "wb") as f:
        f.write(xmllint_c14n(work, info.replace("<SignedInfo>", '<SignedInfo xmlns="%s">' % DSIG, 1)))
    value = run(["openssl", "dgst", "-sha256", "-sign", key, "fsi.c14n"], cwd=work).stdout
    key_info = ""
    if cert_der is not None:
        key_info = "<KeyInfo><X509Data><X509Certificate>%s</X509Certificate></X509Data></KeyInfo>" % cert_der
    return ('<?xml version="1.0" encoding="utf-8"?>\n<Signature xmlns="%s" Id="foreign">\n  %s\n  '
            "<SignatureValue>%s</SignatureValue>%s%s</Signature>"
            % (DSIG, info, base64.b64encode(value).decode(), key_info, obj)).encode()


def part_reference(z, name, content_type):
    return ("/%s?ContentType=%s" % (name, content_type), hashlib.sha256(z.read(name)).digest(), "")


def rels_reference(work, z, name, types):
    groups = "".join('<pds:RelationshipsGroupReference xmlns:pds="%s" SourceType="%s"/>' % (OPC_DS, t)
                     for t in types)
    transforms = ('<Transforms><Transform Algorithm="%s">%s</Transform><Transform Algorithm="%s"/></Transforms>'
                  % (REL_TRANSFORM, groups, C14N))
    digest = hashlib.sha256(xmllint_c14n(work, transformed_rels(z.read(name), types))).digest()
    return ("/%s?ContentType=%s" % (name, RELS_TYPE), digest, transforms)


def main():
    orvane = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        fixtures = os.path.join(work, "fixtures")
        run([sys.executable, os.path.join(HERE, "make_xps_fixtures.py"), fixtures])
        make_certificates(work)
        base = os.path.join(work, "base.xps")
        base_package(fixtures, base)
        signed = os.path.join(work, "signed.xps")
        made = json.loads(run([orvane, "xps", "sign", base, signed, "--pfx", os.path.join(work, "leaf.pfx"),
                               "--password", "s3cret"]).stdout)
        if made["signer"] != "Ivana Signer\u00e9" or made["digest"] != "sha256":
            failures.append("sign reported %s" % made)
        check_peers(work, signed, failures)
        lines, _ = sigs(orvane, signed)
        if [(l["status"], l["trusted"], l["trust reason"]) for l in lines] != [(3, False, "issuer unknown")]:
            failures.append("untrusted listing: %s" % lines)
        lines, _ = sigs(orvane, signed, "--trust", os.path.join(work, "ca.pem"))
        if [(l["status"], l["trusted"]) for l in lines] != [(3, True)]:
            failures.append("trusted listing: %s" % lines)
        for digest in ("sha1", "sha384", "sha512"):
            other = os.path.join(work, "signed_%s.xps" % digest)
            run([orvane, "xps", "sign", base, other, "--cert", os.path.join(work, "leaf.pem"), "--key",
                 os.path.join(work, "leaf.key"), "--digest", digest])
            lines, _ = sigs(orvane, other)
            if [(l["status"], l["digest"]) for l in lines] != [(3, digest)]:
                failures.append("%s: %s" % (digest, lines))

        with zipfile.ZipFile(signed) as z:
            origin_rels = z.read("package/services/digital-signature/_rels/origin.psdsor.rels").decode()
            sig_name = re.search(r'Target="/([^"]+)"', origin_rels).group(1)
            sig_rels = sig_name.rsplit("/", 1)[0] + "/_rels/" + sig_name.rsplit("/", 1)[1] + ".rels"
            full = [rels_reference(work, z, "_rels/.rels", [THUMBNAIL, FIXEDREP]),
                    part_reference(z, "Metadata/thumb.png", "image/png"),
                    part_reference(z, "FixedDocSeq.fdseq", "application/vnd.ms-package.xps-fixeddocumentsequence+xml"),
                    part_reference(z, "Documents/1/FixedDoc.fdoc", "application/vnd.ms-package.xps-fixeddocument+xml"),
                    part_reference(z, "Documents/1/Pages/1.fpage", "application/vnd.ms-package.xps-fixedpage+xml"),
                    rels_reference(work, z, PAGE_RELS, [RESOURCE]),
                    part_reference(z, "Resources/DejaVuSans.ttf", "application/vnd.ms-opentype"),
                    part_reference(z, "Documents/1/Pages/2.fpage", "application/vnd.ms-package.xps-fixedpage+xml")]
            thumbnail_only = [part_reference(z, "Metadata/thumb.png", "image/png")]
            foreign_full = foreign_signature(work, z, full, "leaf.key")
            foreign_thumb = foreign_signature(work, z, thumbnail_only, "leaf.key")
            huge = base64.b64encode(os.urandom(7_500_000)).decode()
            foreign_huge = foreign_signature(work, z, full, "leaf.key", cert_der=huge)
        with open(os.path.join(work, "a.der"), "rb") as f:
            loop_a = f.read()
        with open(os.path.join(work, "b.der"), "rb") as f:
            loop_b = f.read()
        loop_rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">'
                     '<Relationship Id="c1" Type="http://schemas.openxmlformats.org/package/2006/relationships/'
                     'digital-signature/certificate" Target="/loop/a.cer"/>'
                     '<Relationship Id="c2" Type="http://schemas.openxmlformats.org/package/2006/relationships/'
                     'digital-signature/certificate" Target="/loop/b.cer"/></Relationships>' % RELS_NS).encode()

        with zipfile.ZipFile(signed) as z:
            font_rels = z.read(PAGE_RELS)

        outside_rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">'
                        '<Relationship Id="c1" Type="http://schemas.openxmlformats.org/package/2006/relationships/'
                        'digital-signature/certificate" Target="file:///etc/ssl/certs/ca-certificates.crt" '
                        'TargetMode="External"/></Relationships>' % RELS_NS).encode()

        def page_edit(old, new):
            return lambda n, d: d.replace(old, new, 1) if n == "Documents/1/Pages/1.fpage" else d

        def rels_edit(old, new):
            return lambda n, d: d.replace(old, new) if n == PAGE_RELS else d

        def replace_signature(body, rels=None, extra=None):
            def change(n, d):
                if n is None:
                    return extra
                if n == sig_name:
                    return body
                if rels is not None and n == sig_rels:
                    return rels
                return d
            return change

        unselected = ('<Relationship Id="zz" Type="http://schemas.example.com/unselected" Target="/Metadata/thumb.png"/>'
                      "</Relationships>").encode()
        cases = [
            ("a changed page byte", page_edit(b"FixedPage", b"FixedPagf"), [2]),
            ("an added relationship of an unselected type", rels_edit(b"</Relationships>", unselected), [3]),
            ("a dropped required-resource relationship", rels_edit(re.search(
                rb"<Relationship Id=\"rFont\"[^>]*/>", font_rels).group(0), b""), [2]),
            ("a signature covering only the thumbnail", replace_signature(foreign_thumb), [2]),
            ("a signature made elsewhere over every part", replace_signature(foreign_full), [3]),
            ("a certificate of 10 MB of Base64", replace_signature(foreign_huge), [2]),
            ("a certificate named by a target outside the package", replace_signature(foreign_full, outside_rels), [2]),
            ("certificates whose issuers loop", replace_signature(
                foreign_full, loop_rels, {"loop/a.cer": loop_a, "loop/b.cer": loop_b}), [2]),
        ]
        for name, change, expected in cases:
            path = os.path.join(work, "case.xps")
            rewrite(signed, path, change)
            lines, seconds = sigs(orvane, path)
            got = [l["status"] for l in lines]
            if got != expected:
                failures.append("%s: status %s, expected %s (%s)" % (name, got, expected, lines))
            if not seconds.within(VERIFY_SECONDS):
                failures.append("%s: %s" % (name, seconds.describe()))
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("xps signatures agree with openssl and xmllint")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
