#!/usr/bin/env python3
"""Serves the built page on 127.0.0.1 only, with the types browsers insist on for WebAssembly.

A file with a brotli or gzip copy beside it (scripts/web_pack.py writes them) is sent compressed
when the browser accepts it. Files named by their content (name.0123456789ab.ext) may be kept for
a year; everything else is asked for again each time (a new build changes index.html and sw.js).
Used by scripts/web and by the browser test; --port 0 picks a free port and prints it.
"""
import argparse
import functools
import http.server
import os
import re
import sys

HASHED = re.compile(r"\.[0-9a-f]{12}\.[a-z]+$")


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".html": "text/html; charset=utf-8",
        ".webmanifest": "application/manifest+json",
    }

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        self.cache_rule = "public, max-age=31536000, immutable" if HASHED.search(path) else "no-cache"
        accepted = {e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")}
        for enc, ext in (("br", ".br"), ("gzip", ".gz")):
            if enc in accepted and os.path.isfile(path + ext) and os.path.isfile(path):
                try:
                    f = open(path + ext, "rb")
                except OSError:
                    break
                size = os.fstat(f.fileno()).st_size
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(path))
                self.send_header("Content-Encoding", enc)
                self.send_header("Content-Length", str(size))
                self.end_headers()
                return f
        return super().send_head()

    def end_headers(self):
        self.send_header("Cache-Control", getattr(self, "cache_rule", "no-cache"))
        self.send_header("Vary", "Accept-Encoding")
        super().end_headers()

    def log_message(self, fmt, *args):
        if self.server.verbose:
            super().log_message(fmt, *args)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--port", type=int, default=8080)
    ap.add_argument("--root", required=True)
    ap.add_argument("--quiet", action="store_true")
    a = ap.parse_args()
    if not 0 <= a.port <= 65535:
        ap.error("--port must be 0..65535")
    handler = functools.partial(PageHandler, directory=a.root)
    try:
        srv = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), handler)
    except OSError as e:
        print(f"web: cannot serve on 127.0.0.1:{a.port}: {e.strerror}", file=sys.stderr)
        return 1
    srv.verbose = not a.quiet
    print(f"web: serving http://127.0.0.1:{srv.server_address[1]}/  (Ctrl-C stops it)", flush=True)
    try:
        srv.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
