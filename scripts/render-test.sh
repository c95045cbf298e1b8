#!/usr/bin/env bash
# The render script: bad arguments fail at once, a short render is checked with ffprobe
# (size, length, sound, the index before the media data), a failing run fails the render,
# and the whole show's script is played on the simulated PC at one second a slide: every
# slide comes on screen and the run ends with the fade to white.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
render=$root/scripts/render.sh
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fail() { echo "render-test: FAILED: $*" >&2; exit 1; }
seconds=4
printf '1.00 key right\n%s.00 close\n' "$seconds" >"$work/script.txt"

# Arguments: each case must end with exit status 2, within seconds, with its message and
# without an output file.
#   case name | arguments (| between them) | message
while IFS='|' read -r name out arg message; do
    [ -n "$name" ] || continue
    args=("$out")
    [ -n "$arg" ] && args+=("$arg")
    set +e
    timeout 20 "$render" "${args[@]}" >"$work/arg.out" 2>"$work/arg.err"
    status=$?
    set -e
    [ "$status" -eq 2 ] || { cat "$work/arg.err" >&2; fail "$name: exit status $status"; }
    grep -q "$message" "$work/arg.err" || { cat "$work/arg.err" >&2; fail "$name: no '$message'"; }
    [ -d "$out" ] || [ ! -e "$out" ] || fail "$name: $out was written"
done <<EOF
missing script|$work/a.mp4|$work/typo.txt|no input script
unwritable folder|/proc/a.mp4|$work/script.txt|cannot write into /proc
no such folder|$work/none/a.mp4|$work/script.txt|no folder
output is a folder|$work||is a folder
no output|-nosound||usage
EOF

"$render" "$work/short.mp4" "$work/script.txt" -nosound >/dev/null
probe() { ffprobe -v error -select_streams "$1" -show_entries "$2" -of default=nw=1:nk=1 "$work/short.mp4"; }
size="$(probe v:0 stream=width)x$(probe v:0 stream=height)"
duration=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$work/short.mp4")
echo "render-test: $size, $duration s"
[ "$size" = "640x480" ] || fail "size $size"
[ "$(probe a:0 stream=codec_type)" = audio ] || fail "no sound track"
# The run is closed at 4 s of virtual time; the last frames before it are in the video.
awk -v d="$duration" -v s="$seconds" 'BEGIN { exit !(d >= s - 0.2 && d <= s + 0.2) }' ||
    fail "$duration s instead of about $seconds s"
# +faststart: the index (moov) comes before the media data (mdat).
atoms=$(ffprobe -v trace "$work/short.mp4" 2>&1 | grep -o "type:'\(moov\|mdat\)'" | head -n 2 | tr '\n' ' ')
[ "$atoms" = "type:'moov' type:'mdat' " ] || fail "atoms in the order $atoms"

# A run that fails must fail the render, not give an empty video.
if KW3_SIM_STAGE=vbe12 "$render" "$work/bad.mp4" "$work/script.txt" -nosound \
        >/dev/null 2>"$work/bad.log"; then
    fail "a failing run rendered"
fi
grep -q "kw3sim failed" "$work/bad.log" || { cat "$work/bad.log" >&2; fail "no kw3sim failed"; }
[ ! -e "$work/bad.mp4" ] || fail "a failing run left bad.mp4"

# The whole show's script, at one second a slide: a frame of each slide 0.8 s after its
# step (its cross-fade is over), and the last second of the run.
PER_SLIDE=1 "$render" --script >"$work/whole.txt"
steps=$(awk '$3 == "right" || $2 == "up" { print $1 }' "$work/whole.txt")
[ "$(wc -l <<<"$steps")" -eq 65 ] || fail "the script has $(wc -l <<<"$steps") slide steps, not 65"
frames=$(awk '{ printf "%s%d", (NR > 1 ? "," : ""), ($1 + 0.8) * 60 }' <<<"$steps")
end=$(awk '$3 == "space" { print $1 }' "$work/whole.txt")
frames="$frames,$(awk -v e="$end" 'BEGIN { printf "%d-%d", e * 60, (e + 4) * 60 }')"
mkdir "$work/whole"
(cd "$root/build" && KW3_PLAYBACK="$work/whole.txt" KW3_CAPTURE="$work/whole" \
    KW3_CAPTURE_FRAMES="$frames" "$root/build/kw3sim" -nosound >"$work/whole.log") ||
    { cat "$work/whole.log" >&2; fail "the whole show's run failed"; }
n=0
for f in $(tr ',' '\n' <<<"$frames" | head -n 65); do
    png=$(printf '%s/whole/frame-%06d.png' "$work" "$f")
    [ -f "$png" ] || fail "slide $n (frame $f) was not on screen"
    n=$((n + 1))
done
# 65 different screens: every step brought a new slide.
distinct=$(for f in $(tr ',' '\n' <<<"$frames" | head -n 65); do
    ffmpeg -v error -i "$(printf '%s/whole/frame-%06d.png' "$work" "$f")" -f rawvideo - | md5sum
done | sort -u | wc -l)
[ "$distinct" -eq 65 ] || fail "$distinct different slides instead of 65"
# The fade ends on white, which the blend table makes 254 (it divides by 256).
last=$(ls "$work/whole" | grep '^frame-' | sort | tail -n 1)
[ "$(ffmpeg -v error -i "$work/whole/$last" -f rawvideo -pix_fmt rgb24 - | tr -d '\376\377' | wc -c)" -eq 0 ] ||
    fail "the last frame ($last) is not white: the run did not end with the fade"
# A report's archives (--data): the script follows the report's slides and credits, and
# the run ends with the fade to white after its own, shorter, credits.
"$root/build/kw3pack" build "$root/examples/coast" "$work/coast" >/dev/null ||
    fail "the example report did not build"
slides=$(grep -c '^ *\[\[chapter.slide\]\]' "$root/examples/coast/report.toml")
PER_SLIDE=1 "$render" --data "$work/coast" --script >"$work/coast.txt"
steps=$(awk '$3 == "right" || $2 == "up" { print $1 }' "$work/coast.txt")
[ "$(wc -l <<<"$steps")" -eq "$slides" ] ||
    fail "the report's script has $(wc -l <<<"$steps") slide steps, not $slides"
end=$(awk '$3 == "space" { print $1 }' "$work/coast.txt")
mkdir "$work/coastrun"
(cd "$work/coast" && KW3_PLAYBACK="$work/coast.txt" KW3_CAPTURE="$work/coastrun" \
    KW3_CAPTURE_FRAMES="$(awk -v e="$end" 'BEGIN { printf "%d-%d", e * 60, (e + 4) * 60 }')" \
    "$root/build/kw3sim" -nosound >"$work/coast.log") ||
    { cat "$work/coast.log" >&2; fail "the report's run failed"; }
last=$(ls "$work/coastrun" | grep '^frame-' | sort | tail -n 1)
[ -n "$last" ] || fail "the report's run ended before its key"
[ "$(ffmpeg -v error -i "$work/coastrun/$last" -f rawvideo -pix_fmt rgb24 - | tr -d '\376\377' | wc -c)" -eq 0 ] ||
    fail "the report's last frame ($last) is not white"
if "$render" --data "$work/none" x.mp4 >/dev/null 2>&1; then fail "a missing data folder rendered"; fi
echo "render-test: passed"
