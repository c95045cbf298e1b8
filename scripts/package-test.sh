#!/usr/bin/env bash
# Checks the Debian package as a user gets it: its dependencies, every file in place, and
# the installed kw3report started from an empty folder on SDL's dummy drivers, finding
# its archives in the installed data folder and ending the normal way.
#   scripts/package-test.sh BUILD-DIR
set -euo pipefail
build=${1:?usage: scripts/package-test.sh BUILD-DIR}
deb=$(realpath "$(ls -1 "$build"/kw3report_*.deb | head -n 1)")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package-test: FAILED: $*" >&2; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
echo "package-test: $(basename "$deb") depends on: $depends"
for lib in libsdl2 libxmp libjpeg62-turbo libpng16 libc6 libstdc++6; do
    grep -q "$lib" <<<"$depends" || fail "no dependency on $lib"
done
# Every dependency must be one this system can satisfy.
if command -v apt-get >/dev/null; then
    apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
        { cat "$work/apt.log" >&2; fail "apt cannot satisfy the dependencies"; }
fi

# A scratch root stands in for the system: the programs find their data relative to
# their own folder, as they would in /usr.
root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in bin/kw3report bin/kw3sim bin/kw3pack share/kw3report/kw3.pak share/kw3report/kw3.paq \
         share/man/man6/kw3report.6 share/man/man6/kw3sim.6 share/man/man1/kw3pack.1 \
         share/applications/org.kw3report.kw3report.desktop \
         share/metainfo/org.kw3report.kw3report.metainfo.xml \
         share/icons/hicolor/16x16/apps/kw3report.png \
         share/icons/hicolor/64x64/apps/kw3report.png \
         share/icons/hicolor/256x256/apps/kw3report.png \
         share/doc/kw3report/LICENSE share/doc/kw3report/FONT-NOTICE; do
    [ -e "$root/usr/$f" ] || fail "/usr/$f is missing"
done
for page in man6/kw3report.6 man6/kw3sim.6 man1/kw3pack.1; do
    out=$(MANWIDTH=80 man -l "$root/usr/share/man/$page" 2>"$work/man.err") || fail "man -l $page"
    [ -s "$work/man.err" ] && { cat "$work/man.err" >&2; fail "man -l $page warns"; }
    grep -q "SYNOPSIS" <<<"$out" || fail "man -l $page renders no SYNOPSIS"
done
desktop-file-validate "$root/usr/share/applications/org.kw3report.kw3report.desktop" ||
    fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.kw3report.kw3report.metainfo.xml" \
    >"$work/as.log" 2>&1 || { cat "$work/as.log" >&2; fail "appstreamcli validate"; }

# The run: an empty folder, an input script that closes the window after a second.
mkdir "$work/empty"
printf '0.5 move 320 240\n1.5 close\n' >"$work/script.txt"
set +e
(cd "$work/empty" && env -u KW3_DATADIR SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    KW3_PLAYBACK="$work/script.txt" timeout 60 "$root/usr/bin/kw3report" -nosound \
    >"$work/out.txt" 2>"$work/err.txt")
status=$?
set -e
[ "$status" -eq 0 ] || { cat "$work/out.txt" "$work/err.txt" >&2; fail "exit status $status"; }
head -n 1 "$work/out.txt" | grep -qx "VORN-KW3-REPORT 1.2" ||
    { cat "$work/out.txt" >&2; fail "the exit text does not begin with the version line"; }
tail -n 1 "$work/out.txt" | grep -qx "have a nice, healthy dos." ||
    { cat "$work/out.txt" >&2; fail "the exit text does not end the normal way"; }
[ -z "$(ls -A "$work/empty")" ] || fail "the run left files in the folder it was started in"
echo "package-test: passed"
