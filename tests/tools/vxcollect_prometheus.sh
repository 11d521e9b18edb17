#!/usr/bin/env bash
# vxcollect against a real Prometheus and node exporter, both started here on free loopback ports and ended
# here however the test ends: the root file system's figures in the written description agree with statvfs("/")
# within 3 %, and once the node exporter is ended the next round writes the server down. Waits poll, with
# generous limits, so a busy machine only makes it slower.
# Arguments: the vxcollect executable, the source directory.
set -u
vxcollect=${1:?vxcollect executable}
source_dir=${2:?source directory}

for tool in prometheus prometheus-node-exporter curl python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed (make deps installs it)"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vx-prometheus-test.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do [ -s "$log" ] && { echo "--- $log"; tail -15 "$log"; }; done
  exit 1
}
# Runs COMMAND until it succeeds, for at most SECONDS.
within() {
  local until=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < until)) || return 1
    sleep 0.5
  done
}
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

exporter_port=$(free_port)
prometheus_port=$(free_port)
prometheus_url="http://127.0.0.1:$prometheus_port"
cat >"$work/prometheus.yml" <<END
global:
  scrape_interval: 1s
  scrape_timeout: 1s
scrape_configs:
  - job_name: node
    static_configs:
      - targets: ["127.0.0.1:$exporter_port"]
END
prometheus-node-exporter --web.listen-address="127.0.0.1:$exporter_port" >"$work/exporter.log" 2>&1 &
exporter=$!
pids+=("$exporter")
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/data" \
  --web.listen-address="127.0.0.1:$prometheus_port" >"$work/prometheus.log" 2>&1 &
pids+=("$!")

# The value of up for the exporter, or nothing while Prometheus has none.
up_value() {
  curl -s --max-time 2 "$prometheus_url/api/v1/query" --data-urlencode "query=up{instance=\"127.0.0.1:$exporter_port\"}" |
    python3 -c 'import json,sys; r=json.load(sys.stdin)["data"]["result"]; print(r[0]["value"][1] if r else "")' 2>/dev/null
}
# The processor figure needs two scrapes in its minute.
rate_there() {
  curl -s --max-time 2 "$prometheus_url/api/v1/query" \
    --data-urlencode 'query=rate(node_cpu_seconds_total{mode="idle"}[1m])' | grep -q '"value"'
}
scraped() { test "$(up_value)" = 1; }
within 90 scraped || fail "Prometheus never scraped the node exporter"
within 60 rate_there || fail "no processor rate after a minute"

cat >"$work/collect.toml" <<END
[[server]]
name = "NODE1"
source = "prometheus"
url = "$prometheus_url"
instance = "127.0.0.1:$exporter_port"
volumes = ["/"]
END
"$vxcollect" --config "$work/collect.toml" --out "$work/net.toml" --every 1 2>"$work/vxcollect.log" &
collector=$!
pids+=("$collector")
within 30 test -s "$work/net.toml" || fail "no description written"

# The description against statvfs("/") of this machine, which the exporter reads too.
check='
import os, sys, tomllib
d = tomllib.load(open(sys.argv[1], "rb"))
c = d["connection"][0]
assert c["server"] == "NODE1" and c["version"] == 5 and not c.get("down", False), c
assert 0 <= c["utilization"] <= 100, c
v = c["volume"][0]
assert v["name"] == "ROOT", v
block = v["sectors_per_block"] * 512
s = os.statvfs("/")
def near(got, want, what):
    if abs(got - want) > 0.03 * want:
        sys.exit(f"{what}: {got} written, statvfs says {want}")
near(v["total_blocks"] * block, s.f_blocks * s.f_frsize, "total bytes")
near(v["free_blocks"] * block, s.f_bavail * s.f_frsize, "free bytes")
if s.f_files:
    near(v["total_dir_entries"], s.f_files, "directory entries")
    near(v["free_dir_entries"], s.f_ffree, "free directory entries")
'
python3 -c "$check" "$work/net.toml" || fail "the written figures do not agree with statvfs(\"/\"): $(cat "$work/net.toml")"

# The node exporter ended: Prometheus marks the target down, and the next round writes it so.
kill "$exporter"
wait "$exporter" 2>/dev/null
down_written() { grep -qx 'down = true' "$work/net.toml"; }
within 60 down_written || fail "the server was never written down after its exporter ended"
running() { kill -0 "$collector" 2>/dev/null; }
running || fail "vxcollect ended by itself"

# SIGTERM ends it cleanly: status 0, no temporary file left.
kill -TERM "$collector"
wait "$collector"
status=$?
[ "$status" = 0 ] || fail "vxcollect ended with status $status on SIGTERM"
leftovers=$(find "$work" -maxdepth 1 -name '.net.toml.*' | wc -l)
[ "$leftovers" = 0 ] || fail "a temporary file was left behind"
echo "PASS"
