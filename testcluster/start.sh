#!/usr/bin/env bash
# Starts the local test clusters, seeds them with sample data, puts nginx in front of the
# one-node clusters and writes .state/env with the URLs and credentials.
#
#   testcluster/start.sh                  every cluster below, nginx
#   testcluster/start.sh --demo           only the one-node OpenSearch 2 cluster + nginx
#   testcluster/start.sh --only a,b       only the named clusters (+ their nginx fronts)
#
# Clusters: one (OpenSearch 2, 9200), three (OpenSearch 2, three nodes, 9201-9203),
# es (Elasticsearch 7, 9210), opensearch3 (OpenSearch 3, 9220), elasticsearch8 (Elasticsearch 8,
# 9230), elasticsearch9 (Elasticsearch 9, 9240). A second run while they are up only waits for health, reloads nginx and rewrites
# .state/env, which lists every cluster of this state folder that runs.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
STATE="$HERE/.state"
OS_TARGET="$HERE/.cache/target"
ES_TARGET="$HERE/.cache/es-target"
OS3_TARGET="$HERE/.cache/os3-target"
ES8_TARGET="$HERE/.cache/es8-target"
ES9_TARGET="$HERE/.cache/es9-target"
HEALTH_TIMEOUT=${ZT_CLUSTER_TIMEOUT:-180}

ONE_PORT=9200
ES_PORT=9210
THREE_PORTS=(9201 9202 9203)
OS3_PORT=9220
ES8_PORT=9230
ES9_PORT=9240
BASIC_PORT=9281
APIKEY_PORT=9282
TLS_PORT=9283
NOSTATE_PORT=9284
OS3_BASIC_PORT=9221
OS3_APIKEY_PORT=9222
ES8_BASIC_PORT=9231
ES8_APIKEY_PORT=9232
ES9_BASIC_PORT=9241
ES9_APIKEY_PORT=9242

ALL_CLUSTERS=(one three es opensearch3 elasticsearch8 elasticsearch9)

BASIC_USER=zentavo
BASIC_PASS='basic-pass-4711'
APIKEY_ID=zt-test-key
APIKEY_SECRET='zt-api-secret-0815'

usage() { echo "usage: $0 [--demo | --only NAME[,NAME...]]  (names: ${ALL_CLUSTERS[*]})" >&2; exit 2; }
chosen=("${ALL_CLUSTERS[@]}")
while [ $# -gt 0 ]; do
  case "$1" in
    --demo) chosen=(one) ;;
    --only)
      [ $# -ge 2 ] || usage
      IFS=, read -r -a chosen <<<"$2"
      shift
      ;;
    *) usage ;;
  esac
  shift
done
[ ${#chosen[@]} -gt 0 ] || usage
for name in "${chosen[@]}"; do
  case " ${ALL_CLUSTERS[*]} " in *" $name "*) ;; *) echo "unknown cluster: $name" >&2; usage ;; esac
done
wanted() { case " ${chosen[*]} " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }

log() { echo "testcluster: [${SECONDS}s] $*"; }
die() { echo "testcluster: ERROR: $*" >&2; exit 1; }

for tool in java mvn curl nginx openssl; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/setup.sh installs it)"
done

mkdir -p "$STATE"

