#!/usr/bin/env bash
# Renders the show to a video: the simulated PC runs the whole program with an input
# script and streams every refresh as raw RGB frames into ffmpeg (nothing per frame is
# kept on disk); the sound, written by kw3sim as a WAV file, is added when the run ends.
#
#   scripts/render.sh OUT.mp4 [SCRIPT] [OPTION...]
#
# SCRIPT is an input script (see kw3report(6), KW3_PLAYBACK). Without one, a script made
# here plays the whole show: the intro, every slide once in order from the first (the
# show opens on the last slide of the first chapter, so the first chapter's button is
# clicked), the credits and the fade to white, and the video ends when the program ends.
# OPTIONs, each starting with "-", go to the program (for example -bpp 16). Needs build/
# (make run, make test or make video); installs ffmpeg when it is missing.
#
# The arguments are checked before anything runs: a SCRIPT that is not a readable file
# or an OUT that cannot be written ends the render at once with exit status 2.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/render.sh OUT.mp4 [SCRIPT] [OPTION...]
       scripts/render.sh --script    (prints the whole show's input script)"
die() { echo "render: $*" >&2; exit 2; }

# The whole show. The intro runs to its end untouched (a click would cut it short); the
# show is on screen by 17 s of virtual time. Each slide then stands PER_SLIDE seconds
# (its cross-fade takes half a second). After Esc the song fades out, the credits scroll
# for about 59 s and then wait for a key; the key comes a few seconds after that, and the
# picture and sound fade to white and the program ends.
whole_show() {
    local per_slide=${PER_SLIDE:-4} t
    echo "# KW3 Report: the whole show, from scripts/render.sh"
    echo "18.00 move 85 152"
    echo "18.10 down left"
    echo "18.15 up left"
    echo "18.40 move 0 0"
    t=18
    for _ in $(seq 64); do
        t=$((t + per_slide))
        echo "$t.00 key right"
    done
    t=$((t + per_slide))
    echo "$t.00 key esc"
    echo "$((t + 62)).00 key space"
}

case "${1:-}" in
    -h | --help) echo "$usage"; exit 0 ;;
    --script) whole_show; exit 0 ;;
    "" | -*) echo "$usage" >&2; exit 2 ;;
esac
out=$1
shift
script=""
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    [ -f "$1" ] && [ -r "$1" ] || die "no input script $1 (options start with -)"
    script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    shift
fi
options=("$@")
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
[ -d "$out" ] && die "$out is a folder"
outdir=$(dirname "$out")
[ -d "$outdir" ] || die "no folder $outdir for $out"
sim="$root/build/kw3sim"
[ -x "$sim" ] || die "build first (make video, make run or make test): no $sim"

# The video is written beside OUT under a temporary name and renamed when complete, so a
# folder that takes no files is found now, not after the render, and a failed render
# leaves no partial OUT.
partial=$(mktemp "$outdir/.render-XXXXXX" 2>/dev/null) || die "cannot write into $outdir"
work=$(mktemp -d)
trap 'rm -rf "$work" "$partial"' EXIT
mkdir "$work/sound"

command -v ffmpeg >/dev/null || "$root/scripts/setup.sh" video

if [ -z "$script" ]; then
    script="$work/whole-show.txt"
    whole_show >"$script"
fi

# kw3sim writes the frames to fd 3, a pipe into ffmpeg, and its console text to a log.
# Frame n of the stream is the screen at n/60 s, and the sound starts at 0, so the two
# line up without any offset.
set +e
(
    cd "$root/build"
    KW3_CAPTURE_RAW=/dev/fd/3 KW3_CAPTURE="$work/sound" KW3_PLAYBACK="$script" \
        KW3_SIM_LIMIT="${KW3_SIM_LIMIT:-900}" "$sim" "${options[@]}" 3>&1 >"$work/kw3sim.log" 2>&1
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
# The index goes before the media data, so a player can start before the file is whole.
audio=()
[ -s "$work/sound/audio.wav" ] && audio=(-i "$work/sound/audio.wav" -c:a aac)
ffmpeg -loglevel error -y -i "$work/video.mkv" "${audio[@]}" -c:v copy -movflags +faststart \
    -f mp4 "$partial"
chmod "$(printf %o $((0666 & ~0$(umask))))" "$partial"
mv -f "$partial" "$out"
echo "render: wrote $out"
