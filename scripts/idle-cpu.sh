#!/usr/bin/env bash
# Measures what the windowed program costs while little happens on screen: the share of
# one core that the whole kw3report process (every thread) uses in the idle show and
# during the scrolling credits, on a virtual X display (Xvfb) with SDL's disk audio driver
# mixing in real time. Beside each figure, in the same run and on the same display, the
# floor it is held against: a bare SDL program with the same window and audio device,
# resting in SDL_WaitEvent for the idle show and presenting 36 changed 640x480 frames a
# second for the credits (bench/anchors). A measurement, not a test: the figures depend on
# the machine and on what else runs; repeat it.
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
anchor="$build/bench/kw3_sdl_anchor"
[ -x "$anchor" ] || { echo "idle-cpu: the anchor is built with the tests (make build)" >&2; exit 2; }

# The moments of the run, in seconds since the program started. The intro ends at about
# 17 s; Esc at 30 s ends the show, the music fades, and the credits scroll from about 46 s
# to 88 s.
idle_from=19; idle_to=29
credits_from=50; credits_to=60
me=idle-cpu
. "$root/scripts/xdisplay.sh"
cat >"$work/script.txt" <<'EOF'
# A pointer resting over the show, Esc to end it, a key to end the credits.
18.00 move 320 300
30.00 key esc
90.00 key space
EOF

start_xvfb 1280x1024x24
anchors=()
trap 'for a in "${anchors[@]}"; do kill "$a" 2>/dev/null || true; done; cleanup' EXIT

# start_anchor ARG...: a bare SDL program on the same display and audio; sets $apid.
start_anchor() {
    DISPLAY="$display" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
        "$anchor" "$@" >>"$work/anchor.txt" 2>&1 &
    apid=$!
    anchors+=("$apid")
}

# Time on a core of the whole process in nanoseconds: every thread's run time, which the
# scheduler keeps to the nanosecond (a clock tick is a tenth of the anchor's idle figure).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }

start=$(date +%s.%N)
(
    cd "$build"
    DISPLAY="$display" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
        KW3_PLAYBACK="$work/script.txt" exec ./kw3report "$@" >"$work/out.txt" 2>"$work/err.txt"
) &
ppid_=$!

# Sleeps until t seconds after the start.
at() { local d; d=$(awk -v s="$start" -v t="$1" -v n="$(date +%s.%N)" 'BEGIN { d = s + t - n; print (d > 0 ? d : 0) }'); sleep "$d"; }

# Prints the share of one core that kw3report and the anchor (process $2) each used between
# the moments from and to, and their ratio.
measure() {
    local name=$1 apid=$2 from=$3 to=$4 c0 c1 a0 a1 t0 t1
    at "$from"
    kill -0 "$ppid_" 2>/dev/null || { echo "idle-cpu: kw3report ended early" >&2; cat "$work/err.txt" >&2; exit 1; }
    kill -0 "$apid" 2>/dev/null || { echo "idle-cpu: the anchor ended early" >&2; cat "$work/anchor.txt" >&2; exit 1; }
    c0=$(cpu_ns "$ppid_"); a0=$(cpu_ns "$apid"); t0=$(date +%s.%N)
    at "$to"
    c1=$(cpu_ns "$ppid_"); a1=$(cpu_ns "$apid"); t1=$(date +%s.%N)
    awk -v n="$name" -v c="$((c1 - c0))" -v a="$((a1 - a0))" -v s="$t0" -v e="$t1" \
        'BEGIN { d = e - s; p = c / 1e7 / d; q = a / 1e7 / d
                 printf "%-8s kw3report %6.2f %% of one core, anchor %6.2f %%: %s (%.1f s)\n", n, p, q,
                        (a > 0 ? sprintf("%.2fx", p / q) : "anchor used nothing"), d }'
}

echo "kw3report under Xvfb $display, SDL disk audio; whole process, all threads"
start_anchor idle
idle_anchor=$apid
measure idle "$idle_anchor" "$idle_from" "$idle_to"
kill "$idle_anchor" 2>/dev/null || true
start_anchor frames 36
measure credits "$apid" "$credits_from" "$credits_to"
kill "$apid" 2>/dev/null || true
wait "$ppid_" && status=0 || status=$?
ppid_=""
echo "exit status $status"
