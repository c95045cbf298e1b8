#!/usr/bin/env bash
# Renders the show to a video: the simulated PC runs the whole program with an input
# script and streams every refresh as raw RGB frames into ffmpeg (nothing per frame is
# kept on disk); the sound, written by kw3sim as a WAV file, is added when the run ends.
#
#   scripts/render.sh OUT.mp4 [SCRIPT] [OPTION...]
#
# SCRIPT is an input script (see the man page); without one the show pages through on its
# own (-posing 4) and ends when the simulated PC's time limit is reached (KW3_SIM_LIMIT,
# here 300 s by default). OPTIONs go to the program (for example -bpp 16). Needs build/
# (make run, make test or make video); installs ffmpeg when it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/render.sh OUT.mp4 [SCRIPT] [OPTION...]"
case "${1:-}" in
    -h|--help) echo "$usage"; exit 0 ;;
    ""|-*) echo "$usage" >&2; exit 2 ;;
esac
out=$1
shift
script=""
if [ $# -gt 0 ] && [ -f "$1" ]; then script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); shift; fi
options=("$@")
[ -z "$script" ] && [ ${#options[@]} -eq 0 ] && options=(-posing 4)
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac

command -v ffmpeg >/dev/null || "$root/scripts/setup.sh" video
sim="$root/build/kw3sim"
[ -x "$sim" ] || { echo "render: build first (make video, make run or make test)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/sound"

# kw3sim writes the frames to fd 3, a pipe into ffmpeg, and its console text to a log.
# Frame n of the stream is the screen at n/60 s, and the sound starts at 0, so the two
# line up without any offset.
set +e
(
    cd "$root/build"
    KW3_CAPTURE_RAW=/dev/fd/3 KW3_CAPTURE="$work/sound" KW3_PLAYBACK="$script" \
        KW3_SIM_LIMIT="${KW3_SIM_LIMIT:-300}" "$sim" "${options[@]}" 3>&1 >"$work/kw3sim.log" 2>&1
) | ffmpeg -loglevel error -y -f rawvideo -pixel_format rgb24 -video_size 640x480 \
        -framerate 60 -i - -c:v libx264 -pix_fmt yuv420p "$work/video.mkv"
statuses=("${PIPESTATUS[@]}")
set -e
sim_status=${statuses[0]}
ffmpeg_status=${statuses[1]}
# The exit status is the highest level in the show's log: 2 or more is a failed run.
if [ "$sim_status" -ge 2 ]; then
    echo "render: kw3sim failed (exit status $sim_status):" >&2
    cat "$work/kw3sim.log" >&2
    exit 1
fi
if [ "$ffmpeg_status" -ne 0 ] || [ ! -s "$work/video.mkv" ]; then
    echo "render: ffmpeg could not encode the frames (exit status $ffmpeg_status)" >&2
    exit 1
fi
if [ -s "$work/sound/audio.wav" ]; then
    ffmpeg -loglevel error -y -i "$work/video.mkv" -i "$work/sound/audio.wav" \
        -c:v copy -c:a aac -shortest "$out"
else
    ffmpeg -loglevel error -y -i "$work/video.mkv" -c:v copy "$out"
fi
echo "render: wrote $out"
