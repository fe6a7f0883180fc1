#!/usr/bin/env bash
# Times the report engine on the 1,000,000-line demo database against the sqlite3 shell, and a
# year's summary beside the year before against the plain summary of the year, and the year's
# summary of agents by month as a matrix against the plain summary, and the peak memory of clients
# by day as a matrix against the plain summary, written as CSV, text and HTML.
set -euo pipefail
build="${RV_BENCH_BUILD:?RV_BENCH_BUILD names the bench build folder}"
source "$(dirname "$0")/../support/demo-db.sh"
db=$(demo_db)
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/report/rv-bench-report" "$db" "$@"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/report/rv-bench-comparison" \
    "$(demo_db_two_years)"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/report/rv-bench-matrix" "$db"
for format in csv txt html; do
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/report/rv-bench-matrix" "$db" \
        --memory "$format"
done
