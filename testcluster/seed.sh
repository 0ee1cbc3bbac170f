#!/usr/bin/env bash
# Loads the fixed sample data into a freshly started cluster.
#   seed.sh one   URL   indexes of the one-node cluster
#   seed.sh three URL   indexes of the three-node cluster
# Run by start.sh; every value is fixed so tests can rely on exact counts.
set -euo pipefail

which=${1:?one or three}
URL=${2:?cluster URL}

fail() { echo "testcluster: seeding failed: $*" >&2; exit 1; }

# call METHOD PATH [BODY] [CONTENT_TYPE]
call() {
  local method=$1 path=$2 body=${3:-} type=${4:-application/json} out code
  out=$(mktemp)
  if [ -n "$body" ]; then
    code=$(curl -s -o "$out" -w '%{http_code}' -X "$method" -H "Content-Type: $type" \
      --data-binary "$body" "$URL$path")
  else
    code=$(curl -s -o "$out" -w '%{http_code}' -X "$method" "$URL$path")
  fi
  if [ "${code:0:1}" != 2 ] || grep -q '"errors":true' "$out"; then
    echo "$method $path -> $code" >&2
    head -c 2000 "$out" >&2; echo >&2
    rm -f "$out"
    fail "$method $path"
  fi
  rm -f "$out"
}

bulk() { # INDEX NDJSON
  call POST "/$1/_bulk?refresh=true" "$2" application/x-ndjson
}

pick() { # pick INDEX WORD... -> WORD[INDEX mod count]
  local i=$1; shift
  local words=("$@")
  echo "${words[$((i % ${#words[@]}))]}"
}

