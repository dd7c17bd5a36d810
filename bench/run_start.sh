#!/usr/bin/env bash
# Time from `./run` to the title screen when the build is up to date (goal under 0.1 s), beside
# the program started by itself: build/bench/StartToFirstFrame starts each on an 80 x 25
# pseudo-terminal RUNS times and prints the medians (the frame complete is the title screen
# drawn whole). The script brings the build up to date first.
#
#   bench/run_start.sh [RUNS]   (default 20; needs the benchmarks built, as ./test does)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20}
bench=$here/build/bench/StartToFirstFrame
if [ ! -x "$bench" ]; then
    echo "$bench is missing: ./test, or cmake --build build --target StartToFirstFrame" >&2
    exit 1
fi
"$here/run" --version >/dev/null
echo "goal for ./run: the frame complete under 100 ms"
"$bench" "$here/run" "$runs"
"$bench" "$here/build/kartolino" "$runs"
