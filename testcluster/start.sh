#!/usr/bin/env bash
# Starts the local test clusters, seeds them with sample data, puts nginx in front of the
# one-node cluster and writes .state/env with the URLs and credentials.
#
#   testcluster/start.sh          one-node (9200) and three-node (9201-9203) OpenSearch,
#                                 one Elasticsearch node (9210), nginx
#   testcluster/start.sh --demo   only the one-node cluster + nginx
#
# A second run while everything is up only rewrites .state/env.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
STATE="$HERE/.state"
OS_TARGET="$HERE/.cache/target"
ES_TARGET="$HERE/.cache/es-target"
HEALTH_TIMEOUT=${ZT_CLUSTER_TIMEOUT:-180}

ONE_PORT=9200
ES_PORT=9210
THREE_PORTS=(9201 9202 9203)
BASIC_PORT=9281
APIKEY_PORT=9282
TLS_PORT=9283
NOSTATE_PORT=9284

BASIC_USER=zentavo
BASIC_PASS='basic-pass-4711'
APIKEY_ID=zt-test-key
APIKEY_SECRET='zt-api-secret-0815'

demo=0
for arg in "$@"; do
  case "$arg" in
    --demo) demo=1 ;;
    *) echo "usage: $0 [--demo]" >&2; exit 2 ;;
  esac
done

log() { echo "testcluster: [${SECONDS}s] $*"; }
die() { echo "testcluster: ERROR: $*" >&2; exit 1; }

for tool in java mvn curl nginx openssl; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/setup.sh installs it)"
done

mkdir -p "$STATE"

# ---------------------------------------------------------------- build the launcher
# build_launcher PROJECT_DIR TARGET_DIR
build_launcher() {
  local project=$1 target=$2
  local stamp="$target/.built"
  if [ -f "$stamp" ] && [ -z "$(find "$project/pom.xml" "$project/src" -newer "$stamp" -print -quit)" ]; then
    return 0
  fi
  log "building $(basename "$target") (maven)"
  rm -rf "$target/lib"
  if ! (cd "$project" && mvn -q -B package -DskipTests >"$STATE/maven.log" 2>&1); then
    tail -n 40 "$STATE/maven.log" >&2
    die "maven build failed (full output: $STATE/maven.log)"
  fi
  touch "$stamp"
}

# ---------------------------------------------------------------- JVM processes
alive() { # pidfile
  [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null
}

# start_cluster NAME HEAP MAIN_CLASS TARGET NODE_SPEC...   (NODE_SPEC = node:http:transport)
start_cluster() {
  local name=$1 heap=$2 main=$3 target=$4; shift 4
  local dir="$STATE/$name"
  local pidfile="$dir/jvm.pid"
  if alive "$pidfile"; then
    log "$name already running (pid $(cat "$pidfile"))"
    return 0
  fi
  local spec port
  for spec in "$@"; do
    port=$(echo "$spec" | cut -d: -f2)
    if curl -s -o /dev/null -m 2 "http://127.0.0.1:$port/"; then
      die "port $port already answers but $name is not ours (pid file $pidfile); stop that process first"
    fi
  done
  # Every fresh start begins from the same sample data.
  rm -rf "$dir"
  mkdir -p "$dir"
  local args=(--cluster "zt-$name" --dir "$dir")
  for spec in "$@"; do args+=(--node "$spec"); done
  log "starting $name cluster (${*})"
  setsid nohup java "-Xms${heap%%/*}" "-Xmx${heap##*/}" -XX:+UseSerialGC -Xss1m \
    -Djava.io.tmpdir="$dir" -Djava.awt.headless=true -Dfile.encoding=UTF-8 \
    -cp "$target/classes:$target/lib/*" "$main" "${args[@]}" \
    >"$dir/node.log" 2>&1 </dev/null &
  echo $! >"$pidfile"
  touch "$dir/.fresh"
}

# wait_health NAME PORT NODE_COUNT
wait_health() {
  local name=$1 port=$2 count=$3
  local dir="$STATE/$name" deadline=$((SECONDS + HEALTH_TIMEOUT)) body=""
  while :; do
    if ! alive "$dir/jvm.pid"; then
      echo "---- last lines of $dir/node.log ----" >&2
      tail -n 40 "$dir/node.log" >&2 || true
      die "$name cluster process exited during start"
    fi
    body=$(curl -s -m 5 "http://127.0.0.1:$port/_cluster/health?wait_for_status=yellow&wait_for_nodes=$count&timeout=2s" || true)
    case "$body" in
      *'"timed_out":false'*) break ;;
    esac
    if [ $SECONDS -ge $deadline ]; then
      echo "---- last health answer: ${body:-none}" >&2
      echo "---- last lines of $dir/node.log ----" >&2
      tail -n 40 "$dir/node.log" >&2 || true
      die "$name cluster not healthy (yellow or green, $count nodes) within ${HEALTH_TIMEOUT}s"
    fi
    sleep 1
  done
  log "$name cluster healthy: $(echo "$body" | grep -o '"status":"[a-z]*"')"
}

