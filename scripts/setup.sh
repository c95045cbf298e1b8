#!/usr/bin/env bash
# Installs the Debian packages a task needs, and only those that are missing.
#   scripts/setup.sh show    what building and running the show needs (make run)
#   scripts/setup.sh test    that, plus the tests, sanitizers, fuzzers, benchmarks, the
#                            package test and the render test (make test)
#   scripts/setup.sh video   what rendering a video needs (scripts/render.sh)
#   scripts/setup.sh sheet   what the contact sheet needs (scripts/contact-sheet.sh)
set -euo pipefail

show=(
    cmake ninja-build g++ pkg-config
    libsdl2-dev libxmp-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
    libfreetype-dev fonts-dejavu-core fontconfig
    libtomlplusplus-dev
)
video=(ffmpeg)
sheet=(imagemagick)
test=(
    clang libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    dpkg-dev desktop-file-utils appstream man-db groff-base
    # the show in a virtual X window, and keys typed into it
    xvfb xdotool
    # real tracker modules (MOD; IT and S3M) for the KPAQ benchmark
    tecnoballz-data pingus-data
)

packages=()
for task in "${@:-test}"; do
    case "$task" in
        show) packages+=("${show[@]}") ;;
        video) packages+=("${video[@]}") ;;
        sheet) packages+=("${sheet[@]}") ;;
        test) packages+=("${show[@]}" "${test[@]}" "${video[@]}") ;;
        *) echo "setup: unknown task '$task' (show, test, video or sheet)" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
