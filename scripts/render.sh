#!/usr/bin/env bash
# Renders the show to a video: the simulated PC runs the whole program with an input
# script and streams every refresh as raw RGB frames into ffmpeg (nothing per frame is
# kept on disk); the sound, written by kw3sim as a WAV file, is added when the run ends.
#
#   scripts/render.sh [--data DIR] OUT.mp4 [SCRIPT] [OPTION...]
#
# --data DIR plays the archives in DIR (kw3.pak and kw3.paq, for example a report built
# with kw3pack build) instead of the build's own.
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
usage="usage: scripts/render.sh [--data DIR] OUT.mp4 [SCRIPT] [OPTION...]
       scripts/render.sh [--data DIR] --script    (prints the whole show's input script)"
die() { echo "render: $*" >&2; exit 2; }

# The whole show. The intro runs to its end untouched (a click would cut it short); the
# show is on screen by 17 s of virtual time. Each slide then stands PER_SLIDE seconds
# (its cross-fade takes half a second). After Esc the song fades out, the credits scroll
# for about 59 s and then wait for a key; the key comes a few seconds after that, and the
# picture and sound fade to white and the program ends.
# A built report says how many slides it has and how far its credits scroll (report.dat:
# the slide count, then the credits' advances); the default show has 65 slides and scrolls
# 1500 pixels past the top.
slides=65
scroll_end=1500
whole_show() {
    local per_slide=${PER_SLIDE:-4} t credits
    # The scroll starts at the bottom (row 480) and rises 36 pixels a second; a few seconds
    # more let the song's hand-over end before the key.
    credits=$(((480 + scroll_end + 35) / 36 + 7))
    echo "# KW3 Report: the whole show, from scripts/render.sh"
    echo "18.00 move 85 152"
    echo "18.10 down left"
    echo "18.15 up left"
    echo "18.40 move 0 0"
    t=18
    for _ in $(seq $((slides - 1))); do
        t=$((t + per_slide))
        echo "$t.00 key right"
    done
    t=$((t + per_slide))
    echo "$t.00 key esc"
    echo "$((t + credits)).00 key space"
}

# Reads the slide count and the credits' scroll end from DIR's report.dat, if it has one.
read_report() {
    local dir=$1 tmp numbers
    tmp=$(mktemp -d)
    if ! "$root/build/kw3pack" extract "$dir/kw3.paq" "$tmp" >/dev/null 2>&1 ||
       [ ! -f "$tmp/REPORT.DAT" ]; then
        rm -rf "$tmp"
        return 0
    fi
    numbers=$(od -An -v -tu1 "$tmp/REPORT.DAT" | awk '
        { for (i = 1; i <= NF; i++) b[n++] = $i }
        function u16(at) { return b[at] + 256 * b[at + 1] }
        function str(at) { return at + 2 + u16(at) }
        END {
            at = str(6)                      # magic, version, title
            songs = b[at++]
            for (s = 0; s < songs; s++) at = str(at)
            at++                             # the credits song
            chapters = b[at++]
            count = u16(at); at += 2
            at += 2 * (chapters + 1)
            for (s = 0; s < count; s++) { at = str(at); at = str(at); at = str(at); at++ }
            credits = u16(at); at += 2
            sum = 0
            for (c = 0; c < credits; c++) { sum += u16(at + 2); at = str(at + 4) }
            print count, 30 * sum - 240
        }')
    rm -rf "$tmp"
    read -r slides scroll_end <<<"$numbers"
}

data="$root/build"
if [ "${1:-}" = "--data" ]; then
    [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
    [ -d "$2" ] || die "no data folder $2"
    [ -f "$2/kw3.pak" ] || [ -f "$2/kw3.paq" ] || die "$2 holds neither kw3.pak nor kw3.paq"
    data=$(cd "$2" && pwd)
    shift 2
    read_report "$data"
fi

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
    cd "$data"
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