seed_one() {
  # products: 60 documents (paging), text/keyword/numeric/date/boolean and a nested field, two aliases
  call PUT /products '{
    "settings": {"number_of_shards": 1, "number_of_replicas": 0},
    "aliases": {"catalog": {}, "shop-products": {"filter": {"term": {"in_stock": true}}}},
    "mappings": {"properties": {
      "name": {"type": "text", "fields": {"raw": {"type": "keyword"}}},
      "description": {"type": "text"},
      "sku": {"type": "keyword"},
      "category": {"type": "keyword"},
      "price": {"type": "double"},
      "stock": {"type": "integer"},
      "rating": {"type": "float"},
      "in_stock": {"type": "boolean"},
      "created": {"type": "date"},
      "tags": {"type": "keyword"},
      "variants": {"type": "nested", "properties": {
        "color": {"type": "keyword"}, "size": {"type": "keyword"}, "extra_price": {"type": "float"}
      }}
    }}
  }'
  local nd="" i n cat color stock
  for i in $(seq 1 60); do
    n=$(printf '%03d' "$i")
    cat=$(pick "$i" books garden kitchen toys sports)
    color=$(pick "$i" red green blue black white)
    stock=$(( (i * 7) % 23 ))
    nd+='{"index":{"_id":"p'"$n"'"}}'$'\n'
    nd+='{"name":"Product '"$n"' '"$cat"'","description":"A '"$color"' item from the '"$cat"' range, number '"$i"'","sku":"SKU-'"$n"'","category":"'"$cat"'","price":'"$((i * 3)).$(( (i * 37) % 100 ))"',"stock":'"$stock"',"rating":'"$(( i % 5 + 1 )).5"',"in_stock":'"$([ "$stock" -gt 0 ] && echo true || echo false)"',"created":"2024-'"$(printf '%02d' $(( (i - 1) % 12 + 1 )))"'-'"$(printf '%02d' $(( (i - 1) % 28 + 1 )))"'T10:00:00Z","tags":["'"$cat"'","'"$color"'"],"variants":[{"color":"'"$color"'","size":"M","extra_price":0},{"color":"'"$(pick $((i + 1)) red green blue black white)"'","size":"L","extra_price":'"$(( i % 4 )).25"'}]}'$'\n'
  done
  bulk products "$nd"

  # customers: object field, one alias
  call PUT /customers '{
    "settings": {"number_of_shards": 1, "number_of_replicas": 0},
    "aliases": {"people": {}},
    "mappings": {"properties": {
      "name": {"type": "text", "fields": {"keyword": {"type": "keyword"}}},
      "email": {"type": "keyword"},
      "age": {"type": "integer"},
      "vip": {"type": "boolean"},
      "signup": {"type": "date", "format": "yyyy-MM-dd"},
      "address": {"properties": {"city": {"type": "keyword"}, "country": {"type": "keyword"}}}
    }}
  }'
  nd=""
  for i in $(seq 1 25); do
    n=$(printf '%02d' "$i")
    nd+='{"index":{"_id":"c'"$n"'"}}'$'\n'
    nd+='{"name":"Customer '"$n"'","email":"customer'"$n"'@example.com","age":'"$(( 18 + (i * 5) % 60 ))"',"vip":'"$([ $((i % 4)) -eq 0 ] && echo true || echo false)"',"signup":"2023-'"$(printf '%02d' $(( (i - 1) % 12 + 1 )))"'-15","address":{"city":"'"$(pick "$i" Berlin Paris Madrid Rome Vienna)"'","country":"'"$(pick "$i" DE FR ES IT AT)"'"}}'$'\n'
  done
  bulk customers "$nd"

  # orders: two monthly indexes behind one alias (the newer one is the write index), nested items
  local month
  for month in 01 02; do
    call PUT "/orders-2024.$month" '{
      "settings": {"number_of_shards": 1, "number_of_replicas": 0},
      "aliases": {"orders": {"is_write_index": '"$([ $month = 02 ] && echo true || echo false)"'}},
      "mappings": {"properties": {
        "order_id": {"type": "keyword"},
        "customer": {"type": "keyword"},
        "placed": {"type": "date"},
        "status": {"type": "keyword"},
        "total": {"type": "double"},
        "paid": {"type": "boolean"},
        "items": {"type": "nested", "properties": {"sku": {"type": "keyword"}, "qty": {"type": "integer"}}}
      }}
    }'
    nd=""
    for i in $(seq 1 15); do
      n="$month-$(printf '%02d' "$i")"
      nd+='{"index":{"_id":"o'"$n"'"}}'$'\n'
      nd+='{"order_id":"O-2024-'"$n"'","customer":"c'"$(printf '%02d' $(( (i * 3) % 25 + 1 )))"'","placed":"2024-'"$month"'-'"$(printf '%02d' "$i")"'T12:30:00Z","status":"'"$(pick "$i" new paid shipped cancelled)"'","total":'"$((i * 11)).50"',"paid":'"$([ $((i % 3)) -eq 0 ] && echo false || echo true)"',"items":[{"sku":"SKU-'"$(printf '%03d' "$i")"'","qty":'"$(( i % 3 + 1 ))"'},{"sku":"SKU-'"$(printf '%03d' $((i + 20)))"'","qty":1}]}'$'\n'
    done
    bulk "orders-2024.$month" "$nd"
  done

  # logs-app: no alias; one replica that a single node can never assign (yellow health)
  call PUT /logs-app '{
    "settings": {"number_of_shards": 2, "number_of_replicas": 1},
    "mappings": {"properties": {
      "@timestamp": {"type": "date"},
      "level": {"type": "keyword"},
      "message": {"type": "text"},
      "service": {"type": "keyword"},
      "latency_ms": {"type": "long"},
      "success": {"type": "boolean"}
    }}
  }'
  nd=""
  for i in $(seq 1 20); do
    nd+='{"index":{"_id":"l'"$(printf '%02d' "$i")"'"}}'$'\n'
    nd+='{"@timestamp":"2024-03-01T08:'"$(printf '%02d' "$i")"':00Z","level":"'"$(pick "$i" INFO INFO WARN ERROR DEBUG)"'","message":"request '"$i"' handled by '"$(pick "$i" api worker)"'","service":"'"$(pick "$i" api worker)"'","latency_ms":'"$(( (i * 37) % 500 ))"',"success":'"$([ $((i % 5)) -eq 3 ] && echo false || echo true)"'}'$'\n'
  done
  bulk logs-app "$nd"

  # empty: no documents, no alias, dynamic mapping
  call PUT /empty '{"settings": {"number_of_shards": 1, "number_of_replicas": 0}}'

  seed_notes
}

