#!/usr/bin/env bash
# Load benchmark of the RPC service against memcached, driven by the same line-protocol load
# client (bench/rpc_load): our service (tests/peers/rpc_test_server, "version()" answered by a
# trivial handler) and memcached ("version"), both on 127.0.0.1 and on the same cores, at 1, 50
# and 200 connections. Prints requests per second and p99 latency of both and the throughput
# ratio ours/memcached. Goal: ratio >= 0.8 at 50 connections with our p99 under 2 ms.
#
#   bench/run_rpc_load.sh [BUILD_DIR]     (default build/release; KV_LOAD_SECONDS, default 5)
#
# Needs the release build of rpc_load_client and rpc_test_server, and memcached
# (scripts/install-deps.sh). Not part of scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${KV_LOAD_SECONDS:-5}
client=$build/bench/rpc_load/rpc_load_client
server=$build/tests/peers/rpc_test_server
if [[ ! -x $client || ! -x $server ]]; then
  echo "build first: cmake --preset release &&" \
    "cmake --build --preset release --target rpc_load_client rpc_test_server" >&2
  exit 2
fi
command -v memcached >/dev/null || { echo "memcached is missing: scripts/install-deps.sh" >&2; exit 2; }

# Both servers get the same first half of the cores (memcached runs one worker thread per core
# there); the client takes the other half.
cores=$(nproc)
server_cores=$(( cores >= 2 ? cores / 2 : 1 ))
pin_server=() pin_client=()
if command -v taskset >/dev/null && (( cores >= 2 )); then
  pin_server=(taskset -c "0-$((server_cores - 1))")
  pin_client=(taskset -c "$server_cores-$((cores - 1))")
fi

memcached_pid=
cleanup() {
  [[ -n $memcached_pid ]] && kill "$memcached_pid" 2>/dev/null || true
  [[ -n ${OURS_PID:-} ]] && { exec {OURS[1]}>&- 2>/dev/null || true; wait "$OURS_PID" 2>/dev/null || true; }
}
trap cleanup EXIT

# Our service reports its ephemeral port on its standard output and runs until its input ends.
coproc OURS { exec "${pin_server[@]}" "$server" --port 0; }
read -r -t 10 word our_port <&"${OURS[0]}"
[[ $word == port && -n $our_port ]] || { echo "our service did not start" >&2; exit 1; }

# memcached on the first free port from 21211 up.
for port in $(seq 21211 21260); do
  "${pin_server[@]}" memcached -l 127.0.0.1 -p "$port" -U 0 -t "$server_cores" -c 4096 -u "$(id -un)" &
  memcached_pid=$!
  sleep 0.3
  if kill -0 "$memcached_pid" 2>/dev/null; then memcached_port=$port; break; fi
  memcached_pid=
done
[[ -n ${memcached_port:-} ]] || { echo "memcached did not start" >&2; exit 1; }

field() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p" <<<"$2"; }
run() { "${pin_client[@]}" "$client" --port "$1" --request "$2" --connections "$3" --seconds "$seconds" --warmup 1; }

printf '%-12s %12s %12s %15s %15s %8s\n' connections ours_rps ours_p99_us memcached_rps memcached_p99_us ratio
for n in 1 50 200; do
  ours=$(run "$our_port" "version()" "$n")
  theirs=$(run "$memcached_port" "version" "$n")
  ours_rps=$(field rps "$ours") theirs_rps=$(field rps "$theirs")
  ratio=$(awk -v a="$ours_rps" -v b="$theirs_rps" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  printf '%-12s %12s %12s %15s %15s %8s\n' "$n" "$ours_rps" "$(field p99_us "$ours")" "$theirs_rps" \
    "$(field p99_us "$theirs")" "$ratio"
done
