#!/usr/bin/env bash
# Figures of the browser build: page load to first frame, the site's size, frames per second
# in a slide fade and in the idle show, and the page's CPU share in the idle show.
#     scripts/measure-web.sh [IDLE_SECONDS]      (after make web)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build-web/site/kw3report.wasm ] || { echo "measure-web: run make web first" >&2; exit 2; }
exec node tests/web/measure.mjs build-web/site "${1:-10}"
