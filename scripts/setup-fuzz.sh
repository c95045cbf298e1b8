#!/usr/bin/env bash
# Builds, once per machine, the codecs the fuzz harnesses feed their bytes to (libjpeg-turbo,
# libxmp, and libpng with zlib for the photographs of the report builder) from Debian's
# source packages with the harnesses' own instrumentation: clang, AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage. Linked instead of the system's
# shared libraries, they let the sanitizers check the codecs' own memory accesses and let
# libFuzzer steer by the codecs' branches, not only by ours.
#
# The libraries are static and kept outside the clone, in
#   ${XDG_CACHE_HOME:-$HOME/.cache}/kw3report/fuzzlibs-<key>/
# with their sources under src/ (the debug information points there, so a report or a
# coverage listing names real files). The key names the compiler, the flags and each
# library's source version, so every later clone on the machine reuses them. Prints the
# folder as its last line.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
say() { echo "setup-fuzz: $*" >&2; }
# shellcheck source=scripts/debsource.sh
. "$here/scripts/debsource.sh"

debsource_install clang libclang-rt-14-dev dpkg-dev cmake ninja-build make

# The flags of the harnesses' build (KW3_FUZZ in CMakeLists.txt), at its optimisation.
# SIMD stays off in libjpeg-turbo: its assembly would be neither checked nor counted.
flags="-O2 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
flags="$flags -fsanitize=fuzzer-no-link"
link="-fsanitize=address,undefined"
# libxmp has faults of its own that a run meets within seconds (docs/fuzzing.md lists them,
# each with its reproducer). The kinds of check they belong to are made recoverable there,
# so that fuzz/libxmp.supp can name those places and nothing else; scripts/fuzz.sh runs
# with halt_on_error=1, so every other report of those kinds still stops the run, and every
# other kind stops it as in the rest of the build. (The null check shares its handler with
# the alignment and object-size checks; clang makes the three recoverable only together.)
xmp_flags="-fsanitize-recover=shift-base,shift-exponent,float-cast-overflow,signed-integer-overflow,null,alignment,object-size"

libs=(libjpeg-turbo libxmp zlib libpng1.6)
key_parts=()
for lib in "${libs[@]}"; do
    v="$(debsource_version "$lib")" || exit 1
    key_parts+=("$lib-$v")
done
ccver="$(clang --version 2>/dev/null | head -1)"
[ -n "$ccver" ] || { say "clang does not run"; exit 1; }
key="$(printf '%s\n' "$ccver" "$flags" "libxmp: $xmp_flags" "${key_parts[@]}" | sha256sum | cut -c1-16)"

cache="${XDG_CACHE_HOME:-$HOME/.cache}/kw3report"
prefix="$cache/fuzzlibs-$key"

if [ ! -f "$prefix/.complete" ]; then
    say "building ${key_parts[*]} with the fuzzers' instrumentation into $prefix"
    mkdir -p "$cache"
    work="$(mktemp -d "$cache/build.XXXXXX")"
    trap 'rm -rf "$work"' EXIT
    stage="$work/prefix"
    mkdir -p "$stage/src" "$stage/lib" "$stage/include"
    jobs="${JOBS:-$(nproc)}"
    debsource_fetch "$stage/src" "${libs[@]}"
    src() { debsource_dir "$stage/src" "$1"; }
    # The compiled-in paths are those of the finished folder, not of this scratch one.
    cflags="$flags -fdebug-prefix-map=$stage=$prefix"
    export CC=clang CFLAGS="$cflags" LDFLAGS="$link"

    (
        cd "$(src libjpeg-turbo)"
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$cflags" \
            -DWITH_SIMD=0 -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=0 >/dev/null
        cmake --build build -j "$jobs" --target jpeg-static >/dev/null
        cp build/libjpeg.a "$stage/lib/"
        cp jpeglib.h jmorecfg.h jerror.h build/jconfig.h "$stage/include/"
    )
    (
        cd "$(src libxmp)"
        CFLAGS="$cflags $xmp_flags" ./configure --disable-shared --enable-static --prefix="$stage" >/dev/null
        make -j "$jobs" >/dev/null
        make install >/dev/null
    )
    (
        cd "$(src zlib)"
        ./configure --static --prefix="$stage" >/dev/null
        make -j "$jobs" libz.a >/dev/null
        make install >/dev/null
    )
    (
        cd "$(src libpng1.6)"
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$cflags" \
            -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
            -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
            -DZLIB_INCLUDE_DIR="$stage/include" -DZLIB_LIBRARY="$stage/lib/libz.a" >/dev/null
        cmake --build build -j "$jobs" --target png_static >/dev/null
        cp build/libpng16.a "$stage/lib/"
        cp png.h pngconf.h build/pnglibconf.h "$stage/include/"
    )
    # Only the sources stay, for the debug information to point at; the pkg-config files
    # would name the scratch folder, and the build links the libraries by their paths.
    rm -rf "$stage/lib/pkgconfig" "$stage/share" "$stage/src"/*.tar.* "$stage/src"/*.dsc \
        "$(src libjpeg-turbo)/build" "$(src libpng1.6)/build"
    find "$stage/src" \( -name '*.o' -o -name '*.a' -o -name '*.lo' \) -delete
    printf '%s\n' "$ccver" "$flags" "libxmp: $xmp_flags" "${key_parts[@]}" >"$stage/VERSIONS"
    touch "$stage/.complete"
    rm -rf "$prefix"
    mv "$stage" "$prefix"
    # Older builds of other versions are left alone: another clone may still use them.
fi

echo "$prefix"
