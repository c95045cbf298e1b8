# Sourced by the scripts that run the show in a virtual X window. Gives them a scratch
# folder ($work), a cleanup on exit that ends the program ($ppid_) and the X server
# ($xpid), and start_xvfb, which starts Xvfb on a free display and sets $display.
# The caller names itself in $me for its messages.
work=$(mktemp -d)
xpid=""; ppid_=""
cleanup() {
    [ -n "$ppid_" ] && kill "$ppid_" 2>/dev/null || true
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# start_xvfb WIDTHxHEIGHTxDEPTH: the server picks a free display number itself and tells it.
start_xvfb() {
    display=""
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xpid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xpid" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "$me: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    display=":$(head -n 1 "$work/display")"
}
