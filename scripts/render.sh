#!/usr/bin/env bash
# Renders the show to a video: the simulated PC runs the whole program with an input
# script, saving every refresh as a PNG and the sound as a WAV file, and ffmpeg joins them.
#
#   scripts/render.sh OUT.mp4 [SCRIPT] [OPTION...]
#
# SCRIPT is an input script (see the man page); without one the show pages through on its
# own (-posing 4) and ends when the simulated PC's time limit is reached. OPTIONs go to the
# program (for example -bpp 16). Needs `make` to have built build/, and ffmpeg.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: scripts/render.sh OUT.mp4 [SCRIPT] [OPTION...]}
shift
script=""
if [ $# -gt 0 ] && [ -f "$1" ]; then script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); shift; fi
options=("$@")
[ -z "$script" ] && [ ${#options[@]} -eq 0 ] && options=(-posing 4)

command -v ffmpeg >/dev/null || { echo "render: ffmpeg is needed (Debian: apt-get install ffmpeg)" >&2; exit 2; }
[ -x "$root/build/kw3sim" ] || { echo "render: build first (make run or make test)" >&2; exit 2; }

frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
(
    cd "$root/build"
    KW3_CAPTURE="$frames" KW3_PLAYBACK="$script" KW3_SIM_LIMIT="${KW3_SIM_LIMIT:-300}" \
        ./kw3sim "${options[@]}" || true
)
first=$(ls "$frames" | grep -m1 -E '^frame-[0-9]+\.png$' | sed 's/frame-0*\([0-9]*\)\.png/\1/')
[ -n "$first" ] || { echo "render: no frames were captured" >&2; exit 1; }
# Frame n shows the screen at n/60 s, the sound starts at 0: skip the sound before the first frame.
ffmpeg -loglevel error -y -framerate 60 -start_number "${first:-0}" -i "$frames/frame-%06d.png" \
    -ss "$(awk "BEGIN { print ${first:-0} / 60 }")" -i "$frames/audio.wav" \
    -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$out"
echo "render: wrote $out"
