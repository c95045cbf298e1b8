#!/usr/bin/env bash
# Makes a contact sheet of the whole show: the simulated PC runs the program, pages from the
# first slide to the last with the cursor keys, saves one frame of each slide as it stands
# on the screen (photograph, heading and caption), and ImageMagick's montage lays them out
# in show order, numbered.
#
#   scripts/contact-sheet.sh [--install] [OUT.png]
#
# OUT.png defaults to docs/screenshots/contact-sheet.png. Needs `make` to have built build/
# with its default content, and ImageMagick; --install installs ImageMagick with apt-get
# when it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/contact-sheet.sh [--install] [OUT.png]"
case "${1:-}" in
    -h | --help) echo "$usage"; exit 0 ;;
    -*) [ "$1" = "--install" ] || { echo "$usage" >&2; exit 2; } ;;
esac
install=0
if [ "${1:-}" = "--install" ]; then install=1; shift; fi
out=${1:-$root/docs/screenshots/contact-sheet.png}
case "$out" in /*) ;; *) out=$PWD/$out ;; esac
[ $# -le 1 ] || { echo "$usage" >&2; exit 2; }

if ! command -v montage >/dev/null || ! montage -version 2>/dev/null | grep -q ImageMagick; then
    if [ $install -eq 1 ]; then
        "$root/scripts/setup.sh" sheet
    else
        echo "contact-sheet: ImageMagick's montage is needed (run with --install, or apt-get install imagemagick)" >&2
        exit 2
    fi
fi
for f in kw3sim kw3.pak kw3.paq; do
    [ -e "$root/build/$f" ] || { echo "contact-sheet: build first (make build): no build/$f" >&2; exit 2; }
done
[ -d "$(dirname "$out")" ] || { echo "contact-sheet: no folder $(dirname "$out")" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A click cuts the intro short; the show then stands on slide 9 well before `start`. Nine
# steps back reach slide 0, then one step forward a second; each slide is captured 0.8 s
# after its key, when its half-second cross-fade is over. A key after Esc skips the credits.
start=15
{
    echo "0.50 down left"
    echo "0.55 up left"
    t=$start
    for _ in $(seq 9); do
        echo "$t key left"
        t=$(awk "BEGIN { print $t + 0.7 }")
    done
    frames=""
    for n in $(seq 0 64); do
        [ "$n" -gt 0 ] && echo "$t key right"
        frames="$frames${frames:+,}$(awk "BEGIN { printf \"%d\", ($t + 0.8) * 60 }")"
        t=$(awk "BEGIN { print $t + 1.0 }")
    done
    echo "$t key esc"
    echo "$(awk "BEGIN { print $t + 0.5 }") key space"
    echo "$frames" >"$work/frame-list"
} >"$work/script.txt"

cp "$root/build/kw3.pak" "$root/build/kw3.paq" "$work/"
(
    cd "$work"
    KW3_PLAYBACK=script.txt KW3_CAPTURE=frames KW3_CAPTURE_FRAMES="$(cat frame-list)" \
        KW3_SIM_LIMIT=200 "$root/build/kw3sim" -nosound >/dev/null
)
args=()
n=0
for f in $(tr ',' ' ' <"$work/frame-list"); do
    png=$(printf '%s/frames/frame-%06d.png' "$work" "$f")
    [ -f "$png" ] || { echo "contact-sheet: frame $f of slide $n was not captured" >&2; exit 1; }
    args+=(-label "$n" "$png")
    n=$((n + 1))
done
# Thumbnails of a third of the screen, in a palette of 256 colours: small enough to keep in
# the repository, large enough to judge each slide.
font=()
if command -v fc-match >/dev/null; then
    file=$(fc-match -f '%{file}' 'DejaVu Sans' 2>/dev/null || true)
    [ -n "$file" ] && font=(-font "$file")
fi
montage "${args[@]}" "${font[@]}" -tile 8x -geometry 213x160+3+3 -background '#202020' \
    -fill '#e0e0e0' -pointsize 12 "$work/sheet.png"
convert "$work/sheet.png" +dither -colors 256 -strip "PNG8:$out"
echo "contact-sheet: wrote $out"
