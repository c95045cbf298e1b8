#!/usr/bin/env bash
# Measures what the windowed program costs while little happens on screen: the share of
# one core that the whole kw3report process (every thread) uses in the idle show and
# during the scrolling credits, on a virtual X display (Xvfb) with SDL's disk audio driver
# mixing in real time. A measurement, not a test: the figures depend on the machine.
#
#   scripts/idle-cpu.sh [OPTION...]
#
# OPTIONs go to the program (for example -bpp 16). Needs `make` to have built build/, and
# Xvfb (Debian: apt-get install xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
command -v Xvfb >/dev/null || { echo "idle-cpu: Xvfb is needed (Debian: apt-get install xvfb)" >&2; exit 2; }
[ -x "$build/kw3report" ] && [ -f "$build/kw3.paq" ] ||
    { echo "idle-cpu: build first (make run or make test)" >&2; exit 2; }

# The moments of the run, in seconds since the program started. The intro ends at about
# 17 s; Esc at 25 s ends the show, and the credits scroll from about 27 s to 69 s.
idle_from=19; idle_to=24
credits_from=30; credits_to=40
me=idle-cpu
. "$root/scripts/xdisplay.sh"
cat >"$work/script.txt" <<'EOF'
# A pointer resting over the show, Esc to end it, a key to end the credits.
18.00 move 320 300
25.00 key esc
41.00 key space
EOF

start_xvfb 1280x1024x24

ticks=$(getconf CLK_TCK)
# utime + stime of the whole process (all threads), in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

start=$(date +%s.%N)
(
    cd "$build"
    DISPLAY="$display" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
        KW3_PLAYBACK="$work/script.txt" exec ./kw3report "$@" >"$work/out.txt" 2>"$work/err.txt"
) &
ppid_=$!

# Sleeps until t seconds after the start.
at() { local d; d=$(awk -v s="$start" -v t="$1" -v n="$(date +%s.%N)" 'BEGIN { d = s + t - n; print (d > 0 ? d : 0) }'); sleep "$d"; }

# Prints the share of one core used between the moments from and to.
measure() {
    local name=$1 from=$2 to=$3 c0 c1 t0 t1
    at "$from"
    kill -0 "$ppid_" 2>/dev/null || { echo "idle-cpu: kw3report ended early" >&2; cat "$work/err.txt" >&2; exit 1; }
    c0=$(cpu_ticks "$ppid_"); t0=$(date +%s.%N)
    at "$to"
    c1=$(cpu_ticks "$ppid_"); t1=$(date +%s.%N)
    awk -v n="$name" -v c="$((c1 - c0))" -v hz="$ticks" -v a="$t0" -v b="$t1" \
        'BEGIN { printf "%-8s %5.1f %% of one core (%.1f s of CPU in %.1f s)\n", n, 100 * c / hz / (b - a), c / hz, b - a }'
}

echo "kw3report under Xvfb $display, SDL disk audio; whole process, all threads"
measure idle "$idle_from" "$idle_to"
measure credits "$credits_from" "$credits_to"
wait "$ppid_" && status=0 || status=$?
ppid_=""
echo "exit status $status"
