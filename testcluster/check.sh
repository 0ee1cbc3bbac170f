#!/usr/bin/env bash
# Self-check of the running test clusters: curls every endpoint that start.sh sets up and prints
# ok/FAIL per check, then one summary line. Exit code 1 when any check failed.
# Needs a running `testcluster/start.sh` (or `--demo`: the three-node and Elasticsearch checks are
# then skipped).
set -uo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ENV_FILE="$HERE/.state/env"
[ -f "$ENV_FILE" ] || { echo "check: $ENV_FILE missing; run testcluster/start.sh first" >&2; exit 1; }
# shellcheck disable=SC1090
. "$ENV_FILE"

passed=0 failed=0 skipped=0
body=$(mktemp)
trap 'rm -f "$body"' EXIT

ok() { echo "ok   $1"; passed=$((passed + 1)); }
bad() { echo "FAIL $1${2:+ ($2)}"; failed=$((failed + 1)); }
skip() { echo "skip $1"; skipped=$((skipped + 1)); }

# expect NAME STATUS BODY_PATTERN CURL_ARGS...  (BODY_PATTERN is an extended regex, "" = any)
expect() {
  local name=$1 want=$2 pattern=$3 code; shift 3
  code=$(curl -s -m 20 -o "$body" -w '%{http_code}' "$@" 2>/dev/null)
  if [ "$code" != "$want" ]; then
    bad "$name" "HTTP $code, wanted $want: $(head -c 200 "$body" | tr '\n' ' ')"
  elif [ -n "$pattern" ] && ! tr -d ' \n' <"$body" | grep -Eq "$pattern"; then
    bad "$name" "body does not match $pattern: $(head -c 200 "$body" | tr '\n' ' ')"
  else
    ok "$name"
  fi
}

basic_ok="Authorization: Basic $(printf '%s:%s' "${ZT_BASIC_USER:-}" "${ZT_BASIC_PASS:-}" | base64 -w0)"
basic_bad="Authorization: Basic $(printf '%s:%s' "${ZT_BASIC_USER:-}" "wrong" | base64 -w0)"
key_ok="Authorization: ApiKey $(printf '%s:%s' "${ZT_APIKEY_ID:-}" "${ZT_APIKEY_SECRET:-}" | base64 -w0)"
key_bad="Authorization: ApiKey $(printf '%s:%s' "${ZT_APIKEY_ID:-}" "wrong" | base64 -w0)"
key_raw="Authorization: ApiKey ${ZT_APIKEY_SECRET:-}"

