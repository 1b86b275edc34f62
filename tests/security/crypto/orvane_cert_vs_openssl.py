#!/usr/bin/env python3
"""The host's cert commands against the openssl command line, on the files of
tests/data/make_pki.sh and with the loopback time-stamp server of tests/os/http_test_server.py.

usage: orvane_cert_vs_openssl.py ORVANE PKI_DIR
"""
import json
import os
import subprocess
import sys
import tempfile

ORVANE, PKI = sys.argv[1], sys.argv[2]
PW = "pässwörd"
HERE = os.path.dirname(os.path.abspath(__file__))
failures = []


def pki(name):
    return os.path.join(PKI, name)


def host(*args, status=0):
    done = subprocess.run([ORVANE, "cert", *args], capture_output=True, text=True)
    if done.returncode != status:
        failures.append("orvane cert %s: exit %d, %s" % (" ".join(args), done.returncode, done.stderr.strip()))
        return {}
    return json.loads(done.stdout) if done.stdout.strip() else {}


def peer(*args):
    done = subprocess.run(list(args), capture_output=True, text=True)
    if done.returncode != 0:
        failures.append("%s: %s" % (" ".join(args[:3]), (done.stdout + done.stderr).strip()[-300:]))
    return done.stdout + done.stderr


def expect(what, actual, expected):
    if actual != expected:
        failures.append("%s: %r, expected %r" % (what, actual, expected))


