#!/usr/bin/env bash
# Installs the Debian packages a task needs, and only those that are missing.
#   scripts/setup.sh show          what building and running the show needs (make run)
#   scripts/setup.sh package       what building the Debian package needs (make package)
#   scripts/setup.sh package-test  what checking the package needs (make test-package)
#   scripts/setup.sh test          all of these, plus the tests, sanitizers, fuzzers,
#                                  benchmarks and the render test (make test)
#   scripts/setup.sh video   what rendering a video needs (scripts/render.sh)
#   scripts/setup.sh sheet   what the contact sheet needs (scripts/contact-sheet.sh)
set -euo pipefail

show=(
    cmake ninja-build g++ pkg-config
    libsdl2-dev libxmp-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
    libfreetype-dev fonts-dejavu-core fontconfig
    libtomlplusplus-dev
)
# dpkg-shlibdeps reads the dependencies off the programs (CPack finds them with file);
# gzip packs the man pages.
package=(dpkg-dev file gzip)
package_test=(lintian desktop-file-utils appstream man-db groff-base)
video=(ffmpeg)
sheet=(imagemagick)
test=(
    clang libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    # the show in a virtual X window, and keys typed into it
    xvfb xdotool
    # real tracker modules (MOD; IT and S3M) for the KPAQ benchmark
    tecnoballz-data pingus-data
)

packages=()
for task in "${@:-test}"; do
    case "$task" in
        show) packages+=("${show[@]}") ;;
        package) packages+=("${show[@]}" "${package[@]}") ;;
        package-test) packages+=("${package_test[@]}") ;;
        video) packages+=("${video[@]}") ;;
        sheet) packages+=("${sheet[@]}") ;;
        test) packages+=("${show[@]}" "${package[@]}" "${package_test[@]}" "${test[@]}" "${video[@]}") ;;
        *) echo "setup: unknown task '$task' (show, package, package-test, test, video or sheet)" >&2
           exit 2 ;;
    esac
done

say() { echo "setup: $*"; }
# shellcheck source=scripts/debsource.sh
. "$(dirname "$0")/debsource.sh"
debsource_install "${packages[@]}"
