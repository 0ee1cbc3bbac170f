#!/usr/bin/env bash
# Installs what building and testing need, skipping what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

DEBIAN_PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format clang libclang-rt-14-dev
  libwebkit2gtk-4.1-dev webkit2gtk-driver
  libcurl4-openssl-dev libbrotli-dev zlib1g-dev brotli libsecret-1-dev libsodium-dev nlohmann-json3-dev
  minisign lintian dpkg-dev
  libgtest-dev googletest
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools xdg-utils desktop-file-utils
  nginx-light openssl curl ca-certificates
  nodejs npm maven default-jdk-headless
)

missing=()
for p in "${DEBIAN_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js and Maven may come from outside Debian on developer machines; only install when absent.
command -v node >/dev/null && missing=("${missing[@]/nodejs}") && missing=("${missing[@]/npm}")
command -v mvn >/dev/null && missing=("${missing[@]/maven}")
command -v java >/dev/null && missing=("${missing[@]/default-jdk-headless}")
filtered=()
for p in "${missing[@]}"; do [ -n "$p" ] && filtered+=("$p"); done
if [ ${#filtered[@]} -gt 0 ]; then
  echo "setup: installing ${filtered[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${filtered[@]}" >/dev/null
fi

npm_ci() {
  local dir=$1
  [ -f "$dir/package-lock.json" ] || return 0
  local stamp="$dir/node_modules/.zentavo-lock"
  if [ ! -f "$stamp" ] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$stamp"
  fi
}
npm_ci ui
npm_ci e2e
