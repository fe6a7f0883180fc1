#!/usr/bin/env bash
# Times the report engine on the 1,000,000-line demo database against the sqlite3 shell.
set -euo pipefail
build="${RV_BENCH_BUILD:?RV_BENCH_BUILD names the bench build folder}"
db="$build/demo-1m.db"
if [ ! -e "$db" ]; then
    gen="$build/demo/rv-demo-gen"
    if [ ! -x "$gen" ]; then
        echo "report bench skipped: neither $db nor $gen exists" >&2
        exit 0
    fi
    "$gen" "$db" --lines 1000000
fi
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/report/rv-bench-report" "$db" "$@"
