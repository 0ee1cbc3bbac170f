#!/usr/bin/env bash
# Builds the installable Debian package of the release program:
#   build/package/zentavo_<version>_amd64.deb
# Usage: package.sh [--build-dir DIR] [--out DIR] [--no-lintian]
#   --build-dir DIR  package the program already built in DIR (default: build the release
#                    program with scripts/build.sh into build/release)
#   --out DIR        where the package goes (default: build/package)
# The web site and the updater's key are build settings (see README.md): set
# ZENTAVO_WEBSITE_BASE_URL and ZENTAVO_UPDATER_PUBLIC_KEY for a release that updates itself.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

build_dir=""
out_dir="$repo/build/package"
run_lintian=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir=$(realpath "$2"); shift 2 ;;
    --out) mkdir -p "$2"; out_dir=$(realpath "$2"); shift 2 ;;
    --no-lintian) run_lintian=0; shift ;;
    *) echo "usage: package.sh [--build-dir DIR] [--out DIR] [--no-lintian]" >&2; exit 2 ;;
  esac
done
if [ -z "$build_dir" ]; then
  scripts/build.sh release
  build_dir="$repo/build/release"
fi

program="$build_dir/zentavo"
[ -x "$program" ] || { echo "package.sh: no program at $program" >&2; exit 1; }
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
version=$(head -n1 "$(cache_value ZENTAVO_VERSION_FILE)")
app_id=$(cache_value ZENTAVO_APP_ID)
website=$(cache_value ZENTAVO_WEBSITE_BASE_URL | sed 's:/*$::')
if grep -q '^ZENTAVO_WEBDRIVER:BOOL=ON' "$build_dir/CMakeCache.txt"; then
  echo "package.sh: note: $build_dir is a test build (WebDriver automation compiled in); never ship it" >&2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
doc="$root/usr/share/doc/zentavo"
install -d "$root/DEBIAN" "$root/usr/bin" "$root/usr/share/applications" "$root/usr/share/metainfo" "$doc"

install -m 0755 "$program" "$root/usr/bin/zentavo"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/zentavo"
install -D -m 0644 packaging/linux/zentavo.1 "$root/usr/share/man/man1/zentavo.1"
gzip -9n "$root/usr/share/man/man1/zentavo.1"
install -m 0644 "packaging/linux/$app_id.desktop" "$root/usr/share/applications/$app_id.desktop"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(date -u +%Y-%m-%d -d "@$(git log -1 --format=%ct 2>/dev/null || date +%s)")/" \
  "packaging/linux/$app_id.metainfo.xml.in" >"$work/metainfo.xml"
install -m 0644 "$work/metainfo.xml" "$root/usr/share/metainfo/$app_id.metainfo.xml"
install -D -m 0644 "packaging/icons/$app_id.svg" "$root/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
for png in packaging/icons/"$app_id"-*.png; do
  size=${png##*-}; size=${size%.png}
  install -D -m 0644 "$png" "$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
done
if [ -n "$website" ]; then
  sed "s|@HOMEPAGE@|$website|" packaging/linux/copyright >"$doc/copyright"
else
  grep -v '^Source: @HOMEPAGE@' packaging/linux/copyright >"$doc/copyright"
fi
chmod 0644 "$doc/copyright"
printf 'zentavo (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- Zentavo developers <dev@zentavo.invalid>  %s\n' \
  "$version" "$version" "$(date -u -R -d "@$(git log -1 --format=%ct 2>/dev/null || date +%s)")" | gzip -9n >"$doc/changelog.gz"
chmod 0644 "$doc/changelog.gz"

# Depends: the libraries the program links, as dpkg-shlibdeps maps them to packages.
mkdir -p "$work/shlibs/debian"
printf 'Source: zentavo\n\nPackage: zentavo\nArchitecture: amd64\n' >"$work/shlibs/debian/control"
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O "$root/usr/bin/zentavo" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

installed_size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
{
  echo "Package: zentavo"
  echo "Version: $version"
  echo "Architecture: amd64"
  echo "Maintainer: Zentavo developers <dev@zentavo.invalid>"
  echo "Installed-Size: $installed_size"
  echo "Depends: $depends"
  # The interface shows emoji (the lock glyph) and Chinese and Japanese texts; without these
  # fonts they render as boxes.
  echo "Recommends: fonts-noto-color-emoji, fonts-noto-cjk"
  echo "Section: database"
  echo "Priority: optional"
  [ -n "$website" ] && echo "Homepage: $website"
  echo "Description: desktop client for Elasticsearch and OpenSearch clusters"
  echo " Zentavo lets you search, inspect and administer Elasticsearch and"
  echo " OpenSearch clusters: saved cluster addresses, a visual query constructor,"
  echo " raw REST requests with templates, query history, JSON compare and a view"
  echo " of nodes, indexes and shards."
} >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

mkdir -p "$out_dir"
deb="$out_dir/zentavo_${version}_amd64.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "package.sh: $deb"
if [ "$run_lintian" = 1 ]; then
  command -v lintian >/dev/null || { echo "package.sh: lintian is not installed" >&2; exit 1; }
  # Errors fail the script; the warnings that stay are explained in README.md.
  lintian --fail-on error "$deb"
fi