# ---------------------------------------------------------------- nginx
make_tls() {
  local tls="$STATE/tls"
  [ -s "$tls/ca.crt" ] && [ -s "$tls/server.crt" ] && [ -s "$tls/server.key" ] && return 0
  log "creating the test CA and the server certificate"
  rm -rf "$tls"; mkdir -p "$tls"
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Zentavo Test CA" \
    -keyout "$tls/ca.key" -out "$tls/ca.crt" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    >/dev/null 2>&1
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
    -keyout "$tls/server.key" -out "$tls/server.csr" >/dev/null 2>&1
  printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature,keyEncipherment" \
    "extendedKeyUsage=serverAuth" "subjectAltName=DNS:localhost,IP:127.0.0.1" >"$tls/server.ext"
  openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" -CAcreateserial \
    -days 825 -extfile "$tls/server.ext" -out "$tls/server.crt" >/dev/null 2>&1
  chmod 600 "$tls/ca.key" "$tls/server.key"
}

write_nginx_conf() {
  local ng="$STATE/nginx"
  mkdir -p "$ng/logs" "$ng/tmp"
  printf '%s:%s\n' "$BASIC_USER" "$(openssl passwd -apr1 "$BASIC_PASS")" >"$ng/htpasswd"
  chmod 600 "$ng/htpasswd"
  local key_header
  key_header="ApiKey $(printf '%s:%s' "$APIKEY_ID" "$APIKEY_SECRET" | base64 -w0)"
  cat >"$ng/nginx.conf" <<EOF
# Written by testcluster/start.sh; rewritten on every start.
user root;
worker_processes 1;
daemon on;
pid $ng/nginx.pid;
error_log $ng/logs/error.log warn;
events { worker_connections 256; }
http {
  access_log $ng/logs/access.log;
  client_body_temp_path $ng/tmp/body;
  proxy_temp_path $ng/tmp/proxy;
  fastcgi_temp_path $ng/tmp/fastcgi;
  uwsgi_temp_path $ng/tmp/uwsgi;
  scgi_temp_path $ng/tmp/scgi;
  client_max_body_size 100m;
  proxy_http_version 1.1;
  proxy_set_header Connection "";
  proxy_read_timeout 300s;
  proxy_buffering off;

  upstream opensearch { server 127.0.0.1:$ONE_PORT; keepalive 8; }

  map_hash_bucket_size 128;
  map \$http_authorization \$zt_apikey_ok {
    default 0;
    "$key_header" 1;
  }

  # Basic authentication
  server {
    listen 127.0.0.1:$BASIC_PORT;
    location / {
      auth_basic "zentavo-test";
      auth_basic_user_file $ng/htpasswd;
      error_page 401 = @unauthorized;
      proxy_set_header Authorization "";
      proxy_pass http://opensearch;
    }
    location @unauthorized {
      default_type application/json;
      return 401 '{"error":{"type":"security_exception","reason":"missing or invalid credentials"},"status":401}';
    }
  }

  # API-key authentication
  server {
    listen 127.0.0.1:$APIKEY_PORT;
    location / {
      default_type application/json;
      if (\$zt_apikey_ok = 0) {
        add_header WWW-Authenticate 'ApiKey' always;
        return 401 '{"error":{"type":"security_exception","reason":"missing or invalid API key"},"status":401}';
      }
      proxy_set_header Authorization "";
      proxy_pass http://opensearch;
    }
  }

  # The cluster state refused, as for a user without that privilege; everything else passes
  server {
    listen 127.0.0.1:$NOSTATE_PORT;
    location /_cluster/state {
      default_type application/json;
      return 403 '{"error":{"type":"security_exception","reason":"no permissions for [cluster:monitor/state]"},"status":403}';
    }
    location / {
      proxy_pass http://opensearch;
    }
  }

  # TLS with a certificate of the test CA
  server {
    listen 127.0.0.1:$TLS_PORT ssl;
    ssl_certificate $STATE/tls/server.crt;
    ssl_certificate_key $STATE/tls/server.key;
    location / {
      proxy_pass http://opensearch;
    }
  }
}
EOF
}

