#!/usr/bin/env bash
# Sets up the browser build once per machine: Debian's emscripten and chromium, the
# libraries the program links (libxmp, libjpeg-turbo, zlib, libpng) cross-built from
# Debian's source packages, and the browser test's npm packages.
#
# The built libraries are kept outside the clone, in
#   ${XDG_CACHE_HOME:-$HOME/.cache}/kw3report/weblibs-<key>/
# where the key names the emcc version and each library's source version, so every
# later clone on the machine reuses them. Prints the folder as its last line.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
say() { echo "setup-web: $*" >&2; }
# shellcheck source=scripts/debsource.sh
. "$here/scripts/debsource.sh"

# --- Debian packages ----------------------------------------------------------------------
debsource_install emscripten node-acorn chromium libjpeg-turbo-progs dpkg-dev cmake ninja-build
command -v npm >/dev/null 2>&1 || debsource_install npm

# Node here may not search Debian's module folder, where emscripten's acorn lives.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# --- the sources, keyed by their versions -------------------------------------------------
libs=(libxmp libjpeg-turbo zlib libpng1.6)
key_parts=()
for lib in "${libs[@]}"; do
    v="$(debsource_version "$lib")" || exit 1
    key_parts+=("$lib-$v")
done
emver="$(emcc --version 2>/dev/null | head -1 | grep -o '[0-9][0-9.]*' | head -1)"
[ -n "$emver" ] || { say "emcc does not run"; exit 1; }
key="$(printf '%s\n' "emcc-$emver" "${key_parts[@]}" | sha256sum | cut -c1-16)"

cache="${XDG_CACHE_HOME:-$HOME/.cache}/kw3report"
prefix="$cache/weblibs-$key"

if [ ! -f "$prefix/.complete" ]; then
    say "building the libraries for emcc $emver (${key_parts[*]}) into $prefix"
    mkdir -p "$cache"
    work="$(mktemp -d "$cache/build.XXXXXX")"
    trap 'rm -rf "$work"' EXIT
    stage="$work/prefix"
    jobs="${JOBS:-$(nproc)}"
    debsource_fetch "$work" "${libs[@]}"
    src() { debsource_dir "$work" "$1"; }

    # zlib: its own configure script knows emscripten's compilers from CC.
    (
        cd "$(src zlib)"
        CHOST=wasm32 emconfigure ./configure --static --prefix="$stage" >/dev/null
        emmake make -j "$jobs" libz.a >/dev/null
        emmake make install >/dev/null
    )
    # libpng, against that zlib.
    (
        cd "$(src libpng1.6)"
        emcmake cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$stage" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
            -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
            -DZLIB_INCLUDE_DIR="$stage/include" -DZLIB_LIBRARY="$stage/lib/libz.a" >/dev/null
        cmake --build build -j "$jobs" --target png_static >/dev/null
        cmake --install build >/dev/null 2>&1 || true
        # The install step also wants targets not built; copy what the program needs.
        mkdir -p "$stage/lib" "$stage/include"
        cp build/libpng16.a "$stage/lib/" 2>/dev/null || cp build/libpng*.a "$stage/lib/"
        ln -sf libpng16.a "$stage/lib/libpng.a"
        cp png.h pngconf.h build/pnglibconf.h "$stage/include/"
    )
    # libxmp: autotools, declared as a cross build (this emscripten's output does not run
    # under the machine's node, so configure could not run a test program).
    (
        cd "$(src libxmp)"
        emconfigure ./configure --host=wasm32-unknown-emscripten --disable-shared \
            --enable-static --prefix="$stage" >/dev/null
        emmake make -j "$jobs" >/dev/null
        emmake make install >/dev/null
    )
    # libjpeg-turbo: its word-size check comes out empty under emcmake, so give it.
    (
        cd "$(src libjpeg-turbo)"
        emcmake cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$stage" -DWITH_SIMD=0 -DENABLE_SHARED=OFF \
            -DWITH_TURBOJPEG=0 -DHAVE_SIZE_T=TRUE -DSIZE_T=4 >/dev/null
        cmake --build build -j "$jobs" --target jpeg-static >/dev/null
        mkdir -p "$stage/lib" "$stage/include"
        cp build/libjpeg.a "$stage/lib/"
        cp jpeglib.h jmorecfg.h jerror.h build/jconfig.h "$stage/include/"
    )
    printf '%s\n' "emcc-$emver" "${key_parts[@]}" >"$stage/VERSIONS"
    touch "$stage/.complete"
    rm -rf "$prefix"
    mv "$stage" "$prefix"
    # Older builds of other versions are left alone: another clone may still use them.
fi

# --- the browser test's packages ----------------------------------------------------------
if [ -f "$here/tests/web/package-lock.json" ] &&
    [ ! -f "$here/tests/web/node_modules/.package-lock.json" -o \
      "$here/tests/web/package-lock.json" -nt "$here/tests/web/node_modules/.package-lock.json" ]; then
    say "installing the browser test's npm packages"
    (cd "$here/tests/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
fi

echo "$prefix"
