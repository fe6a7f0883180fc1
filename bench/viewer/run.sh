#!/usr/bin/env bash
# Times the report viewer on the 1,000,000-line demo database: view to first page, paging,
# a search that finds the last page, and the longest gap between repaints while rows load.
set -euo pipefail
build="${RV_BENCH_BUILD:?RV_BENCH_BUILD names the bench build folder}"
db="$build/demo-1m.db"
if [ ! -e "$db" ]; then
    gen="$build/demo/rv-demo-gen"
    if [ ! -x "$gen" ]; then
        echo "viewer bench skipped: neither $db nor $gen exists" >&2
        exit 0
    fi
    "$gen" "$db" --lines 1000000
fi
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/viewer/rv-bench-viewer" "$db" "$@"