# notes: three documents whose values need care when exported: commas, double quotes, a line
# break, non-ASCII text, a list, a list of objects, an empty object and missing fields. Only `rank`
# and a few fields are mapped; the rest lives in _source as written.
seed_notes() {
  call PUT /notes '{
    "settings": {"number_of_shards": 1, "number_of_replicas": 0},
    "mappings": {"dynamic": false, "properties": {
      "rank": {"type": "integer"},
      "title": {"type": "text", "fields": {"raw": {"type": "keyword"}}},
      "tags": {"type": "keyword"},
      "stars": {"type": "float"},
      "place": {"properties": {"city": {"type": "keyword"}, "country": {"type": "keyword"}}}
    }}
  }'
  bulk notes '{"index":{"_id":"n1"}}
{"rank":1,"title":"Café \"Zum Löwen\", Zürich","note":"first line\nsecond line","tags":["café","bar"],"stars":4.5,"place":{"city":"Zürich","country":"CH"}}
{"index":{"_id":"n2"}}
{"rank":2,"title":"東京の夜","tags":[],"stars":3,"place":{"city":"東京"},"links":[{"rel":"home","href":"https://example.com/a?b=1"}]}
{"index":{"_id":"n3"}}
{"rank":3,"title":"plain, with comma","extra":{}}
'
}

seed_three() {
  # events: spread over the three nodes with replicas (green), one alias
  call PUT /events '{
    "settings": {"number_of_shards": 3, "number_of_replicas": 1},
    "aliases": {"events-all": {}},
    "mappings": {"properties": {
      "at": {"type": "date"},
      "kind": {"type": "keyword"},
      "detail": {"type": "text"},
      "count": {"type": "integer"},
      "ok": {"type": "boolean"}
    }}
  }'
  local nd="" i
  for i in $(seq 1 12); do
    nd+='{"index":{"_id":"e'"$(printf '%02d' "$i")"'"}}'$'\n'
    nd+='{"at":"2024-05-'"$(printf '%02d' "$i")"'T09:00:00Z","kind":"'"$(pick "$i" login logout purchase)"'","detail":"event number '"$i"'","count":'"$i"',"ok":'"$([ $((i % 4)) -eq 0 ] && echo false || echo true)"'}'$'\n'
  done
  bulk events "$nd"

  # metrics: no alias
  call PUT /metrics '{"settings": {"number_of_shards": 2, "number_of_replicas": 1},
    "mappings": {"properties": {"host": {"type": "keyword"}, "cpu": {"type": "float"}, "at": {"type": "date"}}}}'
  nd=""
  for i in $(seq 1 6); do
    nd+='{"index":{"_id":"m'"$i"'"}}'$'\n'
    nd+='{"host":"node-'"$(( i % 3 + 1 ))"'","cpu":0.'"$(( i * 13 % 100 ))"',"at":"2024-05-01T00:0'"$i"':00Z"}'$'\n'
  done
  bulk metrics "$nd"
  # Wait (bounded) until every replica is placed; not fatal if the machine is slow.
  curl -s -o /dev/null -m 70 "$URL/_cluster/health?wait_for_status=green&timeout=60s" || true
}

case "$which" in
  one) seed_one ;;
  three) seed_three ;;
  *) fail "unknown cluster $which" ;;
esac
echo "testcluster: seeded $URL with the $which-cluster data"
