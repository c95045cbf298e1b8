#!/usr/bin/env bash
# Turns a report's archives into a web site: the page and the program of the browser build
# (make web) with DIR's kw3.pak and kw3.paq, under hashed names with compressed copies, in
# SITE, a plain static folder that any web server can serve (.wasm as application/wasm).
#
#   scripts/report-site.sh DIR SITE
#
# DIR is a folder that kw3pack build wrote (or any folder holding the show's two archives).
# SITE is made afresh; an existing SITE is replaced only when it is empty or a site this
# script made before (it holds index.html), so no other folder is ever emptied.
# Needs make web to have built build-web/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/report-site.sh DIR SITE"
die() { echo "report-site: $*" >&2; exit 2; }

case "${1:-}" in
    -h | --help) echo "$usage"; exit 0 ;;
    --version) echo "report-site (KW3 Report) 1.2"; exit 0 ;;
esac
[ $# -eq 2 ] && [ -n "$1" ] && [ -n "$2" ] || { echo "$usage" >&2; exit 2; }
case "$1$2" in -*) echo "$usage" >&2; exit 2 ;; esac
data=$1 site=$2
[ -f "$data/kw3.pak" ] && [ -f "$data/kw3.paq" ] || die "$data holds no kw3.pak and kw3.paq"
if [ -e "$site" ]; then
    [ -d "$site" ] || die "$site is not a folder"
    if [ -n "$(ls -A "$site")" ] && [ ! -f "$site/index.html" ]; then
        die "$site is a folder of other files; name a new or empty one"
    fi
fi
cache="$root/build-web/CMakeCache.txt"
[ -f "$cache" ] && [ -f "$root/build-web/stage/kw3report.wasm" ] ||
    die "build the browser program first (make web)"
setting() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
icons=$(setting KW3_ICONS) libs=$(setting KW3_WEB_LIBS)
[ -d "$icons" ] && [ -d "$libs" ] || die "build-web/ is incomplete: run make web again"

node "$root/platform/web/finish-site.mjs" "$root/build-web/stage" "$root/platform/web/site" \
    "$(cd "$data" && pwd)" "$icons" "$libs" "$root" "$site"
echo "report-site: wrote $site"
