#!/usr/bin/env bash
# Times the report viewer on the 1,000,000-line demo database: view to first page, paging,
# a search that finds the last page, and the longest gap between repaints while rows load; then
# drill-through from a summary line against the same request made in the window, and Back.
set -euo pipefail
build="${RV_BENCH_BUILD:?RV_BENCH_BUILD names the bench build folder}"
source "$(dirname "$0")/../support/demo-db.sh"
db=$(demo_db)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
"$build/bench/viewer/rv-bench-viewer" "$db" "$@"
# Screenshots (--look) are the viewer's alone.
[[ " $* " == *" --look "* ]] || "$build/bench/viewer/rv-bench-drill" "$db"