with tempfile.TemporaryDirectory() as work:
    out = lambda name: os.path.join(work, name)
    data = pki("data.bin")

    shown = host("show", pki("default.p12"), "--password", PW)
    expect("show subject", shown.get("subject"), "Signer Zwei")
    expect("show chain", shown.get("chain"), ["Orvane Test Intermediate", "Orvane Test Root"])
    expect("show key", shown.get("has_key"), True)

    made = host("create", "--subject", "CN=Host Made,O=Orvane", "--from", "2024-02-29", "--to",
                "2034-02-28T23:00:00", "--issuer", pki("root.p12"), "--issuer-password", PW, "-o", out("made.pfx"),
                "--password", "pw")
    expect("create validity", (made.get("valid_from"), made.get("valid_to")),
           ("2024-02-29T00:00:00Z", "2034-02-28T23:00:00Z"))
    # The file holds a private key: only its owner reads it, whatever the umask.
    expect("create mode", oct(os.stat(out("made.pfx")).st_mode & 0o777), oct(0o600))
    peer("openssl", "pkcs12", "-in", out("made.pfx"), "-passin", "pass:pw", "-nokeys", "-clcerts", "-out",
         out("made.pem"))
    text = peer("openssl", "x509", "-in", out("made.pem"), "-text", "-noout")
    for needed in ("Version: 3 (0x2)", "sha256WithRSAEncryption", "X509v3 Basic Constraints: critical"):
        if needed not in text:
            failures.append("created certificate lacks " + needed)
    peer("openssl", "verify", "-CAfile", pki("root.pem"), out("made.pem"))

    for fmt, digest in (("cades", "sha384"), ("pkcs7", "sha512"), ("pkcs7-sha1", "sha1"), ("x509-sha1", "sha1")):
        sig = out(fmt + ".der")
        signed = host("sign", data, "--pfx", pki("signer4096.p12"), "--password", PW, "--format", fmt, "--digest",
                      digest, "-o", sig)
        expect(fmt + " digest", signed.get("digest"), digest)
        if fmt == "x509-sha1":
            with open(sig, "rb") as f:
                wrapped = f.read()
            with open(out("raw.sig"), "wb") as f:
                f.write(wrapped[4:])
            peer("openssl", "x509", "-in", pki("signer4096.pem"), "-pubkey", "-noout", "-out", out("pub.pem"))
            peer("openssl", "dgst", "-sha1", "-verify", out("pub.pem"), "-signature", out("raw.sig"), data)
            verified = host("verify", sig, data, "--cert", pki("signer4096.pem"), "--trust", pki("inter.pem"))
        else:
            args = ["openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", sig, "-CAfile", pki("root.pem"),
                    "-out", out("content")]
            if fmt != "pkcs7-sha1":
                args += ["-content", data]
            peer(*args)
            verified = host("verify", sig, data, "--trust", pki("root.pem"))
        expect(fmt + " verified", (verified.get("valid"), verified.get("format"), verified.get("trust")),
               (True, fmt, True))
        expect(fmt + " weak", verified.get("weak"), digest == "sha1")

    peer("openssl", "cms", "-sign", "-binary", "-cades", "-md", "sha256", "-in", data, "-signer", pki("signer2048.pem"),
         "-inkey", pki("signer2048.key"), "-certfile", pki("inter.pem"), "-outform", "DER", "-out", out("peer.der"))
    theirs = host("verify", out("peer.der"), data, "--trust", pki("root.pem"))
    expect("peer CAdES", (theirs.get("valid"), theirs.get("format")), (True, "cades"))
    with open(out("flipped.bin"), "wb") as f:
        # The last byte changed whatever it is (the data is random: it may already end in "?").
        original = open(data, "rb").read()
        f.write(original[:-1] + bytes([original[-1] ^ 0x01]))
    expect("flipped data", host("verify", out("peer.der"), out("flipped.bin"), status=1).get("valid"), False)
    # A damaged message is an error of the engine, not a usage mistake; MD5 is weak here as in sigs.
    with open(out("cut.der"), "wb") as f:
        f.write(open(out("peer.der"), "rb").read()[:200])
    host("verify", out("cut.der"), data, status=1)
    peer("openssl", "cms", "-sign", "-binary", "-md", "md5", "-in", data, "-signer", pki("signer2048.pem"),
         "-inkey", pki("signer2048.key"), "-certfile", pki("inter.pem"), "-outform", "DER", "-out", out("md5.der"))
    md5 = host("verify", out("md5.der"), data, "--trust", pki("root.pem"), status=1)
    expect("MD5 verify", (md5.get("valid"), md5.get("digest"), md5.get("weak"), md5.get("signer")),
           (False, "md5", True, "Signer Zwei"))

    server = subprocess.Popen([sys.executable, os.path.join(HERE, "..", "..", "os", "http_test_server.py"),
                               out("server.log"), "--tsa", pki("tsa.cnf")], stdout=subprocess.PIPE, text=True)
    try:
        url = "http://127.0.0.1:%s/tsa" % server.stdout.readline().strip()
        stamp = host("timestamp", data, "--tsa", url, "-o", out("doc.tst"))
        peer("openssl", "ts", "-verify", "-data", data, "-in", out("doc.tst"), "-token_in", "-CAfile", pki("root.pem"),
             "-untrusted", pki("tsa.pem"))
        expect("timestamp TSA", stamp.get("tsa"), "Orvane Test TSA")
        signed = host("sign", data, "--pfx", pki("expired.p12"), "--password", PW, "--tsa", url + "?fault=past", "-o",
                      out("stamped.der"))
        expect("signature stamp", signed.get("timestamp"), "verified")
        verified = host("verify", out("stamped.der"), data, "--trust", pki("root.pem"))
        # The expired signer is trusted at the time stamp's time (2020).
        expect("stamped verify", (verified.get("timestamp"), verified.get("genTime"), verified.get("trust")),
               ("verified", "2020-06-01T12:00:00Z", True))
        # A time stamp of an authority nobody trusts leaves the check at the current time.
        rogue = subprocess.Popen([sys.executable, os.path.join(HERE, "..", "..", "os", "http_test_server.py"),
                                  out("rogue.log"), "--tsa", pki("rogue_tsa.cnf")], stdout=subprocess.PIPE, text=True)
        try:
            rogue_url = "http://127.0.0.1:%s/tsa?fault=past" % rogue.stdout.readline().strip()
            host("sign", data, "--pfx", pki("expired.p12"), "--password", PW, "--tsa", rogue_url, "-o",
                 out("rogue.der"))
        finally:
            rogue.kill()
            rogue.wait()
        verified = host("verify", out("rogue.der"), data, "--trust", pki("root.pem"), status=1)
        expect("untrusted authority", (verified.get("valid"), verified.get("timestamp"), "genTime" in verified,
                                       verified.get("tsa"), verified.get("trust")),
               (True, "signature valid, authority not trusted", False, "Rogue TSA", False))
        refused = host("sign", data, "--pfx", pki("default.p12"), "--password", PW, "--tsa", url, "--tsa-user", "u",
                       "--tsa-password", "tsa-secret", "-o", out("refused.der"))
        expect("credentials over http", refused.get("timestamp"), "failed")
    finally:
        server.kill()
        server.wait()

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("orvane cert agrees with openssl")