if [ -n "${ZT_OS_URL:-}" ]; then
  echo "== one-node OpenSearch $ZT_OS_URL"
  expect "root answers as OpenSearch" 200 '"distribution":"opensearch".*"number":"2\.' "$ZT_OS_URL/"
  expect "health is yellow (unassignable replicas)" 200 '"status":"yellow".*"unassigned_shards":2' \
    "$ZT_OS_URL/_cluster/health"
  expect "_cat/shards lists UNASSIGNED replicas" 200 'logs-app1rUNASSIGNED' \
    "$ZT_OS_URL/_cat/shards/logs-app?h=index,shard,prirep,state&s=shard,prirep"
  expect "products holds 60 documents" 200 '"count":60' "$ZT_OS_URL/products/_count"
  expect "notes holds 3 documents" 200 '"count":3' "$ZT_OS_URL/notes/_count"
  expect "notes keep non-ASCII text and quotes" 200 '"title":"Café\\"ZumLöwen\\",Zürich"' \
    "$ZT_OS_URL/notes/_doc/n1"
  expect "alias catalog -> products" 200 '"products":\{"aliases":\{"catalog"' "$ZT_OS_URL/_alias/catalog"
  expect "alias orders spans two indexes" 200 'orders-2024\.01.*orders-2024\.02|orders-2024\.02.*orders-2024\.01' \
    "$ZT_OS_URL/_alias/orders"
  expect "nested mapping of products.variants" 200 '"variants":\{"type":"nested"' "$ZT_OS_URL/products/_mapping"
  expect "search pages (size 10, from 50)" 200 '"total":\{"value":60.*"_id":"p0' \
    "$ZT_OS_URL/products/_search?size=10&from=50&sort=sku"
  expect "nested query" 200 '"total":\{"value":[1-9]' -H 'Content-Type: application/json' \
    --data '{"query":{"nested":{"path":"variants","query":{"term":{"variants.color":"red"}}}}}' \
    "$ZT_OS_URL/products/_search"
  expect "painless script field" 200 '"double_price":\[' -H 'Content-Type: application/json' \
    --data '{"size":1,"script_fields":{"double_price":{"script":"doc.price.value * 2"}}}' \
    "$ZT_OS_URL/products/_search"
  for path in _nodes _nodes/stats _stats _cluster/state _cat/master?format=json _cat/shards?format=json \
    _cat/indices _mapping _alias; do
    expect "GET /$path" 200 "" "$ZT_OS_URL/$path"
  done

  echo "== Basic authentication $ZT_BASIC_URL"
  expect "good credentials" 200 '"distribution":"opensearch"' -H "$basic_ok" "$ZT_BASIC_URL/"
  expect "wrong password -> 401" 401 '"status":401' -H "$basic_bad" "$ZT_BASIC_URL/"
  expect "no credentials -> 401" 401 '"status":401' "$ZT_BASIC_URL/"
  expect "API key header -> 401" 401 "" -H "$key_ok" "$ZT_BASIC_URL/"
  expect "good credentials reach _cat/indices" 200 'products' -H "$basic_ok" "$ZT_BASIC_URL/_cat/indices"

  echo "== API-key authentication $ZT_APIKEY_URL"
  expect "good key" 200 '"distribution":"opensearch"' -H "$key_ok" "$ZT_APIKEY_URL/"
  expect "wrong secret -> 401 JSON" 401 '"status":401' -H "$key_bad" "$ZT_APIKEY_URL/"
  expect "secret without id -> 401" 401 '"status":401' -H "$key_raw" "$ZT_APIKEY_URL/"
  expect "Basic header -> 401" 401 '"status":401' -H "$basic_ok" "$ZT_APIKEY_URL/"
  expect "no header -> 401" 401 '"status":401' "$ZT_APIKEY_URL/"
  expect "good key can search" 200 '"count":25' -H "$key_ok" "$ZT_APIKEY_URL/customers/_count"

  echo "== TLS $ZT_TLS_URL"
  expect "trusted with the test CA" 200 '"distribution":"opensearch"' --cacert "$ZT_TLS_CA" "$ZT_TLS_URL/"
  expect "trusted by name localhost" 200 '"distribution":"opensearch"' --cacert "$ZT_TLS_CA" \
    "${ZT_TLS_URL/127.0.0.1/localhost}/"
  if curl -s -m 10 -o /dev/null "$ZT_TLS_URL/" 2>/dev/null; then
    bad "untrusted without the CA" "curl accepted the certificate"
  else
    ok "untrusted without the CA"
  fi
else
  skip "one-node OpenSearch 2 and its nginx fronts (not started)"
fi

if [ -n "${ZT_NOSTATE_URL:-}" ]; then
  echo "== cluster state refused $ZT_NOSTATE_URL"
  expect "_cluster/state answers 403" 403 'security_exception' "$ZT_NOSTATE_URL/_cluster/state"
  expect "_cat/shards passes" 200 '"logs-app"' "$ZT_NOSTATE_URL/_cat/shards?format=json"
  expect "_nodes passes" 200 '"zt-one-1"' "$ZT_NOSTATE_URL/_nodes"
else
  skip "nginx without the cluster state (not configured)"
fi

if [ -n "${ZT_OS3_URL:-}" ]; then
  echo "== three-node OpenSearch $ZT_OS3_URL"
  expect "three nodes joined" 200 '"number_of_nodes":3' "$ZT_OS3_URL/_cluster/health"
  expect "events spread with replicas" 200 '"count":12' "$ZT_OS3_URL/events-all/_count"
  for port in 9202 9203; do
    expect "node on $port answers" 200 '"cluster_name":"zt-three"' "http://127.0.0.1:$port/"
  done
  expect "_cat/master names one node" 200 'zt-three-' "$ZT_OS3_URL/_cat/master"
else
  skip "three-node OpenSearch (not started)"
fi

if [ -n "${ZT_ES_URL:-}" ]; then
  echo "== Elasticsearch $ZT_ES_URL"
  expect "root answers as Elasticsearch" 200 '"number":"7\.17\.[0-9]+"' "$ZT_ES_URL/"
  if tr -d ' \n' <"$body" | grep -q '"distribution"'; then bad "Elasticsearch root has no distribution"; else ok "Elasticsearch root has no distribution"; fi
  expect "sample data loaded" 200 '"count":60' "$ZT_ES_URL/products/_count"
  expect "health is yellow (unassignable replicas)" 200 '"status":"yellow"' "$ZT_ES_URL/_cluster/health"
  for path in _nodes _nodes/stats _stats _cluster/state _cat/master?format=json _cat/shards?format=json; do
    expect "GET /$path" 200 "" "$ZT_ES_URL/$path"
  done
else
  skip "Elasticsearch (not started)"
fi

