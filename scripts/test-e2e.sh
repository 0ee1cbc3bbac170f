#!/usr/bin/env bash
# End-to-end layer: starts the test clusters (when testcluster/ provides them), runs e2e/ against
# build/test/zentavo, always stops the clusters, and ends with the layer's summary line.
#   scripts/test-e2e.sh [FILE or PART-OF-NAME …]   (run only matching test files)
# ZT_E2E_CLUSTER=0 skips starting and stopping the clusters (tests that need them are skipped,
# or use a cluster you started yourself: export its testcluster/.state/env first).
set -uo pipefail
cd "$(dirname "$0")/.."

summary_line() { echo "LAYER e2e: $1 passed, $2 failed"; }

cluster_started=0
stop_cluster() {
  if [ "$cluster_started" -eq 1 ] && [ -x testcluster/stop.sh ]; then
    cluster_started=0
    testcluster/stop.sh || echo "e2e: testcluster/stop.sh failed" >&2
  fi
}
trap stop_cluster EXIT
trap 'stop_cluster; exit 130' INT TERM

if [ ! -x build/test/zentavo ] && [ -z "${ZT_APP_BINARY:-}" ]; then
  echo "e2e: build/test/zentavo is missing (run scripts/build.sh test)"
  summary_line 0 1
  exit 1
fi

if [ -x testcluster/start.sh ] && [ "${ZT_E2E_CLUSTER:-1}" != 0 ]; then
  cluster_started=1
  if ! testcluster/start.sh; then
    echo "e2e: testcluster/start.sh failed"
    stop_cluster
    summary_line 0 1
    exit 1
  fi
  if [ -f testcluster/.state/env ]; then
    set -a
    # shellcheck disable=SC1091
    . testcluster/.state/env
    set +a
  fi
fi

# The self-update tests drive two extra builds of the program; they are made here, outside the
# tests' time limit (incremental: nothing to do when they are up to date).
wants_update_fixtures=1
if [ "$#" -gt 0 ]; then
  wants_update_fixtures=0
  for arg in "$@"; do case "$arg" in *updater*) wants_update_fixtures=1 ;; esac; done
fi
if [ "$wants_update_fixtures" -eq 1 ]; then
  if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$PWD" CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
  fi
  scripts/build-update-fixtures.sh https://127.0.0.1:9291 || echo "e2e: building the self-update test programs failed" >&2
fi

summary=$(mktemp)
(cd e2e && node --import tsx run.ts --summary "$summary" "$@")
rc=$?
read -r passed failed <"$summary" 2>/dev/null || { passed=0; failed=1; }
rm -f "$summary"
if [ "$rc" -ne 0 ] && [ "${failed:-0}" -eq 0 ]; then failed=1; fi

stop_cluster
summary_line "${passed:-0}" "${failed:-1}"
[ "${failed:-1}" -eq 0 ]
