#!/usr/bin/env bash
# Builds the interface into ui/dist, then the host with the interface embedded.
#   build.sh release   the release binary: build/release/zentavo
#   build.sh test      the test build with WebDriver automation: build/test/zentavo
#   build.sh all       both (default)
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}

(cd ui && npx vite build --logLevel warn)

# The web site and the updater's public key are build settings read from the environment
# (ZENTAVO_WEBSITE_BASE_URL, ZENTAVO_UPDATER_PUBLIC_KEY); the interface and the host get the same.
site_settings=(-DZENTAVO_WEBSITE_BASE_URL="${ZENTAVO_WEBSITE_BASE_URL:-}" -DZENTAVO_UPDATER_PUBLIC_KEY="${ZENTAVO_UPDATER_PUBLIC_KEY:-}")

configure_and_build() {
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S host -B "$dir" -G Ninja "$@" "${site_settings[@]}"
  elif ! grep -qxF "ZENTAVO_WEBSITE_BASE_URL:STRING=${ZENTAVO_WEBSITE_BASE_URL:-}" "$dir/CMakeCache.txt" ||
       ! grep -qxF "ZENTAVO_UPDATER_PUBLIC_KEY:STRING=${ZENTAVO_UPDATER_PUBLIC_KEY:-}" "$dir/CMakeCache.txt"; then
    cmake -S host -B "$dir" "${site_settings[@]}" >/dev/null
  fi
  cmake --build "$dir"
}

case "$what" in
  release) configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DZENTAVO_WEBDRIVER=OFF ;;
  test) configure_and_build build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTAVO_WEBDRIVER=ON -DZENTAVO_TESTS=ON ;;
  all)
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DZENTAVO_WEBDRIVER=OFF
    configure_and_build build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTAVO_WEBDRIVER=ON -DZENTAVO_TESTS=ON
    ;;
  *) echo "usage: build.sh [release|test|all]" >&2; exit 2 ;;
esac
