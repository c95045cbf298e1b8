#!/usr/bin/env bash
# The show in a real window, as a user meets it: kw3report on a virtual X display (Xvfb),
# Ctrl+C typed into its window (xdotool) must end the run through the program's shutdown:
# exit status 0, the exit text on the console.
#
#   scripts/window-test.sh [BUILD]     (default build/; needs xvfb and xdotool)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null ||
        { echo "window-test: $tool is needed (scripts/setup.sh test installs it)" >&2; exit 2; }
done
[ -x "$build/kw3report" ] && [ -f "$build/kw3.paq" ] ||
    { echo "window-test: build first (make build)" >&2; exit 2; }

me=window-test
. "$root/scripts/xdisplay.sh"
start_xvfb 1024x768x24

(
    cd "$work"
    DISPLAY="$display" SDL_AUDIODRIVER=dummy exec "$build/kw3report" >"$work/out.txt" 2>"$work/err.txt"
) &
ppid_=$!

window=$(DISPLAY="$display" timeout 20 xdotool search --sync --name '^KW3 Report' | head -n 1) ||
    { echo "window-test: no window appeared" >&2; cat "$work/err.txt" >&2; exit 1; }
sleep 2
kill -0 "$ppid_" 2>/dev/null || { echo "window-test: kw3report ended before Ctrl+C" >&2; cat "$work/out.txt" "$work/err.txt" >&2; exit 1; }
DISPLAY="$display" xdotool windowfocus --sync "$window" key ctrl+c

status=0
for _ in $(seq 100); do kill -0 "$ppid_" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$ppid_" 2>/dev/null; then
    echo "window-test: Ctrl+C did not end the run within 10 s" >&2
    exit 1
fi
wait "$ppid_" || status=$?
ppid_=""
fail=0
[ "$status" -eq 0 ] || { echo "window-test: exit status $status, wanted 0" >&2; fail=1; }
head -n 1 "$work/out.txt" | grep -qx 'VORN-KW3-REPORT 1.2' ||
    { echo "window-test: the exit text does not start with the version line" >&2; fail=1; }
grep -qx 'have a nice, healthy dos.' "$work/out.txt" ||
    { echo "window-test: the exit text is not complete" >&2; fail=1; }
if [ "$fail" -ne 0 ]; then
    cat "$work/out.txt" "$work/err.txt" >&2
    exit 1
fi
echo "window-test: Ctrl+C in the window ended the run through the shutdown (status 0)"
echo "window-test: passed"
