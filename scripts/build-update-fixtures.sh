#!/usr/bin/env bash
# Builds what the self-update end-to-end tests need, into build/update-fixtures/ (incremental):
#   keys/release.key, keys/release.pub  a throw-away minisign key pair (made once, no password)
#   update-current/zentavo              the test program as released today (VERSION), whose web site is
#                                       the tests' local HTTPS server and whose updater trusts that key
#   update-next/zentavo                 the same program one minor version later
#   zentavo_<next>_amd64.deb            the next version's package (what the server offers)
# The two program builds sit beside build/test so ccache reuses its objects.
# Usage: build-update-fixtures.sh BASE_URL
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
base_url=${1:?usage: build-update-fixtures.sh BASE_URL}
out=build/update-fixtures
mkdir -p "$out/keys"

if [ ! -f "$out/keys/release.key" ]; then
  minisign -G -W -p "$out/keys/release.pub" -s "$out/keys/release.key" >/dev/null
fi
public_key=$(base64 -w0 "$out/keys/release.pub")

current=$(head -n1 VERSION)
IFS=. read -r major minor _patch <<<"$current"
next="$major.$((minor + 1)).0"

export CCACHE_NOHASHDIR=1
build_one() {
  local name=$1 version_file=$2
  local dir="build/$name"
  (cd ui && ZENTAVO_WEBSITE_BASE_URL="$base_url" ZENTAVO_VERSION_FILE="$version_file" \
    npx vite build --logLevel warn --outDir "$repo/$dir-ui")
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S host -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTAVO_WEBDRIVER=ON -DZENTAVO_TESTS=OFF \
      -DZENTAVO_UI_DIST="$repo/$dir-ui" -DZENTAVO_VERSION_FILE="$version_file" \
      -DZENTAVO_WEBSITE_BASE_URL="$base_url" -DZENTAVO_UPDATER_PUBLIC_KEY="$public_key" >/dev/null
  else
    cmake -S host -B "$dir" -DZENTAVO_WEBSITE_BASE_URL="$base_url" -DZENTAVO_UPDATER_PUBLIC_KEY="$public_key" >/dev/null
  fi
  cmake --build "$dir" --target zentavo >/dev/null
}

echo "$next" >"$out/NEXT_VERSION"
build_one update-current "$repo/VERSION"
build_one update-next "$repo/$out/NEXT_VERSION"
scripts/package.sh --build-dir build/update-next --out "$out" --no-lintian 2>/dev/null | tail -n1
