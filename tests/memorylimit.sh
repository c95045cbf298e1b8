#!/bin/bash
# The show under a range of address-space limits (ulimit -v): every run that starts ends the
# program's own way, with its exit text and a status from 0 to 3, never an abort, a signal,
# a hang or a sanitizer's report. Memory that runs out shows as the fatal "out of memory"
# (status 3) or as a part's own failure ("out of memory for a 16x2020 picture").
#
# usage: memorylimit.sh KW3SIM KW3REPORT [FROM_KB TO_KB STEP_KB]
set -u
sim=$(realpath "$1") report=$(realpath "$2")
[ -x "$sim" ] && [ -x "$report" ] || { echo "memorylimit: no program at $1 or $2" >&2; exit 2; }
from=${3:-20000} to=${4:-130000} step=${5:-2000}
jobs=${MEMORYLIMIT_JOBS:-6}
work=$(mktemp -d "${TMPDIR:-/tmp}/kw3-memorylimit.XXXXXX")
trap 'rm -rf "$work"' EXIT

# kw3sim's clock is virtual: the intro cut short, a slide, the credits and the fade to white
# in a fraction of a second. kw3report runs in real time: a click into the intro, then the
# window closed.
printf '1.0 move 320 240\n1.1 down left\n1.2 up left\n3.0 key right\n4.0 key 27\n6.0 key 32\n' \
    >"$work/sim.txt"
printf '0.5 move 320 240\n0.6 down left\n0.7 up left\n1.5 close\n' >"$work/report.txt"

# One run: NAME LIMIT_KB PROGRAM SCRIPT ARGS...; prints "NAME LIMIT VERDICT DETAIL".
one() {
    local name=$1 limit=$2 program=$3 script=$4
    shift 4
    local dir="$work/$name-$limit" extra=()
    # Frames saved as PNG: worker threads, libpng and zlib want memory of their own.
    [ "$name" = sim-capture ] && extra=(KW3_CAPTURE=cap KW3_CAPTURE_FRAMES=60-90)
    mkdir -p "$dir" && cd "$dir" || return
    (
        ulimit -v "$limit"
        exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
            KW3_SIM_LIMIT=30 KW3_PLAYBACK="$script" "${extra[@]}" \
            timeout -s KILL 60 "$program" "$@"
    ) >out.txt 2>err.txt
    local status=$?
    local fatal
    fatal=$(grep -a -m 1 -E '^(FATAL|FAILURE)' out.txt | cut -c 1-90)
    if [ "$status" = 127 ] && [ ! -s out.txt ] && ! grep -q 'failed to run' err.txt; then
        # The loader could not map the libraries: the program never ran.
        echo "$name $limit not-started $(head -c 80 err.txt | tr '\n' ' ')"
    elif [ "$status" = 137 ]; then
        echo "$name $limit HANG no end within 60 s"
    elif grep -a -q -E 'Sanitizer|runtime error:|terminate called' err.txt; then
        echo "$name $limit BAD status $status: $(grep -a -m 1 -E 'Sanitizer|runtime error:|terminate called' err.txt)"
    elif [ "$status" -gt 3 ]; then
        echo "$name $limit BAD status $status: $(head -c 120 err.txt | tr '\n' ' ')"
    elif ! tail -n 1 out.txt | grep -q -x 'have a nice, healthy dos.' ||
        ! grep -a -q '^VORN-KW3-REPORT 1.2$' out.txt; then
        echo "$name $limit BAD status $status without the exit text"
    else
        echo "$name $limit status-$status ${fatal:-}"
    fi
}
export -f one
export work

# The anchor: far more room than the show needs, where every run must finish normally.
anchor=1000000
for limit in $(seq "$from" "$step" "$to") "$anchor"; do
    echo "sim-nosound $limit $sim $work/sim.txt -nosound -amdrulez"
    echo "sim-sound $limit $sim $work/sim.txt -amdrulez"
    echo "sim-capture $limit $sim $work/sim.txt -nosound"
    echo "report-nosound $limit $report $work/report.txt -nosound -amdrulez"
    echo "report-sound $limit $report $work/report.txt -amdrulez"
done | xargs -P "$jobs" -L 1 bash -c 'one "$@"' _ | sort -k 1,1 -k 2,2n >"$work/verdicts.txt"

cat "$work/verdicts.txt"
failed=0
if grep -q -E ' (BAD|HANG) ' "$work/verdicts.txt"; then
    echo "memorylimit: runs that did not end the program's own way:" >&2
    grep -E ' (BAD|HANG) ' "$work/verdicts.txt" >&2
    failed=1
fi
# Each program must run the show to its end with room to spare, or the range tested
# nothing but start-up failures. (Near the top of the range a run may still fall short:
# each thread's malloc arena reserves address space, and when the threads take theirs
# varies from run to run.)
for name in sim-nosound sim-sound sim-capture report-nosound report-sound; do
    if ! grep -q -E "^$name $anchor status-0 ?\$" "$work/verdicts.txt"; then
        echo "memorylimit: $name did not finish normally at $anchor KB" >&2
        failed=1
    fi
done
exit $failed
