#!/usr/bin/env bash
# One round of vxcollect for 8 servers of one local Prometheus server: the same node exporter scraped under 8
# instance labels. Prints the round's time (vxcollect --once, from start to exit, the best and the median of
# RUNS) and the HTTP requests one round sends, as Prometheus counts them on its query endpoint.
# Run by hand: bench/vxcollect_round.sh build/tools/vxcollect [RUNS]
set -u
vxcollect=${1:?vxcollect executable}
runs=${2:-20}
work=$(mktemp -d "${TMPDIR:-/tmp}/vx-collect-bench.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
exporter_port=$(free_port)
prometheus_port=$(free_port)
url="http://127.0.0.1:$prometheus_port"

{
  printf 'global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\nscrape_configs:\n  - job_name: node\n    static_configs:\n'
  for i in 1 2 3 4 5 6 7 8; do
    printf '      - targets: ["127.0.0.1:%s"]\n        labels: {instance: "fs%s:9100"}\n' "$exporter_port" "$i"
  done
} >"$work/prometheus.yml"
: >"$work/collect.toml"
for i in 1 2 3 4 5 6 7 8; do
  printf '[[server]]\nname = "FS%s"\nsource = "prometheus"\nurl = "%s"\ninstance = "fs%s:9100"\nvolumes = ["/"]\n\n' \
    "$i" "$url" "$i" >>"$work/collect.toml"
done

prometheus-node-exporter --web.listen-address="127.0.0.1:$exporter_port" >"$work/exporter.log" 2>&1 &
pids+=("$!")
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/data" \
  --web.listen-address="127.0.0.1:$prometheus_port" >"$work/prometheus.log" 2>&1 &
pids+=("$!")

ups() {
  curl -s --max-time 2 "$url/api/v1/query" --data-urlencode 'query=count(up == 1)' |
    python3 -c 'import json,sys; r=json.load(sys.stdin)["data"]["result"]; print(r[0]["value"][1] if r else 0)' 2>/dev/null
}
queries() {
  curl -s --max-time 2 "$url/metrics" |
    awk '/^prometheus_http_requests_total\{.*handler="\/api\/v1\/query"/ { n += $NF } END { print n + 0 }'
}
deadline=$((SECONDS + 120))
until [ "$(ups)" = 8 ] && curl -s "$url/api/v1/query" --data-urlencode \
  'query=count(rate(node_cpu_seconds_total{mode="idle"}[1m]))' | grep -q '"value"'; do
  ((SECONDS < deadline)) || { echo "Prometheus did not scrape the 8 instances"; exit 1; }
  sleep 0.5
done

before=$(queries)
"$vxcollect" --config "$work/collect.toml" --out "$work/net.toml" --once || { echo "vxcollect failed"; exit 1; }
after=$(queries)
grep -c '^\[\[connection\]\]' "$work/net.toml" | xargs printf 'servers written: %s\n'
grep -c '^down = true' "$work/net.toml" | xargs printf 'of them down: %s\n'
echo "HTTP requests in one round: $((after - before))"

times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$vxcollect" --config "$work/collect.toml" --out "$work/net.toml" --once
  end=$(date +%s%N)
  times+=($(((end - start) / 1000)))
done
printf '%s\n' "${times[@]}" | sort -n | awk -v runs="$runs" '
  { t[NR] = $1 } END { printf "one round (%d runs): best %.1f ms, median %.1f ms\n", runs, t[1] / 1000, t[int((NR + 1) / 2)] / 1000 }'
