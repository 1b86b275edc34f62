#!/usr/bin/env python3
"""A loopback web server for the HTTP client tests. It listens on 127.0.0.1 on a free port, writes
that port on its first line of output and then serves until it is killed. Every connection and
every request is appended to the log file as one JSON line.

usage: http_test_server.py LOG [--tls CERT KEY] [--tsa CONFIG]

Paths: /tsa answers a time-stamp query with `openssl ts -reply` (CONFIG names the signer);
/echo answers 200 with the request as JSON; /missing answers 404 with a page; /sleep waits 10 s;
/redirect?to=URL answers 302 to URL; /hops/N redirects N more times before answering 200;
/doc answers a document with a Content-Type and a Content-Location of this server;
/doc-foreign one whose Content-Location names another host; /held sends the headers of a
document at once and holds its body back for 40 s.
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
            with tempfile.TemporaryDirectory() as work:
                query, reply = os.path.join(work, "q.tsq"), os.path.join(work, "r.tsr")
                with open(query, "wb") as f:
                    f.write(data)
                subprocess.run(["openssl", "ts", "-reply", "-config", TSA, "-queryfile", query, "-out", reply],
                               check=True, capture_output=True)
                with open(reply, "rb") as f:
                    self.answer(200, f.read(), "application/timestamp-reply")
        elif url.path == "/echo" or url.path == "/f":
            self.answer(200, json.dumps({"path": self.path, "body": data.decode("latin-1")}).encode())
        elif url.path == "/missing":
            self.answer(404, b"<html>no such page</html>", "text/html")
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

    do_GET = handle_any
    do_POST = handle_any


def main():
    global LOG, TSA
    args = sys.argv[1:]
    LOG = args.pop(0)
    TSA = None
    context = None
    while args:
        option = args.pop(0)
        if option == "--tls":
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(args.pop(0), args.pop(0))
        elif option == "--tsa":
            TSA = args.pop(0)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if context:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
