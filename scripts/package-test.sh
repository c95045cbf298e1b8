#!/usr/bin/env bash
# Checks the Debian package as a user gets it: lintian (every tag it gives must be one the
# package overrides, with its reason), its dependencies, every file in place, the man
# pages as whatis and man read them, and the installed kw3report started from an empty
# folder on SDL's dummy drivers, finding its archives in the installed data folder and
# ending the normal way.
#   scripts/package-test.sh BUILD-DIR
set -euo pipefail
build=${1:?usage: scripts/package-test.sh BUILD-DIR}
deb=$(realpath "$(ls -1 "$build"/kw3report_*.deb | head -n 1)")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package-test: FAILED: $*" >&2; exit 1; }

# lintian refuses to run as root unless told; the package is only read.
allow=()
[ "$(id -u)" -eq 0 ] && allow=(--allow-root)
lintian --pedantic --info --display-experimental --show-overrides "${allow[@]}" "$deb" \
    >"$work/lintian.log" 2>&1 || true
sed 's/^/package-test: lintian: /' "$work/lintian.log"
# Overridden tags are listed with "O:"; any other tag (and any lintian failure) fails.
if grep -qv '^\(O\|N\):' "$work/lintian.log"; then
    fail "lintian: tags that are not overridden (above)"
fi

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
for f in games/kw3report games/kw3sim bin/kw3pack share/kw3report/kw3.pak share/kw3report/kw3.paq \
         share/man/man6/kw3report.6.gz share/man/man6/kw3sim.6.gz share/man/man1/kw3pack.1.gz \
         share/applications/org.kw3report.kw3report.desktop \
         share/metainfo/org.kw3report.kw3report.metainfo.xml \
         share/icons/hicolor/16x16/apps/kw3report.png \
         share/icons/hicolor/64x64/apps/kw3report.png \
         share/icons/hicolor/256x256/apps/kw3report.png \
         share/doc/kw3report/LICENSE share/doc/kw3report/FONT-NOTICE \
         share/doc/kw3report/copyright share/doc/kw3report/changelog.gz; do
    [ -e "$root/usr/$f" ] || fail "/usr/$f is missing"
done
"$(dirname "$0")/../docs/check-man.sh" "$root/usr/share/man" | sed 's/^/package-test: /' ||
    fail "the man pages"
# A page names only files a user of the package has: every /usr path in it is in the
# package, and no file of the source tree is named.
for page in "$root"/usr/share/man/man*/*.gz; do
    text=$(zcat "$page" | sed 's/\\-/-/g; s/\\f[BIRP]//g')
    for path in $(grep -o '/usr/[A-Za-z0-9_./-]*' <<<"$text" | sed 's/[.]$//' | sort -u); do
        [ -e "$root$path" ] || fail "$(basename "$page") names $path, which the package does not hold"
    done
    if grep -Eo '(scripts|platform|tests|tools|docs)/[A-Za-z0-9_./-]+' <<<"$text"; then
        fail "$(basename "$page") names files of the source tree"
    fi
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
    KW3_PLAYBACK="$work/script.txt" timeout 60 "$root/usr/games/kw3report" -nosound \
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
