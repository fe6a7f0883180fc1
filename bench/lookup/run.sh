#!/usr/bin/env bash
# Times the product lookup over 100,000 products: grid loaded and shown, and type-ahead keys.
set -euo pipefail
build="${RV_BENCH_BUILD:?RV_BENCH_BUILD names the bench build folder}"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
"$build/bench/lookup/rv-bench-lookup" "$@"
