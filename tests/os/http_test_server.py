#!/usr/bin/env python3
"""A loopback web server for the HTTP client tests. It listens on 127.0.0.1 on a free port, writes
that port on its first line of output and then serves until it is killed. Every connection and
every request is appended to the log file as one JSON line.

usage: http_test_server.py LOG [--tls CERT KEY] [--tsa CONFIG] [--tsa-other CERT KEY]

Paths: /tsa answers a time-stamp query with `openssl ts -reply` (CONFIG names the signer);
/tsa?fault=F answers it wrongly: 500 (status 500), reject (a rejection), imprint (a token over
another imprint), nononce and othernonce (a token without or with another nonce), other (a token
re-signed by the certificate of --tsa-other), delay (after 7 s), huge (10 MB), redirect (302 to
/tsa), garbage (bytes that are no DER), mods (status grantedWithMods) and past (made under
faketime 2020-06-01);
/echo answers 200 with the request as JSON; /missing answers 404 with a page; /status/N answers
status N with a short page; /sleep waits 10 s;
/redirect?to=URL answers 302 to URL; /hops/N redirects N more times before answering 200;
/doc answers a document with a Content-Type and a Content-Location of this server;
/doc-foreign one whose Content-Location names another host; /held sends the headers of a
document at once and holds its body back for 40 s; /endless sends a body without end.
"""
import json
import os
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()


def record(entry):
    with LOCK, open(LOG, "a") as f:
        f.write(json.dumps(entry) + "\n")


class Handler(BaseHTTPRequestHandler):
    def setup(self):
        record({"event": "connect"})
        super().setup()

    def log_message(self, *args):
        pass

    def body(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        return self.rfile.read(length) if length else b""

    def answer(self, status, data, content_type="application/octet-stream", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self):
        data = self.body()
        record({"event": "request", "method": self.command, "path": self.path,
                "content_type": self.headers.get("Content-Type"),
                "authorization": self.headers.get("Authorization"), "body": data.decode("latin-1")})
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/tsa":
            fault = urllib.parse.parse_qs(url.query).get("fault", [""])[0]
            self.answer_tsa(data, fault)
        elif url.path == "/echo" or url.path == "/f":
            self.answer(200, json.dumps({"path": self.path, "body": data.decode("latin-1")}).encode())
        elif url.path == "/missing":
            self.answer(404, b"<html>no such page</html>", "text/html")
        elif url.path.startswith("/status/"):
            self.answer(int(url.path[len("/status/"):]), b"status page", "text/plain")
        elif url.path == "/endless":
            # A body without end: headers without a length, then bytes until the client leaves.
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.end_headers()
            chunk = b"x" * 65536
            try:
                while True:
                    self.wfile.write(chunk)
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif url.path == "/sleep":
            time.sleep(10)
            self.answer(200, b"late")
        elif url.path == "/redirect":
            target = urllib.parse.parse_qs(url.query)["to"][0]
            self.answer(302, b"", extra=[("Location", target)])
        elif url.path.startswith("/hops/"):
            left = int(url.path[len("/hops/"):])
            if left > 0:
                self.answer(302, b"", extra=[("Location", "/hops/%d" % (left - 1))])
            else:
                self.answer(200, b"arrived")
        elif url.path == "/doc":
            self.answer(200, b"%PDF-1.7 document", "application/pdf; qs=0.9",
                        [("Content-Location", "/stored/doc.pdf")])
        elif url.path == "/held":
            self.send_response(200)
            self.send_header("Content-Type", "application/pdf")
            self.send_header("Content-Length", "17")
            self.end_headers()
            self.wfile.flush()
            time.sleep(40)
            self.wfile.write(b"%PDF-1.7 document")
        elif url.path == "/doc-foreign":
            self.answer(200, b"%PDF-1.7 document", "application/pdf",
                        [("Content-Location", "http://elsewhere.invalid/doc.pdf")])
        else:
            self.answer(404, b"")

    def answer_tsa(self, query, fault):
        if fault == "500":
            return self.answer(500, b"server error")
        if fault == "reject":
            return self.answer(200, der(0x30, der(0x30, bytes([2, 1, 2]))), "application/timestamp-reply")
        if fault == "garbage":
            return self.answer(200, b"\xff\x00 no DER at all", "application/timestamp-reply")
        if fault == "huge":
            return self.answer(200, b"\x30" * (10 << 20), "application/timestamp-reply")
        if fault == "redirect":
            return self.answer(302, b"", extra=[("Location", "/tsa")])
        if fault == "delay":
            time.sleep(7)
        if fault in ("imprint", "nononce", "othernonce"):
            query = rewritten_query(query, fault)
        reply = ts_reply(query, fault == "past")
        if fault == "mods":
            start = reply.index(bytes([0x30, 3, 2, 1, 0]))
            reply = reply[:start + 4] + b"\x01" + reply[start + 5:]
        if fault == "other":
            reply = resigned(reply)
        self.answer(200, reply, "application/timestamp-reply")

    do_GET = handle_any
    do_POST = handle_any


def der(tag, content):
    n = len(content)
    if n < 128:
        return bytes([tag, n]) + content
    size = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(size)]) + size + content


