# The browser build, shared by scripts/web and scripts/test. Source it after common.sh; it runs
# nothing by itself.
#
# Rules of use:
# - sw_build_web DIR   builds the libraries into the shared library cache (once: each has a stamp),
#   then the game in DIR with emscripten: DIR/page/ is the page to serve, DIR/page-test/ the same
#   page with the browser test's hooks, DIR/app/siteworks_node.js the headless runner for node.
#   Both pages are finished by scripts/web_pack.py (files named by content, brotli and gzip
#   copies, the service worker's list). DIR/cache links to the library cache.
# - The library cache is SW_WEB_CACHE, else ${XDG_CACHE_HOME:-~/.cache}/siteworks/web-<key>, the
#   key a hash of the emscripten and source package versions: every clone and build directory of
#   this machine shares it, and another version of any of them makes a new one. A library added to
#   the recipe is built into it by its stamp; one whose recipe changed needs its stamp deleted. It is
#   filled under a lock, so builds running at once wait for one another's libraries.
# - sw_web_test_modules DIR   installs the browser test's one npm package (puppeteer-core, pinned
#   by tests/web/package-lock.json) into DIR/web-test, never into the source tree.
# - Nothing is downloaded but Debian's source packages (apt-get source, after deb-src lines for
#   the machine's own suites are added); emscripten is told never to fetch ports.

SW_WEB_PACKAGES=(emscripten tcl dpkg-dev chromium brotli)
SW_WEB_SOURCES=(libsdl2 libsdl2-mixer bullet sqlite3 imgui howardhinnant-date)

# Emscripten as Debian ships it finds its JavaScript tools only through NODE_PATH, and must stay
# off the network: a frozen cache with no ports.
sw_web_env() {
  export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
  export EM_FROZEN_CACHE=1
  export EMCC_SKIP_SANITY_CHECK=1
}

# deb-src lines for the suites the machine already uses, so `apt-get source` can fetch.
sw_web_enable_sources() {
  if apt-get source --print-uris "${SW_WEB_SOURCES[0]}" >/dev/null 2>&1; then
    return 0
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "web: apt-get source needs deb-src lines; as root run scripts/web once, or add them yourself" >&2
    return 1
  fi
  local out=/etc/apt/sources.list.d/siteworks-src.sources f
  : >"$out.tmp"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$out" ] || continue
    # Each stanza of a deb822 file, with its Types turned to deb-src.
    sed -n '/^Types:.*\bdeb\b/,/^$/p' "$f" | sed 's/^Types:.*/Types: deb-src/' >>"$out.tmp"
    echo >>"$out.tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >/etc/apt/sources.list.d/siteworks-src.list
  fi
  mv "$out.tmp" "$out"
  apt-get update >/dev/null || return 1
}

# Unpacks one source package's upstream tree under DIR/cache/src; prints the tree's path.
sw_web_source() {
  local cache="$1" pkg="$2" dl="$1/src/dl"
  mkdir -p "$dl"
  if ! ls "$dl"/"${pkg}"_*.orig.tar.* >/dev/null 2>&1; then
    (cd "$dl" && apt-get source --download-only "$pkg" >/dev/null 2>&1) || { echo "web: apt-get source $pkg failed" >&2; return 1; }
  fi
  local tarball
  tarball="$(ls "$dl"/"${pkg}"_*.orig.tar.* | grep -v -- '-www' | head -n1)"
  local tree="$cache/src/$pkg"
  if [ ! -d "$tree" ]; then
    mkdir -p "$tree.tmp" && tar -xf "$tarball" -C "$tree.tmp" --strip-components=1 && mv "$tree.tmp" "$tree" || return 1
  fi
  echo "$tree"
}

sw_web_pc() {  # name, version, libs, cflags -> a pkg-config file in the prefix
  local prefix="$1" name="$2" version="$3" libs="$4" cflags="$5"
  mkdir -p "$prefix/lib/pkgconfig"
  cat >"$prefix/lib/pkgconfig/$name.pc" <<EOF
prefix=$prefix
Name: $name
Description: $name built for WebAssembly
Version: $version
Libs: $libs
Cflags: $cflags
EOF
}

