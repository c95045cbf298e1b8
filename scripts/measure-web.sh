#!/usr/bin/env bash
# Figures of the browser build, each beside an anchor page measured in the same run: first
# frame on the local server and over a throttled network, bytes of a first and a return
# visit, and the CPU share of the idle show in a tab in front and behind.
#     scripts/measure-web.sh [IDLE_SECONDS]      (after make web; KW3_MEASURE=start, idle or sound for one part)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d build-web/site ] || { echo "measure-web: run make web first" >&2; exit 2; }
exec node tests/web/measure.mjs build-web/site "${1:-20}"