def der_items(data):
    """The (tag, header start, content start, end) of each element in a run of DER elements."""
    items, i = [], 0
    while i < len(data):
        tag, n, j = data[i], data[i + 1], i + 2
        if n & 0x80:
            count = n & 0x7F
            n = int.from_bytes(data[j:j + count], "big")
            j += count
        items.append((tag, i, j, j + n))
        i = j + n
    return items


def ts_reply(query, past=False):
    with tempfile.TemporaryDirectory() as work:
        q, r = os.path.join(work, "q.tsq"), os.path.join(work, "r.tsr")
        with open(q, "wb") as f:
            f.write(query)
        command = ["openssl", "ts", "-reply", "-config", TSA, "-queryfile", q, "-out", r]
        if past:
            # Frozen clock: a slow machine must not move the stamp's time past the second the tests expect.
            command = ["faketime", "-f", "2020-06-01 12:00:00"] + command
        # One reply at a time: two replies race on the serial file and one comes back as a failure.
        with TSA_LOCK:
            subprocess.run(command, check=True, capture_output=True)
        with open(r, "rb") as f:
            return f.read()


def rewritten_query(query, fault):
    """The query with its imprint changed, or its nonce dropped or replaced."""
    (_, _, start, end), = der_items(query)
    fields = der_items(query[start:end])
    parts = [query[start + a:start + e] for (_, a, _, e) in fields]
    if fault == "imprint":
        (_, _, istart, iend) = fields[1]
        inner = der_items(query[start + istart:start + iend])
        (_, ha, hs, he) = inner[1]
        hashed = bytearray(query[start + istart + hs:start + istart + he])
        hashed[0] ^= 0xFF
        algorithm = query[start + istart + inner[0][1]:start + istart + inner[0][3]]
        parts[1] = der(0x30, algorithm + der(0x04, bytes(hashed)))
    for k, (tag, _, _, _) in enumerate(fields):
        if tag == 0x02 and k > 0:
            if fault == "nononce":
                parts[k] = b""
            elif fault == "othernonce":
                parts[k] = der(0x02, bytes([0x11]) + os.urandom(7))
    return der(0x30, b"".join(parts))


def resigned(reply):
    """The reply with its token's TSTInfo signed again by the other certificate."""
    with tempfile.TemporaryDirectory() as work:
        r, tst, token = (os.path.join(work, n) for n in ("r.tsr", "tst.der", "token.der"))
        with open(r, "wb") as f:
            f.write(reply)
        subprocess.run(["openssl", "ts", "-reply", "-in", r, "-token_out", "-out", token], check=True,
                       capture_output=True)
        subprocess.run(["openssl", "cms", "-verify", "-noverify", "-inform", "DER", "-in", token, "-out", tst],
                       check=True, capture_output=True)
        signed = subprocess.run(["openssl", "cms", "-sign", "-binary", "-nodetach", "-nosmimecap", "-outform", "DER",
                                 "-econtent_type", "id-smime-ct-TSTInfo", "-md", "sha256", "-in", tst,
                                 "-signer", OTHER[0], "-inkey", OTHER[1]], check=True, capture_output=True).stdout
    return der(0x30, der(0x30, bytes([2, 1, 0])) + signed)


TSA_LOCK = threading.Lock()


def private_tsa_config(config):
    """A copy of the TSA configuration with a serial file of this server's own. Servers of tests
    that run at the same time then never wait on each other, so a loaded machine does not push a
    reply past the client's time limit."""
    work = tempfile.mkdtemp(prefix="tsa-", dir=os.path.dirname(os.path.abspath(LOG)))
    lines = []
    with open(config) as f:
        for line in f:
            key, _, value = line.partition("=")
            if key.strip() == "serial":
                serial = os.path.join(work, "serial")
                with open(value.strip()) as shared, open(serial, "w") as own:
                    own.write(shared.read())
                line = "serial = %s\n" % serial
            lines.append(line)
    private = os.path.join(work, os.path.basename(config))
    with open(private, "w") as f:
        f.writelines(lines)
    return private


def main():
    global LOG, TSA, OTHER
    args = sys.argv[1:]
    LOG = args.pop(0)
    TSA = None
    OTHER = None
    context = None
    while args:
        option = args.pop(0)
        if option == "--tls":
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(args.pop(0), args.pop(0))
        elif option == "--tsa":
            TSA = private_tsa_config(args.pop(0))
        elif option == "--tsa-other":
            OTHER = (args.pop(0), args.pop(0))
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if context:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
