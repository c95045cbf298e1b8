#!/usr/bin/env bash
# Runs every fuzz harness of a fuzz build for the given number of seconds, each on its own
# copy of its seed corpus, so the seeds in the repository stay as they are.
#   scripts/fuzz.sh [BUILD [SECONDS [PARALLEL [LIBFUZZER FLAG...]]]]
# PARALLEL harnesses run at once (1 by default: the machine is shared). Further flags go to
# every harness: a long session may want -fork=1 -ignore_crashes=1 to go on past a finding.
# A harness fails if it ends with an error or leaves a crashing, leaking or slow input.
#
# Afterwards each harness's corpus is run once more with libFuzzer's coverage listing, and
# its covered edges are summed by where the code comes from: our sources, each codec
# (the instrumented libraries of scripts/setup-fuzz.sh) and the rest (the C++ library's
# headers). fuzz-runs/summary.txt (or $FUZZ_RUNS/) keeps the table; fuzz-runs/NAME/ keeps
# the log, the listing (coverage.txt), the grown corpus and any crashing input.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-20}
parallel=${3:-1}
shift $(($# < 3 ? $# : 3))
extra=("$@")
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${FUZZ_RUNS:-$root/fuzz-runs}
mkdir -p "$runs"
# The sources the harnesses were built from are what "ours" means.
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
source_dir=${source_dir:-$root}
# libxmp's checks are recoverable so that its known faults can be named (fuzz/libxmp.supp);
# halt_on_error stops the run on every other report, as the rest of the build does itself.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$root/fuzz/libxmp.supp}

# Edges covered/total per origin from a -print_coverage=1 listing. A line ends in the
# function's PATH:LINE; the function's name before it may hold spaces.
origin_edges() {
    awk -v ours="$source_dir/" '
        /^(UN)?COVERED_FUNC: / {
            split($5, e, "/")
            path = $NF
            sub(/:[0-9]+$/, "", path)
            if (index(path, ours) == 1) {
                o = (index(path, ours "fuzz/") == 1) ? "harness" : "ours"
            } else if (match(path, /\/fuzzlibs-[^\/]+\/src\/[^\/]+\//)) {
                o = substr(path, RSTART, RLENGTH)
                sub(/^\/fuzzlibs-[^\/]+\/src\//, "", o)
                sub(/-[0-9][^\/]*\/$/, "", o)
            } else {
                o = "other"
            }
            covered[o] += e[1]
            total[o] += e[2]
        }
        END {
            n = split("ours harness libjpeg-turbo libxmp libpng1.6 zlib other", order, " ")
            for (i = 1; i <= n; ++i) {
                o = order[i]
                if (o in total) printf "%s%s %d/%d", sep, o, covered[o], total[o]
                sep = ", "
                delete total[o]
            }
            for (o in total) printf "%s%s %d/%d", sep, o, covered[o], total[o]
        }' "$1"
}

run_one() {
    local harness=$1 name=$2 work=$3 max_len=$4
    local status=0
    if ! "$harness" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout=10 \
            -artifact_prefix="$work/" "${extra[@]}" "$work/corpus" >"$work/log" 2>&1; then
        status=1
    fi
    if compgen -G "$work/crash-*" >/dev/null || compgen -G "$work/leak-*" >/dev/null ||
        compgen -G "$work/timeout-*" >/dev/null || compgen -G "$work/oom-*" >/dev/null; then
        status=1
    fi
    echo $status >"$work/status"
    # The corpus once more, with the listing; a crash here is already in the log above.
    "$harness" -runs=0 -print_coverage=1 -max_len="$max_len" -rss_limit_mb=2048 -timeout=10 \
        "$work/corpus" >"$work/coverage.txt" 2>&1 || true
    local runs_done final
    # "Done N runs" ends a plain session; a forking one only has its status lines (#N: cov:).
    runs_done=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$work/log" | tail -n 1)
    [ -n "$runs_done" ] ||
        runs_done=$(sed -n 's/^#\([0-9]*\)[: ].*cov: .*/\1/p' "$work/log" | tail -n 1)
    # Edges and features of the corpus as it ends, from the plain run of the listing: a
    # forking session counts its own way, so its last status line would not compare.
    final=$(grep -o 'INITED cov: [0-9]* ft: [0-9]* corp: [0-9]*' "$work/coverage.txt" |
        sed 's/INITED //' | tail -n 1 || true)
    local found
    found=$(find "$work" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
        -o -name 'oom-*' \) | wc -l)
    printf '%s: %s runs in %ss; %s; %s findings; edges %s\n' "$name" "${runs_done:-?}" "$seconds" \
        "${final:-no coverage line}" "$found" "$(origin_edges "$work/coverage.txt")" >"$work/summary"
}

# All of it in one function, read whole before it runs: a long session is not disturbed
# by an edit of this file.
main() {
    names=()
    for harness in "$build"/fuzz/fuzz_*; do
        [ -x "$harness" ] || continue
        name=$(basename "$harness"); name=${name#fuzz_}
        work="$runs/$name"
        rm -f "$work/status" "$work/summary" "$work"/crash-* "$work"/leak-* "$work"/timeout-* \
            "$work"/oom-*
        mkdir -p "$work/corpus"
        if [ -d "$root/fuzz/corpus/$name" ]; then cp -r "$root/fuzz/corpus/$name/." "$work/corpus/"; fi
        # Inputs as large as the real assets (0.4 to 129 KB) and a little more; without this the
        # fuzzer stops at 4096 bytes. A command line stays short.
        max_len=139264
        case $name in cmdline) max_len=4096 ;; esac
        while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
        echo "fuzz: $name for ${seconds}s"
        run_one "$harness" "$name" "$work" "$max_len" &
        names+=("$name")
    done
    wait

    status=0
    passed=0
    failed=0
    : >"$runs/summary.txt"
    for name in "${names[@]}"; do
        work="$runs/$name"
        cat "$work/summary" 2>/dev/null | tee -a "$runs/summary.txt"
        if [ "$(cat "$work/status" 2>/dev/null)" != 0 ]; then
            echo "fuzz: $name FAILED; see $work/log"
            tail -n 40 "$work/log"
            status=1
            failed=$((failed + 1))
        else
            passed=$((passed + 1))
        fi
    done
    echo "fuzz: $passed passed, $failed failed"
    return $status
}
# One line, read whole before main runs.
main; exit $?
