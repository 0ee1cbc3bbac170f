#!/usr/bin/env bash
# libFuzzer harnesses of the host (host/fuzz/), built with clang into build/fuzz.
#   fuzz-host.sh build                  configure and build every harness
#   fuzz-host.sh check                  each harness over its committed corpus, then a short run
#                                       (used by scripts/test-host.sh); prints "fuzz NAME: ok|FAILED"
#   fuzz-host.sh run NAME [SECONDS]     a long run of one harness (default 600 s) at the lowest
#                                       priority; new inputs go to build/fuzz/corpus/NAME, crashes
#                                       to build/fuzz/findings/NAME
# Harnesses: bridge_arguments url_and_path_scopes asset_paths body_chunks http_heads content_decoder
set -uo pipefail
cd "$(dirname "$0")/.."

build=build/fuzz
harnesses=(bridge_arguments url_and_path_scopes asset_paths body_chunks http_heads content_decoder)
check_runs=${ZENTAVO_FUZZ_CHECK_RUNS:-3000}

build_all() {
  command -v clang++ >/dev/null || { echo "fuzz: clang++ is not installed" >&2; return 1; }
  if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S host -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTAVO_FUZZ=ON \
      >/dev/null || return 1
  fi
  cmake --build "$build" --target "${harnesses[@]/#/fuzz_}"
}

case "${1:-}" in
  build) build_all ;;
  check)
    build_all || exit 1
    failed=0
    for name in "${harnesses[@]}"; do
      scratch=$(mktemp -d)
      if "$build/fuzz/fuzz_$name" -runs="$check_runs" -max_len=4096 -artifact_prefix="$scratch/" "$scratch" \
        "host/fuzz/corpus/$name" >"$scratch/log" 2>&1; then
        echo "fuzz $name: ok"
      else
        echo "fuzz $name: FAILED"
        tail -n 40 "$scratch/log"
        failed=1
      fi
      rm -rf "$scratch"
    done
    exit $failed
    ;;
  run)
    name=${2:?usage: fuzz-host.sh run NAME [SECONDS]}
    seconds=${3:-600}
    build_all || exit 1
    mkdir -p "$build/corpus/$name" "$build/findings/$name"
    exec nice -n 19 "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$name/" "$build/corpus/$name" "host/fuzz/corpus/$name"
    ;;
  *)
    sed -n '2,10p' "$0"
    exit 2
    ;;
esac