# ---------------------------------------------------------------- Java
# find_java MIN_FEATURE: prints the java binary of the first JDK with that feature version or newer:
# $ZT_JAVA_HOME, $JAVA_HOME, java on the PATH, then every JDK under /usr/lib/jvm (newest first).
java_feature() { # JAVA_BINARY -> feature version (17, 21, 25, ...)
  "$1" -XshowSettings:properties -version 2>&1 | sed -n 's/^ *java\.specification\.version = \([0-9]*\).*/\1/p' | head -n 1
}
find_java() {
  local min=$1 candidate feature
  local candidates=()
  [ -n "${ZT_JAVA_HOME:-}" ] && candidates+=("$ZT_JAVA_HOME/bin/java")
  [ -n "${JAVA_HOME:-}" ] && candidates+=("$JAVA_HOME/bin/java")
  command -v java >/dev/null && candidates+=("$(command -v java)")
  for candidate in $(ls -d /usr/lib/jvm/*/bin/java 2>/dev/null | sort -rV); do candidates+=("$candidate"); done
  for candidate in "${candidates[@]}"; do
    [ -x "$candidate" ] && [ -x "$(dirname "$candidate")/javac" ] || continue
    feature=$(java_feature "$candidate")
    if [ -n "$feature" ] && [ "$feature" -ge "$min" ]; then
      echo "$candidate"
      return 0
    fi
  done
  return 1
}
java_home_of() { dirname "$(dirname "$(readlink -f "$1")")"; }

# The OpenSearch 2 and Elasticsearch 7/8 nodes run on the java of the PATH, as they always have.
JAVA17=$(command -v java)
[ "$(java_feature "$JAVA17")" -ge 17 ] 2>/dev/null || die "$JAVA17 is older than Java 17 (scripts/setup.sh installs a JDK 17)"
JAVA21=""
for name in opensearch3 elasticsearch9; do
  wanted "$name" || continue
  JAVA21=$(find_java 21) || die "$name needs a JDK 21 or newer: none found in \$ZT_JAVA_HOME, \$JAVA_HOME, the PATH or /usr/lib/jvm"
  break
done

# ---------------------------------------------------------------- build the launcher
# build_launcher PROJECT_DIR TARGET_DIR JAVA
build_launcher() {
  local project=$1 target=$2 java=$3
  local stamp="$target/.built"
  if [ -f "$stamp" ] && [ -z "$(find "$project/pom.xml" "$project/src" -newer "$stamp" -print -quit)" ]; then
    return 0
  fi
  log "building $(basename "$target") (maven, $(java_home_of "$java"))"
  rm -rf "$target/lib" "$target/modules"
  if ! (cd "$project" && JAVA_HOME=$(java_home_of "$java") mvn -q -B package -DskipTests >"$STATE/maven.log" 2>&1); then
    tail -n 40 "$STATE/maven.log" >&2
    die "maven build of $(basename "$project") failed (full output: $STATE/maven.log)"
  fi
  touch "$stamp"
}

# ---------------------------------------------------------------- JVM processes
alive() { # pidfile
  [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null
}

# start_cluster NAME JAVA HEAP MAIN_CLASS TARGET NODE_SPEC... [-- EXTRA_ARGS...]
# (NODE_SPEC = node:http:transport)
start_cluster() {
  local name=$1 java=$2 heap=$3 main=$4 target=$5; shift 5
  local extra=() specs=()
  while [ $# -gt 0 ]; do
    if [ "$1" = -- ]; then shift; extra=("$@"); break; fi
    specs+=("$1"); shift
  done
  set -- "${specs[@]}"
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
  args+=("${extra[@]}")
  log "starting $name cluster (${*})"
  setsid nohup "$java" "-Xms${heap%%/*}" "-Xmx${heap##*/}" -XX:+UseSerialGC -Xss1m \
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

# The fronts: an upstream for each one-node cluster that runs with fronts, Basic and API-key
# servers for each of them, TLS and the refused cluster state for the OpenSearch 2 node.
nginx_upstream() { # NAME PORT
  printf '  upstream %s { server 127.0.0.1:%s; keepalive 8; }\n' "$1" "$2"
}

nginx_basic_server() { # PORT UPSTREAM
  cat <<EOF
  # Basic authentication -> $2
  server {
    listen 127.0.0.1:$1;
    location / {
      auth_basic "zentavo-test";
      auth_basic_user_file $STATE/nginx/htpasswd;
      error_page 401 = @unauthorized;
      proxy_set_header Authorization "";
      proxy_pass http://$2;
    }
    location @unauthorized {
      default_type application/json;
      return 401 '{"error":{"type":"security_exception","reason":"missing or invalid credentials"},"status":401}';
    }
  }
EOF
}

nginx_apikey_server() { # PORT UPSTREAM
  cat <<EOF
  # API-key authentication -> $2
  server {
    listen 127.0.0.1:$1;
    location / {
      default_type application/json;
      if (\$zt_apikey_ok = 0) {
        add_header WWW-Authenticate 'ApiKey' always;
        return 401 '{"error":{"type":"security_exception","reason":"missing or invalid API key"},"status":401}';
      }
      proxy_set_header Authorization "";
      proxy_pass http://$2;
    }
  }
EOF
}

nginx_nostate_server() { # PORT UPSTREAM
  cat <<EOF
  # The cluster state refused, as for a user without that privilege; everything else passes -> $2
  server {
    listen 127.0.0.1:$1;
    location /_cluster/state {
      default_type application/json;
      return 403 '{"error":{"type":"security_exception","reason":"no permissions for [cluster:monitor/state]"},"status":403}';
    }
    location / {
      proxy_pass http://$2;
    }
  }
EOF
}

nginx_tls_server() { # PORT UPSTREAM
  cat <<EOF
  # TLS with a certificate of the test CA -> $2
  server {
    listen 127.0.0.1:$1 ssl;
    ssl_certificate $STATE/tls/server.crt;
    ssl_certificate_key $STATE/tls/server.key;
    location / {
      proxy_pass http://$2;
    }
  }
EOF
}

# write_nginx_conf CLUSTER...: the fronts of the named clusters (clusters without fronts add none)
write_nginx_conf() {
  local ng="$STATE/nginx" name
  mkdir -p "$ng/logs" "$ng/tmp"
  printf '%s:%s\n' "$BASIC_USER" "$(openssl passwd -apr1 "$BASIC_PASS")" >"$ng/htpasswd"
  chmod 600 "$ng/htpasswd"
  local key_header
  key_header="ApiKey $(printf '%s:%s' "$APIKEY_ID" "$APIKEY_SECRET" | base64 -w0)"
  {
    cat <<EOF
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

  map_hash_bucket_size 128;
  map \$http_authorization \$zt_apikey_ok {
    default 0;
    "$key_header" 1;
  }

EOF
    for name in "$@"; do
      case "$name" in
        one)
          nginx_upstream opensearch "$ONE_PORT"
          nginx_basic_server "$BASIC_PORT" opensearch
          nginx_apikey_server "$APIKEY_PORT" opensearch
          nginx_tls_server "$TLS_PORT" opensearch
          nginx_nostate_server "$NOSTATE_PORT" opensearch
          ;;
        opensearch3)
          nginx_upstream opensearch3 "$OS3_PORT"
          nginx_basic_server "$OS3_BASIC_PORT" opensearch3
          nginx_apikey_server "$OS3_APIKEY_PORT" opensearch3
          ;;
        elasticsearch8)
          nginx_upstream elasticsearch8 "$ES8_PORT"
          nginx_basic_server "$ES8_BASIC_PORT" elasticsearch8
          nginx_apikey_server "$ES8_APIKEY_PORT" elasticsearch8
          ;;
        elasticsearch9)
          nginx_upstream elasticsearch9 "$ES9_PORT"
          nginx_basic_server "$ES9_BASIC_PORT" elasticsearch9
          nginx_apikey_server "$ES9_APIKEY_PORT" elasticsearch9
          ;;
      esac
    done
    echo "}"
  } >"$ng/nginx.conf"
}

