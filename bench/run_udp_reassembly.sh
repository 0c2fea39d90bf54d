#!/usr/bin/env bash
# UDP reassembly of the video receiver against iperf3 on loopback, 1400-byte datagrams, both
# streaming (the sender never waits for the receiver) into a 4 MB receive buffer. In each of
# KV_PAIRS pairs (default 7) iperf3 sends as fast as it can for KV_IPERF_SECONDS (default 2) and
# its receiver's datagrams per second are read; then NetCamStreaming (bench/kvapi/kvstream/network) sends
# its stream paced at that same rate to a NetCam. Prints each pair, then the medians, the spread
# of the ratio ours/iperf3 and the frames lost. Goal: ratio >= 0.95 with no frame lost.
#
#   bench/run_udp_reassembly.sh [BUILD_DIR]     (default build/release)
#
# Needs the release build of kvstream_network_bench and iperf3 (scripts/install-deps.sh). Not part of
# scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
pairs=${KV_PAIRS:-7}
seconds=${KV_IPERF_SECONDS:-2}
bench=$build/bench/kvapi/kvstream/network/kvstream_network_bench
[[ -x $bench ]] || { echo "build first: cmake --build --preset release --target kvstream_network_bench" >&2; exit 2; }
command -v iperf3 >/dev/null || { echo "iperf3 is missing: scripts/install-deps.sh" >&2; exit 2; }
work=$(mktemp -d)
server_pid=
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One iperf3 run on the first free port from 25201 up; prints its receiver's datagrams/s and lost.
iperf_pair() {
  for port in $(seq 25201 25240); do
    iperf3 -s -1 -p "$port" >"$work/server.txt" 2>&1 &
    server_pid=$!
    sleep 0.3
    if kill -0 "$server_pid" 2>/dev/null; then break; fi
    server_pid=
  done
  [[ -n $server_pid ]] || { echo "no port for iperf3" >&2; exit 1; }
  timeout $((seconds + 20)) iperf3 -c 127.0.0.1 -p "$port" -u -b 0 -l 1400 -w 4M -t "$seconds" --json \
    >"$work/iperf.json"
  wait "$server_pid" 2>/dev/null || true
  server_pid=
  python3 - "$work/iperf.json" <<'PY'
import json, sys
end = json.load(open(sys.argv[1]))["end"]["sum"]
received = end["packets"] - end["lost_packets"]
print(f'{received / end["seconds"]:.0f} {end["lost_packets"]}')
PY
}

# NetCamStreaming with the 4 MB buffer, paced at $1 datagrams/s; prints datagrams/s received, lost
# frames and the pace its sender reached.
ours_pair() {
  KV_STREAM_RATE=$1 timeout 120 "$bench" --benchmark_filter='BM_NetCamStreaming/4194304' --benchmark_format=json \
    >"$work/ours.json" 2>/dev/null
  python3 - "$work/ours.json" <<'PY'
import json, sys
run = json.load(open(sys.argv[1]))["benchmarks"][0]
print(f'{run["datagrams_per_s"]:.0f} {run["lost_frames"]:.0f} {run["sent_per_s"]:.0f}')
PY
}

printf '%-6s %14s %12s %14s %12s %12s %8s\n' pair iperf3_dgram/s iperf3_lost ours_dgram/s ours_lost ours_sent/s ratio
: >"$work/ratios"
: >"$work/lost"
for n in $(seq "$pairs"); do
  read -r theirs theirs_lost < <(iperf_pair)
  read -r ours ours_lost ours_sent < <(ours_pair "$theirs")
  ratio=$(python3 -c "print(f'{$ours / $theirs:.3f}')")
  printf '%-6s %14s %12s %14s %12s %12s %8s\n' "$n" "$theirs" "$theirs_lost" "$ours" "$ours_lost" "$ours_sent" "$ratio"
  echo "$ratio" >>"$work/ratios"
  echo "$ours_lost" >>"$work/lost"
done
python3 - "$work/ratios" "$work/lost" <<'PY'
import statistics, sys
ratios = [float(x) for x in open(sys.argv[1])]
lost = [int(x) for x in open(sys.argv[2])]
print(f"ratio ours/iperf3: median {statistics.median(ratios):.3f}, min {min(ratios):.3f}, max {max(ratios):.3f}; "
      f"frames lost: median {statistics.median(lost):.0f}, max {max(lost)} of 8000 per run")
PY
