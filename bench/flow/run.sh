#!/usr/bin/env bash
# From the click on "  Raporteaza" to the first page, through the real window, on the
# 1,000,000-line demo database, against the sqlite3 shell running the same statement.
set -euo pipefail
build="${RV_BENCH_BUILD:?RV_BENCH_BUILD names the bench build folder}"
source "$(dirname "$0")/../support/demo-db.sh"
db=$(demo_db)
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/flow/rv-bench-flow" "$db"