start_nginx() { # CLUSTER... (the running ones)
  local ng="$STATE/nginx"
  make_tls
  write_nginx_conf "$@"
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

# ---------------------------------------------------------------- the clusters
OS_MAIN=dev.zentavo.testcluster.LocalCluster
ES_MAIN=dev.zentavo.testcluster.es.LocalElasticsearch
OS3_MAIN=dev.zentavo.testcluster.os3.LocalOpenSearch3
ES8_MAIN=dev.zentavo.testcluster.es8.LocalElasticsearch8
ES9_MAIN=dev.zentavo.testcluster.es9.LocalElasticsearch9

launch() { # NAME: builds the launcher when needed and starts the JVM
  case "$1" in
    one)
      build_launcher "$HERE" "$OS_TARGET" "$JAVA17"
      start_cluster one "$JAVA17" 256m/512m "$OS_MAIN" "$OS_TARGET" "zt-one-1:$ONE_PORT:9300" ;;
    three)
      build_launcher "$HERE" "$OS_TARGET" "$JAVA17"
      start_cluster three "$JAVA17" 384m/768m "$OS_MAIN" "$OS_TARGET" "zt-three-1:${THREE_PORTS[0]}:9301" \
        "zt-three-2:${THREE_PORTS[1]}:9302" "zt-three-3:${THREE_PORTS[2]}:9303" ;;
    es)
      build_launcher "$HERE/elasticsearch" "$ES_TARGET" "$JAVA17"
      start_cluster es "$JAVA17" 256m/512m "$ES_MAIN" "$ES_TARGET" "zt-es-1:$ES_PORT:9310" ;;
    opensearch3)
      build_launcher "$HERE/opensearch3" "$OS3_TARGET" "$JAVA21"
      start_cluster opensearch3 "$JAVA21" 256m/512m "$OS3_MAIN" "$OS3_TARGET" "zt-opensearch3-1:$OS3_PORT:9320" ;;
    elasticsearch8)
      build_launcher "$HERE/elasticsearch8" "$ES8_TARGET" "$JAVA17"
      start_cluster elasticsearch8 "$JAVA17" 256m/512m "$ES8_MAIN" "$ES8_TARGET" "zt-elasticsearch8-1:$ES8_PORT:9330" \
        -- --netty4 "$ES8_TARGET/modules/transport-netty4" ;;
    elasticsearch9)
      build_launcher "$HERE/elasticsearch9" "$ES9_TARGET" "$JAVA21"
      start_cluster elasticsearch9 "$JAVA21" 256m/512m "$ES9_MAIN" "$ES9_TARGET" "zt-elasticsearch9-1:$ES9_PORT:9340" \
        -- --modules "$ES9_TARGET/modules" ;;
  esac
}