sw_web_deps() {
  local cache="$1" prefix="$1/prefix" jobs
  jobs="$(sw_nproc)"
  [ "$jobs" -gt 8 ] && jobs=8
  mkdir -p "$prefix/lib" "$prefix/include" "$cache/stamp" "$cache/b"
  local src
  if [ ! -f "$cache/stamp/sdl2" ]; then
    echo "web: building SDL2"
    src="$(sw_web_source "$cache" libsdl2)" || return 1
    emcmake cmake -S "$src" -B "$cache/b/sdl2" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF >"$cache/b/sdl2.log" 2>&1 &&
      cmake --build "$cache/b/sdl2" -j"$jobs" >>"$cache/b/sdl2.log" 2>&1 &&
      cmake --install "$cache/b/sdl2" >>"$cache/b/sdl2.log" 2>&1 || { tail -20 "$cache/b/sdl2.log"; return 1; }
    touch "$cache/stamp/sdl2"
  fi
  if [ ! -f "$cache/stamp/sdl2-mixer" ]; then
    echo "web: building SDL2_mixer (no codecs: the game hands it PCM)"
    src="$(sw_web_source "$cache" libsdl2-mixer)" || return 1
    emcmake cmake -S "$src" -B "$cache/b/mixer" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DCMAKE_PREFIX_PATH="$prefix" -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DBUILD_SHARED_LIBS=OFF \
      -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF \
      -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_WAVPACK=OFF \
      -DSDL2MIXER_CMD=OFF >"$cache/b/mixer.log" 2>&1 &&
      cmake --build "$cache/b/mixer" -j"$jobs" >>"$cache/b/mixer.log" 2>&1 &&
      cmake --install "$cache/b/mixer" >>"$cache/b/mixer.log" 2>&1 || { tail -20 "$cache/b/mixer.log"; return 1; }
    # Its CMake build installs no pkg-config file; the game's build looks it up by one.
    sw_web_pc "$prefix" SDL2_mixer 2.6.2 "-L$prefix/lib -lSDL2_mixer" "-I$prefix/include/SDL2"
    touch "$cache/stamp/sdl2-mixer"
  fi
  if [ ! -f "$cache/stamp/bullet" ]; then
    echo "web: building Bullet"
    src="$(sw_web_source "$cache" bullet)" || return 1
    emcmake cmake -S "$src" -B "$cache/b/bullet" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DBUILD_SHARED_LIBS=OFF -DBUILD_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF \
      -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON \
      -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF >"$cache/b/bullet.log" 2>&1 &&
      cmake --build "$cache/b/bullet" -j"$jobs" >>"$cache/b/bullet.log" 2>&1 &&
      cmake --install "$cache/b/bullet" >>"$cache/b/bullet.log" 2>&1 || { tail -20 "$cache/b/bullet.log"; return 1; }
    touch "$cache/stamp/bullet"
  fi
  if [ ! -f "$cache/stamp/sqlite3" ]; then
    echo "web: building SQLite"
    src="$(sw_web_source "$cache" sqlite3)" || return 1
    local b="$cache/b/sqlite"
    mkdir -p "$b"
    # The amalgamation is generated by the host's tools (tclsh), then compiled for WebAssembly.
    # No WAL there: its shared-memory index needs an mmap the browser's file system only imitates,
    # and a rollback journal keeps the saves to the one file the page copies to IndexedDB.
    (cd "$b" && "$src/configure" --disable-tcl >"$b.log" 2>&1 && make sqlite3.c >>"$b.log" 2>&1 &&
      emcc -O2 -c sqlite3.c -o sqlite3.o -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_WAL \
        -DSQLITE_DEFAULT_MEMSTATUS=0 >>"$b.log" 2>&1 &&
      emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o && cp sqlite3.h sqlite3ext.h "$prefix/include/") ||
      { tail -20 "$b.log"; return 1; }
    sw_web_pc "$prefix" sqlite3 3.40.1 "-L$prefix/lib -lsqlite3" "-I$prefix/include"
    touch "$cache/stamp/sqlite3"
  fi
  if [ ! -f "$cache/stamp/imgui" ]; then
    echo "web: building ImGui"
    src="$(sw_web_source "$cache" imgui)" || return 1
    local b="$cache/b/imgui" f
    mkdir -p "$b" "$prefix/include/imgui"
    for f in imgui imgui_draw imgui_tables imgui_widgets; do
      em++ -O2 -c "$src/$f.cpp" -o "$b/$f.o" -I"$src" || return 1
    done
    emar rcs "$prefix/lib/libimgui.a" "$b"/*.o && cp "$src"/*.h "$prefix/include/imgui/" || return 1
    sw_web_pc "$prefix" imgui 1.86 "-L$prefix/lib -limgui" "-I$prefix/include/imgui"
    touch "$cache/stamp/imgui"
  fi
  if [ ! -f "$cache/stamp/date" ]; then
    echo "web: building the date library's zone part"
    src="$(sw_web_source "$cache" howardhinnant-date)" || return 1
    # The zone rules come from the zoneinfo files the page ships at their system path.
    emcmake cmake -S "$src" -B "$cache/b/date" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DBUILD_SHARED_LIBS=OFF -DBUILD_TZ_LIB=ON -DUSE_SYSTEM_TZ_DB=ON -DENABLE_DATE_TESTING=OFF \
      -DCMAKE_CXX_FLAGS=-fexceptions >"$cache/b/date.log" 2>&1 &&
      cmake --build "$cache/b/date" -j"$jobs" >>"$cache/b/date.log" 2>&1 &&
      cmake --install "$cache/b/date" >>"$cache/b/date.log" 2>&1 || { tail -20 "$cache/b/date.log"; return 1; }
    touch "$cache/stamp/date"
  fi
  if [ ! -f "$cache/stamp/nlohmann-json" ]; then
    # Header only: Debian's headers and CMake package, moved under the prefix so that they
    # point at it and not at the host's include folder.
    mkdir -p "$prefix/include" "$prefix/share/cmake" &&
      cp -r /usr/include/nlohmann "$prefix/include/" &&
      cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/" || return 1
    touch "$cache/stamp/nlohmann-json"
  fi
  if [ ! -f "$cache/stamp/utfcpp" ]; then
    # Header only (libutfcpp-dev): the UTF-8 decoder, under the prefix like the JSON headers.
    mkdir -p "$prefix/include" && cp -r /usr/include/utf8cpp "$prefix/include/" || return 1
    touch "$cache/stamp/utfcpp"
  fi
  if [ ! -f "$cache/stamp/glcorearb" ]; then
    # The renderer names its entry points by the Khronos core profile header (libgl-dev); it
    # is only types and constants, the same for WebGL2's subset.
    mkdir -p "$prefix/include/GL" && cp /usr/include/GL/glcorearb.h "$prefix/include/GL/" || return 1
    touch "$cache/stamp/glcorearb"
  fi
  if [ ! -f "$cache/stamp/stb" ]; then
    # The single-file image writer from Debian's headers, compiled once.
    printf '#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n' >"$cache/b/stb.c"
    emcc -O2 -c "$cache/b/stb.c" -o "$cache/b/stb.o" -I/usr/include/stb &&
      emar rcs "$prefix/lib/libstb.a" "$cache/b/stb.o" || return 1
    sw_web_pc "$prefix" stb 0 "-L$prefix/lib -lstb" "-I/usr/include/stb"
    touch "$cache/stamp/stb"
  fi
}

# The library cache's folder (see the rules above); prints it.
sw_web_cache_dir() {
  if [ -n "${SW_WEB_CACHE:-}" ]; then
    echo "$SW_WEB_CACHE"
    return 0
  fi
  local key
  key="$({ printf '%s\n' "${SW_WEB_SOURCES[@]}"
           dpkg-query -W -f='${Package} ${Version}\n' emscripten "${SW_WEB_SOURCES[@]}" 2>/dev/null; } |
         sha256sum | cut -c1-16)"
  echo "${XDG_CACHE_HOME:-$HOME/.cache}/siteworks/web-$key"
}

sw_web_have_deps() {
  local part
  for part in sdl2 sdl2-mixer bullet sqlite3 imgui date nlohmann-json utfcpp glcorearb stb; do
    [ -f "$1/stamp/$part" ] || return 1
  done
}

sw_build_web() {
  local dir="$1" cache
  sw_web_env
  command -v emcmake >/dev/null || { echo "web: emscripten is not installed" >&2; return 1; }
  cache="$(sw_web_cache_dir)"
  mkdir -p "$cache" "$dir" || return 1
  if ! sw_web_have_deps "$cache"; then
    # One build fills the cache; another started meanwhile waits, then finds it filled.
    (
      flock 9 || exit 1
      sw_web_have_deps "$cache" && exit 0
      sw_web_enable_sources || exit 1
      sw_web_deps "$cache"
    ) 9>"$cache/.lock" || return 1
  fi
  echo "web: libraries from $cache"
  # Libraries a build directory built for itself before the cache was shared go; the link keeps
  # the paths its configuration recorded (DIR/cache/prefix/...) pointing at the cache.
  if [ -d "$dir/cache" ] && [ ! -L "$dir/cache" ]; then rm -rf "$dir/cache"; fi
  ln -sfn "$cache" "$dir/cache"
  local prefix="$cache/prefix" jobs
  mkdir -p "$dir"
  jobs="$(sw_nproc)"
  [ "$jobs" -gt 8 ] && jobs=8
  local gen=()
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then gen=(-G Ninja); fi
  PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH= emcmake cmake -S "$SW_ROOT" -B "$dir" "${gen[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DSW_TESTS=OFF -DSW_BENCH=OFF -DSW_FUZZ_REPLAY=OFF >"$dir/configure.log" 2>&1 ||
    { tail -30 "$dir/configure.log"; return 1; }
  echo "web: building the game in $dir"
  cmake --build "$dir" -j"$jobs" --target siteworks siteworks_test siteworks_node >"$dir/build.log" 2>&1 ||
    { grep -E 'error|FAILED' "$dir/build.log" | head -30; return 1; }
  local page
  for page in "$dir/page" "$dir/page-test"; do
    python3 "$SW_ROOT/scripts/web_pack.py" "$page" "$SW_ROOT/app/web" || return 1
  done
}

sw_web_test_modules() {
  local dir="$1/web-test" src="$SW_ROOT/tests/web"
  mkdir -p "$dir"
  if [ -d "$dir/node_modules/puppeteer-core" ] && cmp -s "$src/package-lock.json" "$dir/package-lock.json"; then
    return 0
  fi
  command -v npm >/dev/null || { echo "web: npm is not installed" >&2; return 1; }
  cp "$src/package.json" "$src/package-lock.json" "$dir/" &&
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) ||
    { echo "web: npm ci in $dir failed" >&2; return 1; }
}
