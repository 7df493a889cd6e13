#!/usr/bin/env python3
"""Serves the built page on 127.0.0.1 only, with the types browsers insist on for WebAssembly.

Used by scripts/web and by the browser test; --port 0 picks a free port and prints it.
"""
import argparse
import functools
import http.server
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".html": "text/html; charset=utf-8",
    }

    def end_headers(self):
        # A rebuilt game must never meet a cached half of the old one.
        self.send_header("Cache-Control", "no-store")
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
