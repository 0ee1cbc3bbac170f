#!/usr/bin/env bash
# Host benchmarks: start-up, memory and bridge throughput, each against a reference measured in
# the same run. Prints numbers and ratios; never fails on a slow result.
#   bench/run-host.sh [--runs N] [--mb N] [startup] [memory] [throughput]
set -euo pipefail
cd "$(dirname "$0")/.."

[ -x build/test/zentavo ] || scripts/build.sh test
mkdir -p build/bench
if [ ! -x build/bench/bare-window ] || [ bench/bare-window/main.cpp -nt build/bench/bare-window ]; then
  # shellcheck disable=SC2046
  g++ -std=c++20 -O2 -Wall -Wextra -o build/bench/bare-window bench/bare-window/main.cpp \
    $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)
fi
[ -d e2e/node_modules ] || (cd e2e && npm ci --no-audit --no-fund --loglevel=error)
cd e2e
exec node --import tsx ../bench/host-bench.ts "$@"
