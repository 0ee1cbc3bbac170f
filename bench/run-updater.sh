#!/usr/bin/env bash
# The updater's signature check and download, measured against references in the same run.
#   bench/run-updater.sh [--runs N] [--mb N]
# Verification: the program's check (update_bench_tool verify) and `minisign -V` on the same
# file, signature and key, run in turn N times; medians and their ratio are printed.
# Download: the program's download of the same file from a local HTTPS server into a file; the
# resident memory before it and the peak during it.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=7
mb=100
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --mb) mb=$2; shift 2 ;;
    *) echo "usage: run-updater.sh [--runs N] [--mb N]" >&2; exit 2 ;;
  esac
done

[ -f build/test/build.ninja ] || scripts/build.sh test
cmake --build build/test --target update_bench_tool >/dev/null
tool=build/test/update_bench_tool

work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
head -c "$((mb * 1024 * 1024))" /dev/urandom >"$work/package.deb"
minisign -G -W -p "$work/key.pub" -s "$work/key.sec" >/dev/null
minisign -S -s "$work/key.sec" -m "$work/package.deb" -x "$work/package.deb.minisig" >/dev/null
# Read once so both sides start from the page cache.
cat "$work/package.deb" >/dev/null

now_ms() { date +%s%3N; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
ours=()
reference=()
for ((i = 0; i < runs; i++)); do
  start=$(now_ms)
  "$tool" verify "$work/key.pub" "$work/package.deb.minisig" "$work/package.deb"
  ours+=($(($(now_ms) - start)))
  start=$(now_ms)
  minisign -V -q -p "$work/key.pub" -m "$work/package.deb" -x "$work/package.deb.minisig"
  reference+=($(($(now_ms) - start)))
  echo "run $((i + 1)): program ${ours[-1]} ms, minisign -V ${reference[-1]} ms" >&2
done
ours_ms=$(printf '%s\n' "${ours[@]}" | median)
reference_ms=$(printf '%s\n' "${reference[@]}" | median)
echo "signature check of ${mb} MB: program ${ours_ms} ms, minisign -V ${reference_ms} ms, ratio $(awk -v a="$ours_ms" -v b="$reference_ms" 'BEGIN {printf "%.2f", a / b}')x (target <= 1.2x)"

# A local HTTPS server (openssl) serving the same file.
openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 1 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$work/tls.key" -out "$work/tls.pem" 2>/dev/null
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(cd "$work" && exec openssl s_server -quiet -WWW -accept "127.0.0.1:$port" -cert tls.pem -key tls.key) >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
memory=$("$tool" download "https://127.0.0.1:$port/package.deb" "$work/tls.pem" "$work/downloaded.deb")
cmp -s "$work/package.deb" "$work/downloaded.deb" || { echo "download: the file differs" >&2; exit 1; }
read -r _ before _ peak <<<"$memory"
echo "download of ${mb} MB to disk: resident memory ${before} KiB before, peak ${peak} KiB during (+$(((peak - before) / 1024)) MiB)"
