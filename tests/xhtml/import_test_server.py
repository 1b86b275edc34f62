#!/usr/bin/env python3
"""A loopback web site for the single-file import tests. It listens on 127.0.0.1 on a free port,
writes that port on its first line of output, and serves until it is killed, until it answered
MAX_REQUESTS requests or after LIFETIME seconds, whichever comes first. Every request is
appended to the log file as one JSON line (method, path, host, authorization).

usage: import_test_server.py LOG

/site/: index.html links sub/a.html, sub/deeper/b.html, ../up.html, same.html, pic.png and
itself with other fragments; index.html and same.html share style.css; moved.html is same.html
by its Content-Location.
/auth/: answers only with the Basic credentials u:p; index.html links and shows pages of the
same server under the name localhost (another host), and /auth/away redirects there.
/ is a page of its own; /redirect?to=URL answers 302 to URL; /big.html is a page of 1 GiB, streamed; /many/index.html
links 10,000 pages /many/pN.html. /held.html sends the headers and the start of a page, then
nothing for a minute; /endless.html sends a page without a length that never ends.
"""
import base64
import json
import os
import struct
import sys
import threading
import time
import urllib.parse
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MAX_REQUESTS = 4000
LIFETIME = 300
LOCK = threading.Lock()
COUNT = [0]
CREDENTIALS = "Basic " + base64.b64encode(b"u:p").decode()
MANY = 10000


def png():
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = zlib.compress((b"\x00" + b"\x20\x40\x60" * 8) * 8)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", rows) + chunk(b"IEND", b""))


def page(title, body, sheet=None):
    head = '<link rel="stylesheet" href="%s">' % sheet if sheet else ""
    return ("<!DOCTYPE html><html><head><title>%s</title>%s</head><body><h1 id=\"top\">%s</h1>%s"
            "</body></html>" % (title, head, title, body)).encode()


def links(*targets):
    return "".join('<p><a href="%s">link to %s</a></p>' % (t, t) for t in targets)


def site(port):
    other = "http://localhost:%d" % port
    return {
        "/": ("text/html", page("Root page", "")),
        "/site/index.html": ("text/html", page("Index page", links(
            "sub/a.html", "sub/deeper/b.html", "../up.html", "same.html", "pic.png",
            "index.html#other", "./index.html#top"), "style.css")),
        "/site/sub/a.html": ("text/html", page("Sub page", links("../index.html"))),
        "/site/sub/deeper/b.html": ("text/html", page("Deeper page", "")),
        "/up.html": ("text/html", page("Parent page", "")),
        "/site/same.html": ("text/html", page("Same folder page", links("index.html"), "style.css")),
        "/site/style.css": ("text/css", b"h1 { color: #336699; margin: 4pt }"),
        "/site/pic.png": ("image/png", png()),
        "/auth/index.html": ("text/html", page("Guarded page", links(
            other + "/site/same.html", "second.html", "/auth/away") +
            '<p><img src="%s/site/pic.png"></p>' % other)),
        "/auth/second.html": ("text/html", page("Second guarded page", "")),
        "/many/index.html": ("text/html", page("Many links", "".join(
            '<a href="p%d.html">%d</a> ' % (i, i) for i in range(MANY)))),
    }


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self):
        with LOCK:
            COUNT[0] += 1
            with open(LOG, "a") as f:
                f.write(json.dumps({"method": self.command, "path": self.path,
                                    "host": self.headers.get("Host"),
                                    "authorization": self.headers.get("Authorization")}) + "\n")
            if COUNT[0] >= MAX_REQUESTS:
                threading.Thread(target=self.server.shutdown, daemon=True).start()

    def answer(self, status, data, content_type="text/html", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.record()
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        if path.startswith("/auth/") and self.headers.get("Authorization") != CREDENTIALS:
            return self.answer(401, b"who are you", "text/plain",
                               [("WWW-Authenticate", 'Basic realm="import"')])
        if path == "/redirect":
            target = urllib.parse.parse_qs(url.query)["to"][0]
            return self.answer(302, b"", extra=[("Location", target)])
        if path == "/site/moved.html":
            known = self.server.site["/site/same.html"]
            return self.answer(200, known[1], known[0], [("Content-Location", "same.html")])
        if path == "/auth/away":
            target = "http://localhost:%d/site/same.html" % self.server.server_port
            return self.answer(302, b"", extra=[("Location", target)])
        if path == "/big.html":
            size = 1 << 30
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            chunk = b"<p>" + b"a" * 65530 + b"</p>"
            sent = 0
            try:
                while sent < size:
                    self.wfile.write(chunk)
                    sent += len(chunk)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
            return None
        if path == "/held.html":
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", "100000")
            self.end_headers()
            try:
                self.wfile.write(b"<html><body><p>Held")
                self.wfile.flush()
                time.sleep(60)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
            return None
        if path == "/endless.html":
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.end_headers()
            try:
                self.wfile.write(b"<html><body>")
                while True:
                    self.wfile.write(b"<p>" + b"b" * 8186 + b"</p>")
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
            return None
        if path.startswith("/many/p") and path.endswith(".html"):
            return self.answer(200, page("Page " + path[7:-5], ""))
        known = self.server.site.get(path)
        if known:
            return self.answer(200, known[1], known[0])
        return self.answer(404, b"no such page", "text/plain")


class Server(ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A client that leaves in the middle of a page (the import's size cap) is no fault.
        pass


def main():
    global LOG
    LOG = sys.argv[1]
    server = Server(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.site = site(server.server_port)
    print(server.server_port, flush=True)
    timer = threading.Timer(LIFETIME, server.shutdown)
    timer.daemon = True
    timer.start()
    server.serve_forever()
    os._exit(0)


if __name__ == "__main__":
    main()