# newer_node TITLE URL BASIC_URL APIKEY_URL ROOT_PATTERN: a one-node cluster of a newer line with
# the sample data and its two nginx fronts
newer_node() {
  local title=$1 url=$2 basic=$3 apikey=$4 root=$5
  echo "== $title $url"
  expect "root answers with its product and version" 200 "$root" "$url/"
  expect "products holds 60 documents" 200 '"count":60' "$url/products/_count"
  expect "notes keep non-ASCII text and quotes" 200 '"title":"Café\\"ZumLöwen\\",Zürich"' "$url/notes/_doc/n1"
  expect "alias orders spans two indexes" 200 'orders-2024\.01.*orders-2024\.02|orders-2024\.02.*orders-2024\.01' \
    "$url/_alias/orders"
  expect "nested query" 200 '"total":\{"value":[1-9]' -H 'Content-Type: application/json' \
    --data '{"query":{"nested":{"path":"variants","query":{"term":{"variants.color":"red"}}}}}' \
    "$url/products/_search"
  expect "health is yellow (unassignable replicas)" 200 '"status":"yellow".*"unassigned_shards":2' \
    "$url/_cluster/health"
  for path in _nodes _nodes/stats _stats _cluster/state _cat/master?format=json _cat/shards?format=json \
    _cat/indices _mapping _alias; do
    expect "GET /$path" 200 "" "$url/$path"
  done
  expect "Basic front: good credentials" 200 "$root" -H "$basic_ok" "$basic/"
  expect "Basic front: wrong password -> 401" 401 '"status":401' -H "$basic_bad" "$basic/"
  expect "API-key front: good key" 200 "$root" -H "$key_ok" "$apikey/"
  expect "API-key front: wrong secret -> 401" 401 '"status":401' -H "$key_bad" "$apikey/"
}

if [ -n "${ZT_OPENSEARCH3_URL:-}" ]; then
  newer_node "OpenSearch 3" "$ZT_OPENSEARCH3_URL" "$ZT_OPENSEARCH3_BASIC_URL" "$ZT_OPENSEARCH3_APIKEY_URL" \
    '"distribution":"opensearch".*"number":"3\.'
  expect "painless script field" 200 '"double_price":\[' -H 'Content-Type: application/json' \
    --data '{"size":1,"script_fields":{"double_price":{"script":"doc.price.value * 2"}}}' \
    "$ZT_OPENSEARCH3_URL/products/_search"
else
  skip "OpenSearch 3 (not started)"
fi

if [ -n "${ZT_ELASTICSEARCH8_URL:-}" ]; then
  newer_node "Elasticsearch 8" "$ZT_ELASTICSEARCH8_URL" "$ZT_ELASTICSEARCH8_BASIC_URL" "$ZT_ELASTICSEARCH8_APIKEY_URL" \
    '"number":"8\.[0-9]+\.[0-9]+".*"tagline":"YouKnow,forSearch"'
else
  skip "Elasticsearch 8 (not started)"
fi

if [ -n "${ZT_ELASTICSEARCH9_URL:-}" ]; then
  newer_node "Elasticsearch 9" "$ZT_ELASTICSEARCH9_URL" "$ZT_ELASTICSEARCH9_BASIC_URL" "$ZT_ELASTICSEARCH9_APIKEY_URL" \
    '"number":"9\.[0-9]+\.[0-9]+".*"tagline":"YouKnow,forSearch"'
  # The root endpoint is the launcher's own module: it must tell the node's facts, not fixed ones.
  expect "root names this node and cluster" 200 \
    '"name":"zt-elasticsearch9-1","cluster_name":"zt-elasticsearch9","cluster_uuid":"[A-Za-z0-9_-]{22}"' \
    "$ZT_ELASTICSEARCH9_URL/"
  root_uuid=$(tr -d ' \n' <"$body" | sed -n 's/.*"cluster_uuid":"\([^"]*\)".*/\1/p')
  expect "root's cluster_uuid is the cluster state's" 200 "\"cluster_uuid\":\"${root_uuid:-none}\"" \
    "$ZT_ELASTICSEARCH9_URL/_cluster/state/metadata?filter_path=metadata.cluster_uuid"
  expect "HEAD / answers 200" 200 "" -I "$ZT_ELASTICSEARCH9_URL/"
  if curl -s -m 20 -o /dev/null -D - "$ZT_ELASTICSEARCH9_URL/" | tr -d '\r' | grep -qx 'X-elastic-product: Elasticsearch'; then
    ok "root sends X-elastic-product: Elasticsearch"
  else
    bad "root sends X-elastic-product: Elasticsearch"
  fi
else
  skip "Elasticsearch 9 (not started)"
fi

echo "check: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
