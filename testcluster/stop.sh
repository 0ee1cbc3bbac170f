#!/usr/bin/env bash
# Stops nginx and the cluster JVMs started by start.sh. Safe when nothing runs.
#   testcluster/stop.sh                 everything of this state folder
#   testcluster/stop.sh --only a,b      only the named clusters; nginx stops with the last one
# Keeps the built launcher, the test CA and .state/env for the next start.
set -uo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
STATE="$HERE/.state"

log() { echo "testcluster: $*"; }

# stop_pid PIDFILE WHAT SECONDS: SIGTERM, wait, then SIGKILL as a last resort
stop_pid() {
  local pidfile=$1 what=$2 wait_s=$3 pid i
  [ -f "$pidfile" ] || return 0
  pid=$(cat "$pidfile" 2>/dev/null)
  if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
    rm -f "$pidfile"
    return 0
  fi
  kill -TERM "$pid" 2>/dev/null
  for ((i = 0; i < wait_s * 10; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    log "$what (pid $pid) did not stop in ${wait_s}s; killing it"
    kill -KILL "$pid" 2>/dev/null
    sleep 0.5
  fi
  rm -f "$pidfile"
  log "$what stopped"
}

ALL_CLUSTERS=(elasticsearch9 elasticsearch8 opensearch3 es three one)
chosen=("${ALL_CLUSTERS[@]}")
if [ $# -gt 0 ]; then
  if [ "$1" != --only ] || [ $# -ne 2 ]; then
    echo "usage: $0 [--only NAME[,NAME...]]  (names: ${ALL_CLUSTERS[*]})" >&2
    exit 2
  fi
  IFS=, read -r -a chosen <<<"$2"
fi

for name in "${chosen[@]}"; do
  case " ${ALL_CLUSTERS[*]} " in
    *" $name "*) ;;
    *) echo "testcluster: unknown cluster $name (names: ${ALL_CLUSTERS[*]})" >&2; exit 2 ;;
  esac
done
for name in "${chosen[@]}"; do
  stop_pid "$STATE/$name/jvm.pid" "$name cluster" 40
done

for name in "${ALL_CLUSTERS[@]}"; do
  pidfile="$STATE/$name/jvm.pid"
  if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile" 2>/dev/null)" 2>/dev/null; then
    log "nginx keeps running for the clusters still up"
    exit 0
  fi
done

NG="$STATE/nginx"
if [ -f "$NG/nginx.pid" ] && kill -0 "$(cat "$NG/nginx.pid" 2>/dev/null)" 2>/dev/null; then
  nginx -p "$NG" -e "$NG/logs/error.log" -c "$NG/nginx.conf" -s quit 2>/dev/null || true
  log "nginx stopping"
fi
stop_pid "$NG/nginx.pid" nginx 10
exit 0
