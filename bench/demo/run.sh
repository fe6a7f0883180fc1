#!/usr/bin/env bash
# Times rv-demo-gen writing 1,000,000 document lines in the accounting year and 850,000 in the year
# before (budget: under 60 s) and leaves the file at
# $RV_BENCH_BUILD/demo-1m.db for the other benchmarks. A file newer than the tool is kept and not
# timed again; RV_DEMO_REGENERATE=1 makes it anyway.
set -euo pipefail
build=${RV_BENCH_BUILD:?"set RV_BENCH_BUILD to the benchmark build folder (bench/run does)"}
tool="$build/demo/rv-demo-gen"
db="$build/demo-1m.db"
budget=60

if [ ! -x "$tool" ]; then
    echo "demo: $tool is missing; build the rv-demo-gen target first" >&2
    exit 1
fi
if [ -f "$db" ] && [ "$db" -nt "$tool" ] && [ "${RV_DEMO_REGENERATE:-0}" != 1 ]; then
    echo "demo: $db is newer than rv-demo-gen, kept (RV_DEMO_REGENERATE=1 times it again)"
    exit 0
fi

start=$(date +%s%N)
"$tool" "$db" --lines 1000000
end=$(date +%s%N)
ms=$(((end - start) / 1000000))
printf 'demo: 1,000,000 lines and 850,000 of the year before in %d.%03d s (budget %d s)\n' $((ms / 1000)) $((ms % 1000)) "$budget"
if ((ms > budget * 1000)); then
    echo "demo: over budget" >&2
    exit 1
fi
