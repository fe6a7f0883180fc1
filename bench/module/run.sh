#!/usr/bin/env bash
# Start-up: from process start to the host's {"ok": true} (window shown, every list filled).
set -euo pipefail
build=${RV_BENCH_BUILD:?bench/run sets RV_BENCH_BUILD}
exe="$build/module/raport-vanzari"
db="$build/demo-1m.db"
small="$build/demo-50k.db"
[ -f "$small" ] || "$build/demo/rv-demo-gen" "$small" --lines 50000 >/dev/null
python3 - "$exe" "$small" "$db" <<'PY'
import json, os, subprocess, sys, time
exe, files = sys.argv[1], [f for f in sys.argv[2:] if os.path.exists(f)]
env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
for path in files:
    times = []
    for _ in range(5):
        call = json.dumps({"Bconn": "Driver=SQLite3;Database=" + path,
                           "DataProgram": "2026-05-20T10:00:00", "Nsoc": ""})
        start = time.perf_counter()
        p = subprocess.Popen([exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, env=env)
        p.stdin.write((call + "\n").encode()); p.stdin.flush()
        answer = p.stdout.readline()
        times.append(time.perf_counter() - start)
        p.kill(); p.wait()
        assert json.loads(answer)["ok"], answer
    times.sort()
    print(f"start-up on {os.path.basename(path)}: median {times[2]*1000:.0f} ms "
          f"(min {times[0]*1000:.0f}, max {times[-1]*1000:.0f}); budget 500 ms")
PY
