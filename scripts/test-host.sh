#!/usr/bin/env bash
# Host layer: builds the test build when needed, runs the GoogleTest suites through CTest and
# ends with one line "LAYER host: P passed, F failed".
set -uo pipefail
cd "$(dirname "$0")/.."

build=build/test
failed_build=0
if [ ! -f ui/dist/index.html ]; then
  (cd ui && npx vite build --logLevel warn) || failed_build=1
fi
if [ $failed_build -eq 0 ]; then
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S host -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTAVO_WEBDRIVER=ON -DZENTAVO_TESTS=ON \
      || failed_build=1
  fi
  [ $failed_build -eq 0 ] && { cmake --build "$build" || failed_build=1; }
fi
if [ $failed_build -ne 0 ]; then
  echo "host: build failed"
  echo "LAYER host: 0 passed, 1 failed"
  exit 1
fi

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
GTEST_OUTPUT="json:$reports/" ctest --test-dir "$build" --output-on-failure
ctest_status=$?

counts=$(python3 - "$reports" <<'PY'
import json, os, sys
passed = failed = 0
for name in os.listdir(sys.argv[1]):
    with open(os.path.join(sys.argv[1], name)) as f:
        report = json.load(f)
    for suite in report.get("testsuites", []):
        for case in suite.get("testsuite", []):
            # Test listings (written during test discovery) carry no result.
            if case.get("result") != "COMPLETED" or case.get("status") == "NOTRUN":
                continue
            if case.get("failures"):
                failed += 1
            else:
                passed += 1
print(passed, failed)
PY
) || counts="0 1"
read -r p f <<<"$counts"
# A test that crashed writes no report: count the CTest failure instead.
if [ "$ctest_status" -ne 0 ] && [ "$f" -eq 0 ]; then f=1; fi

# Each fuzzing harness runs briefly from its committed corpus and counts as one test.
fuzz_log=$(mktemp)
scripts/fuzz-host.sh check 2>&1 | tee "$fuzz_log"
fuzz_status=${PIPESTATUS[0]}
fuzz_ok=$(grep -c '^fuzz .*: ok$' "$fuzz_log")
fuzz_failed=$(grep -c '^fuzz .*: FAILED$' "$fuzz_log")
if [ "$fuzz_status" -ne 0 ] && [ "$fuzz_failed" -eq 0 ]; then fuzz_failed=1; fi
rm -f "$fuzz_log"
p=$((p + fuzz_ok))
f=$((f + fuzz_failed))
echo "LAYER host: $p passed, $f failed"
[ "$f" -eq 0 ]
