#!/usr/bin/env bash
# Runs every fuzz harness of a fuzz build for the given number of seconds, each on its own
# copy of its seed corpus, so the seeds in the repository stay as they are.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
runs="$root/fuzz-runs"
mkdir -p "$runs"
status=0
passed=0
failed=0
for harness in "$build"/fuzz/fuzz_*; do
    [ -x "$harness" ] || continue
    name=$(basename "$harness"); name=${name#fuzz_}
    work="$runs/$name"
    mkdir -p "$work/corpus"
    if [ -d "$root/fuzz/corpus/$name" ]; then cp -r "$root/fuzz/corpus/$name/." "$work/corpus/"; fi
    # Inputs as large as the real assets (0.4 to 129 KB) and a little more; without this the
    # fuzzer stops at 4096 bytes. A command line stays short.
    max_len=139264
    case $name in cmdline) max_len=4096 ;; esac
    echo "fuzz: $name for ${seconds}s"
    if ! "$harness" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout=10 \
            -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1; then
        echo "fuzz: $name FAILED; see $work/log"
        tail -n 40 "$work/log"
        status=1
        failed=$((failed + 1))
    else
        passed=$((passed + 1))
    fi
done
echo "fuzz: $passed passed, $failed failed"
exit $status