start_nginx() {
  local ng="$STATE/nginx"
  make_tls
  write_nginx_conf
  nginx -t -q -p "$ng" -e "$ng/logs/error.log" -c "$ng/nginx.conf" 2>"$ng/logs/check.log" || {
    cat "$ng/logs/check.log" >&2; die "nginx configuration rejected"; }
  if alive "$ng/nginx.pid"; then
    nginx -p "$ng" -e "$ng/logs/error.log" -c "$ng/nginx.conf" -s reload
    log "nginx reloaded (pid $(cat "$ng/nginx.pid"))"
  else
    nginx -p "$ng" -e "$ng/logs/error.log" -c "$ng/nginx.conf" || {
      tail -n 20 "$ng/logs/error.log" >&2; die "nginx did not start"; }
    log "nginx started (pid $(cat "$ng/nginx.pid"))"
  fi
}

# ---------------------------------------------------------------- main
start_ms=$(date +%s%N)
OS_MAIN=dev.zentavo.testcluster.LocalCluster
ES_MAIN=dev.zentavo.testcluster.es.LocalElasticsearch
build_launcher "$HERE" "$OS_TARGET"
[ $demo -eq 1 ] || build_launcher "$HERE/elasticsearch" "$ES_TARGET"
start_cluster one 256m/512m "$OS_MAIN" "$OS_TARGET" "zt-one-1:$ONE_PORT:9300"
if [ $demo -eq 0 ]; then
  start_cluster three 384m/768m "$OS_MAIN" "$OS_TARGET" "zt-three-1:${THREE_PORTS[0]}:9301" \
    "zt-three-2:${THREE_PORTS[1]}:9302" "zt-three-3:${THREE_PORTS[2]}:9303"
  start_cluster es 256m/512m "$ES_MAIN" "$ES_TARGET" "zt-es-1:$ES_PORT:9310"
fi

wait_health one "$ONE_PORT" 1
if [ -f "$STATE/one/.fresh" ]; then
  "$HERE/seed.sh" one "http://127.0.0.1:$ONE_PORT" || die "could not seed the one-node cluster"
  rm -f "$STATE/one/.fresh"
  log "one-node cluster seeded"
fi
if [ $demo -eq 0 ]; then
  wait_health three "${THREE_PORTS[0]}" 3
  if [ -f "$STATE/three/.fresh" ]; then
    "$HERE/seed.sh" three "http://127.0.0.1:${THREE_PORTS[0]}" || die "could not seed the three-node cluster"
    rm -f "$STATE/three/.fresh"
  fi
  wait_health es "$ES_PORT" 1
  if [ -f "$STATE/es/.fresh" ]; then
    "$HERE/seed.sh" one "http://127.0.0.1:$ES_PORT" || die "could not seed the Elasticsearch node"
    rm -f "$STATE/es/.fresh"
  fi
fi
start_nginx

umask 077
{
  echo "# Written by testcluster/start.sh"
  echo "export ZT_OS_URL=http://127.0.0.1:$ONE_PORT"
  if [ $demo -eq 0 ] || alive "$STATE/three/jvm.pid"; then
    echo "export ZT_OS3_URL=http://127.0.0.1:${THREE_PORTS[0]}"
  fi
  if [ $demo -eq 0 ] || alive "$STATE/es/jvm.pid"; then
    echo "export ZT_ES_URL=http://127.0.0.1:$ES_PORT"
  fi
  echo "export ZT_BASIC_URL=http://127.0.0.1:$BASIC_PORT"
  echo "export ZT_BASIC_USER=$BASIC_USER"
  echo "export ZT_BASIC_PASS='$BASIC_PASS'"
  echo "export ZT_APIKEY_URL=http://127.0.0.1:$APIKEY_PORT"
  echo "export ZT_APIKEY_ID=$APIKEY_ID"
  echo "export ZT_APIKEY_SECRET='$APIKEY_SECRET'"
  echo "export ZT_TLS_URL=https://127.0.0.1:$TLS_PORT"
  echo "export ZT_NOSTATE_URL=http://127.0.0.1:$NOSTATE_PORT"
  echo "export ZT_TLS_CA=$STATE/tls/ca.crt"
} >"$STATE/env.tmp"
mv "$STATE/env.tmp" "$STATE/env"
log "ready in $(( ($(date +%s%N) - start_ms) / 1000000 )) ms; environment in $STATE/env"
