#!/usr/bin/env python3
"""Finishes a built browser page for serving: names the game's files by their content, writes
their names and sizes into index.html and the service worker's list, and compresses every file a
browser fetches (brotli and gzip beside the file, for the server to send as they are).

Usage: web_pack.py PAGE_DIR SOURCE_WEB_DIR
  PAGE_DIR        the folder the build wrote (siteworks.js/.wasm/.data and the page's files)
  SOURCE_WEB_DIR  app/web of the source tree (index.html and sw.js are written from there)
Run again after every build: names left by an older build are removed.
"""
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

HASHED = ["siteworks.js", "siteworks.wasm", "siteworks.data", "page.js", "save_guard.js"]
STALE = re.compile(r"^(siteworks|page|save_guard)\.[0-9a-f]{12}\.(js|wasm|data)(\.br|\.gz)?$")
COMPRESSED = (".js", ".wasm", ".data", ".html", ".webmanifest", ".json", ".svg")


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()[:12]


def compress(path, always):
    """Writes path.br and path.gz unless they exist (a hashed name never changes its content)."""
    for ext in (".br", ".gz"):
        out = path + ext
        if not always and os.path.exists(out) and os.path.getmtime(out) >= os.path.getmtime(path):
            continue
        if ext == ".br":
            subprocess.run(["brotli", "-f", "-q", "11", "-o", out, path], check=True)
        else:
            with open(path, "rb") as src, open(out + ".tmp", "wb") as raw:
                # No name or time in the header: the same input gives the same bytes.
                with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as gz:
                    shutil.copyfileobj(src, gz)
            os.replace(out + ".tmp", out)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    page, source = sys.argv[1], sys.argv[2]
    if shutil.which("brotli") is None:
        print("web_pack: the brotli command is missing (Debian package brotli)", file=sys.stderr)
        return 1
    names, sizes = {}, {}
    for name in HASHED:
        path = os.path.join(page, name)
        if not os.path.isfile(path):
            print(f"web_pack: {path} was not built", file=sys.stderr)
            return 1
        stem, ext = name.rsplit(".", 1)
        hashed = f"{stem}.{digest(path)}.{ext}"
        if not os.path.exists(os.path.join(page, hashed)):
            shutil.copyfile(path, os.path.join(page, hashed))
        names[name] = hashed
        if stem == "siteworks":
            sizes[ext] = os.path.getsize(path)
    keep = set(names.values()) | {n + e for n in names.values() for e in (".br", ".gz")}
    for f in os.listdir(page):
        if STALE.match(f) and f not in keep:
            os.remove(os.path.join(page, f))

    files = {
        "js": names["siteworks.js"], "wasm": names["siteworks.wasm"], "data": names["siteworks.data"],
        "sizes": {k: sizes[k] for k in ("js", "wasm", "data")}, "worker": "sw.js",
    }
    with open(os.path.join(source, "index.html"), encoding="utf-8") as f:
        html = f.read()
    marker = '<!--sw-files--><script src="page.js"></script>'
    if marker not in html:
        print("web_pack: index.html has lost its file marker", file=sys.stderr)
        return 1
    html = html.replace(marker, "<script>window.swFiles = " + json.dumps(files, sort_keys=True) +
                        ";</script>\n<script src=\"" + names["page.js"] + "\"></script>")
    guard = '<script src="save_guard.js"></script>'
    if guard not in html:
        print("web_pack: index.html no longer loads save_guard.js", file=sys.stderr)
        return 1
    html = html.replace(guard, '<script src="' + names["save_guard.js"] + '"></script>')
    with open(os.path.join(page, "index.html"), "w", encoding="utf-8") as f:
        f.write(html)

    icons = sorted("icons/" + f for f in os.listdir(os.path.join(page, "icons"))) if os.path.isdir(os.path.join(page, "icons")) else []
    kept = ["./", "index.html", "manifest.webmanifest"] + icons + [names[n] for n in HASHED]
    build = hashlib.sha256(("\n".join(kept) + html).encode()).hexdigest()[:12]
    with open(os.path.join(source, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    worker, n1 = re.subn(r"^const kBuild = .*;$", f"const kBuild = '{build}';", worker, flags=re.M)
    worker, n2 = re.subn(r"^const kFiles = .*;$", "const kFiles = " + json.dumps(kept) + ";", worker, flags=re.M)
    if n1 != 1 or n2 != 1:
        print("web_pack: sw.js has lost its kBuild or kFiles line", file=sys.stderr)
        return 1
    with open(os.path.join(page, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)

    for f in sorted(os.listdir(page)):
        path = os.path.join(page, f)
        if os.path.isfile(path) and f.endswith(COMPRESSED) and (f in keep or f in ("index.html", "sw.js", "manifest.webmanifest")):
            compress(path, always=f in ("index.html", "sw.js", "manifest.webmanifest"))
    total = {e: sum(os.path.getsize(os.path.join(page, n + e)) for n in names.values()) for e in ("", ".br", ".gz")}
    print(f"web_pack: {page}: game files {total[''] / 1e6:.2f} MB, brotli {total['.br'] / 1e6:.2f} MB, gzip {total['.gz'] / 1e6:.2f} MB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
