#!/usr/bin/env bash
# Interface layer: strict type check, lint, then the Vitest suites.
set -uo pipefail
cd "$(dirname "$0")/../ui"

failed=0
npx vue-tsc --noEmit -p tsconfig.json || { echo "ui: type check failed"; failed=$((failed + 1)); }
npx eslint . || { echo "ui: lint failed"; failed=$((failed + 1)); }

report=$(mktemp)
npx vitest run --reporter=default --reporter=json --outputFile.json="$report"
counts=$(node -e '
  const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  console.log(r.numPassedTests, r.numFailedTests + (r.numFailedTestSuites || 0));
' "$report" 2>/dev/null || echo "0 1")
rm -f "$report"
read -r p f <<<"$counts"
echo "LAYER ui: $p passed, $((f + failed)) failed"
[ $((f + failed)) -eq 0 ]
