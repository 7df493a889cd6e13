#!/usr/bin/env bash
# CTest's entry to the web build's tests (scripts/test builds the page first).
#   run.sh browser WEB_DIR           the browser test in headless Chromium
#   run.sh tabs WEB_DIR              two tabs of one browser on one save
#   run.sh autoplay WEB_DIR NATIVE   the autoplay compiled for node against the native one
# Exits 77 (skipped) when what the test needs was not built or installed here.
set -uo pipefail
what="${1:?browser|autoplay}"
dir="${2:?web build folder}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

case "$what" in
  browser)
    chromium="$(command -v chromium || true)"
    [ -n "$chromium" ] || { echo "skipped: chromium is not installed"; exit 77; }
    [ -f "$dir/page-test/sw.js" ] || { echo "skipped: no web build in $dir (scripts/web --build-only)"; exit 77; }
    [ -d "$dir/web-test/node_modules/puppeteer-core" ] || { echo "skipped: puppeteer-core not installed in $dir/web-test"; exit 77; }
    exec node "$here/browser_test.mjs" "$dir/page-test" --modules "$dir/web-test" --chromium "$chromium" --shots "$dir/shots"
    ;;
  tabs)
    chromium="$(command -v chromium || true)"
    [ -n "$chromium" ] || { echo "skipped: chromium is not installed"; exit 77; }
    [ -f "$dir/page-test/sw.js" ] || { echo "skipped: no web build in $dir (scripts/web --build-only)"; exit 77; }
    [ -d "$dir/web-test/node_modules/puppeteer-core" ] || { echo "skipped: puppeteer-core not installed in $dir/web-test"; exit 77; }
    exec node "$here/tabs_test.mjs" "$dir/page-test" --modules "$dir/web-test" --chromium "$chromium" --shots "$dir/shots"
    ;;
  autoplay)
    native="${3:?native siteworks}"
    runner="$dir/app/siteworks_node.js"
    [ -f "$runner" ] || { echo "skipped: no node build of the runner in $dir"; exit 77; }
    data="$(mktemp -d)"
    trap 'rm -rf "$data"' EXIT
    mkdir -p "$data/native" "$data/node"
    "$native" --headless --autoplay --data-dir "$data/native" >"$data/native.txt" 2>"$data/native.err"
    rn=$?
    node --no-experimental-fetch "$runner" --headless --autoplay --data-dir "$data/node" >"$data/node.txt" 2>"$data/node.err"
    rw=$?
    python3 - "$data/native.txt" "$data/node.txt" "$rn" "$rw" <<'PY'
import sys
native, node = (open(p).read().splitlines() for p in sys.argv[1:3])
rn, rw = int(sys.argv[3]), int(sys.argv[4])
# Both builds run the same code on the same seed with the same maths (platform/engine/libm.h):
# every line must match, the completion times to the hundredth included.
fails = []
if rn != rw:
    fails.append(f"exit codes differ: native {rn}, node {rw}")
if len(native) != len(node):
    fails.append(f"{len(native)} native lines, {len(node)} from node")
for a, b in zip(native, node):
    print(f"{'same' if a == b else 'DIFF'}  {a:<40} | {b}")
    if a != b:
        fails.append(f"{a!r} vs {b!r}")
if not native or not any("passed" in l for l in native):
    fails.append("the native run printed no summary")
for f in fails:
    print("FAIL", f)
print(f"{len(native)} lines compared, {len(fails)} failed")
sys.exit(1 if fails else 0)
PY
    ;;
  *) echo "unknown test: $what" >&2; exit 2 ;;
esac
