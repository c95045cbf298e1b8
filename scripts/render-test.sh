#!/usr/bin/env bash
# A short render: a few seconds of the show through scripts/render.sh, checked with ffprobe
# for its length and picture size.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=4
printf '1.00 key right\n%s.00 close\n' "$seconds" >"$work/script.txt"
"$root/scripts/render.sh" "$work/short.mp4" "$work/script.txt" -nosound >/dev/null
probe() { ffprobe -v error -select_streams v:0 -show_entries "$1" -of default=nw=1:nk=1 "$work/short.mp4"; }
size="$(probe stream=width)x$(probe stream=height)"
duration=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$work/short.mp4")
echo "render-test: $size, $duration s"
[ "$size" = "640x480" ] || { echo "render-test: FAILED, size $size" >&2; exit 1; }
# The run is closed at 4 s of virtual time; the last frames before it are in the video.
awk -v d="$duration" -v s="$seconds" 'BEGIN { exit !(d >= s - 0.2 && d <= s + 0.2) }' ||
    { echo "render-test: FAILED, $duration s instead of about $seconds s" >&2; exit 1; }
# A run that fails must fail the render, not give an empty video.
if KW3_SIM_STAGE=vbe12 "$root/scripts/render.sh" "$work/bad.mp4" "$work/script.txt" -nosound \
        >/dev/null 2>"$work/bad.log"; then
    echo "render-test: FAILED, a failing run rendered" >&2; exit 1
fi
grep -q "kw3sim failed" "$work/bad.log" || { cat "$work/bad.log" >&2; exit 1; }
echo "render-test: passed"