ready() { # NAME: waits for health and seeds a fresh start
  local name=$1 port nodes=1 data=one
  case "$name" in
    one) port=$ONE_PORT ;;
    three) port=${THREE_PORTS[0]}; nodes=3; data=three ;;
    es) port=$ES_PORT ;;
    opensearch3) port=$OS3_PORT ;;
    elasticsearch8) port=$ES8_PORT ;;
    elasticsearch9) port=$ES9_PORT ;;
  esac
  wait_health "$name" "$port" "$nodes"
  if [ -f "$STATE/$name/.fresh" ]; then
    "$HERE/seed.sh" "$data" "http://127.0.0.1:$port" || die "could not seed the $name cluster"
    rm -f "$STATE/$name/.fresh"
    log "$name cluster seeded"
  fi
}

# The environment of every cluster of this state folder that runs (also ones started earlier
# with other --only names).
write_env() { # CLUSTER... (the running ones)
  local name fronts=0
  echo "# Written by testcluster/start.sh"
  for name in "$@"; do
    case "$name" in
      one)
        fronts=1
        echo "export ZT_OS_URL=http://127.0.0.1:$ONE_PORT"
        echo "export ZT_BASIC_URL=http://127.0.0.1:$BASIC_PORT"
        echo "export ZT_APIKEY_URL=http://127.0.0.1:$APIKEY_PORT"
        echo "export ZT_TLS_URL=https://127.0.0.1:$TLS_PORT"
        echo "export ZT_TLS_CA=$STATE/tls/ca.crt"
        echo "export ZT_NOSTATE_URL=http://127.0.0.1:$NOSTATE_PORT"
        ;;
      three) echo "export ZT_OS3_URL=http://127.0.0.1:${THREE_PORTS[0]}" ;;
      es) echo "export ZT_ES_URL=http://127.0.0.1:$ES_PORT" ;;
      opensearch3)
        fronts=1
        echo "export ZT_OPENSEARCH3_URL=http://127.0.0.1:$OS3_PORT"
        echo "export ZT_OPENSEARCH3_BASIC_URL=http://127.0.0.1:$OS3_BASIC_PORT"
        echo "export ZT_OPENSEARCH3_APIKEY_URL=http://127.0.0.1:$OS3_APIKEY_PORT"
        ;;
      elasticsearch8)
        fronts=1
        echo "export ZT_ELASTICSEARCH8_URL=http://127.0.0.1:$ES8_PORT"
        echo "export ZT_ELASTICSEARCH8_BASIC_URL=http://127.0.0.1:$ES8_BASIC_PORT"
        echo "export ZT_ELASTICSEARCH8_APIKEY_URL=http://127.0.0.1:$ES8_APIKEY_PORT"
        ;;
      elasticsearch9)
        fronts=1
        echo "export ZT_ELASTICSEARCH9_URL=http://127.0.0.1:$ES9_PORT"
        echo "export ZT_ELASTICSEARCH9_BASIC_URL=http://127.0.0.1:$ES9_BASIC_PORT"
        echo "export ZT_ELASTICSEARCH9_APIKEY_URL=http://127.0.0.1:$ES9_APIKEY_PORT"
        ;;
    esac
  done
  if [ $fronts -eq 1 ]; then
    echo "export ZT_BASIC_USER=$BASIC_USER"
    echo "export ZT_BASIC_PASS='$BASIC_PASS'"
    echo "export ZT_APIKEY_ID=$APIKEY_ID"
    echo "export ZT_APIKEY_SECRET='$APIKEY_SECRET'"
  fi
}

# ---------------------------------------------------------------- main
start_ms=$(date +%s%N)
for name in "${chosen[@]}"; do launch "$name"; done
# The clusters come up and are seeded side by side; any failure fails the start.
waiting=()
for name in "${chosen[@]}"; do
  ready "$name" &
  waiting+=("$!:$name")
done
failed=()
for entry in "${waiting[@]}"; do
  wait "${entry%%:*}" || failed+=("${entry#*:}")
done
[ ${#failed[@]} -eq 0 ] || die "not ready: ${failed[*]} (run testcluster/stop.sh to stop what did start)"

running=()
for name in "${ALL_CLUSTERS[@]}"; do
  alive "$STATE/$name/jvm.pid" && running+=("$name")
done
start_nginx "${running[@]}"

umask 077
write_env "${running[@]}" >"$STATE/env.tmp"
mv "$STATE/env.tmp" "$STATE/env"
log "ready in $(( ($(date +%s%N) - start_ms) / 1000000 )) ms (running: ${running[*]}); environment in $STATE/env"
