#!/usr/bin/env bash
# Load benchmark of the RPC service against memcached, driven by the same line-protocol load
# client (bench/rpc_load): our service (tests/peers/rpc_test_server, "version()" answered by a
# trivial handler) and memcached ("version"), both on 127.0.0.1 and on the same cores, at 1, 50
# and 200 connections. The servers take turns, round after round; for each connection count it
# prints the median requests per second and p99 latency of each with their spread (lowest and
# highest) and the median of the rounds' throughput ratios ours/memcached. Goal: ratio >= 1.0 at
# 50 and 200 connections with our p99 under 2 ms at 200.
#
#   bench/run_rpc_load.sh [BUILD_DIR]     (default build/release)
#
# KV_LOAD_SECONDS: seconds per run (default 3); KV_LOAD_ROUNDS: rounds (default 7);
# KV_LOAD_BASELINE: a directory holding another build's rpc_test_server and the platform
# libraries it loads, run as a third server in the same turns ("before").
#
# Needs the release build of rpc_load_client and rpc_test_server, and memcached
# (scripts/install-deps.sh). Not part of scripts/test.sh.
set -euo pipefail
declare -A got
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${KV_LOAD_SECONDS:-3}
rounds=${KV_LOAD_ROUNDS:-7}
baseline=${KV_LOAD_BASELINE:-}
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
  [[ -n ${BASE_PID:-} ]] && { exec {base_input}>&- 2>/dev/null || true; wait "$BASE_PID" 2>/dev/null || true; }
  [[ -n ${work:-} ]] && rm -rf "$work"
}
trap cleanup EXIT

# Our service reports its ephemeral port on its standard output and runs until its input ends.
coproc OURS { exec "${pin_server[@]}" "$server" --port 0; }
read -r -t 10 word our_port <&"${OURS[0]}"
[[ $word == port && -n $our_port ]] || { echo "our service did not start" >&2; exit 1; }
# The baseline's input is a FIFO held open here (one coprocess at a time in bash).
if [[ -n $baseline ]]; then
  work=$(mktemp -d)
  mkfifo "$work/in"
  LD_LIBRARY_PATH=$baseline "${pin_server[@]}" "$baseline/rpc_test_server" --port 0 <"$work/in" >"$work/out" &
  BASE_PID=$!
  exec {base_input}>"$work/in"
  for _ in $(seq 100); do [[ -s $work/out ]] && break; sleep 0.1; done
  read -r word base_port <"$work/out" || true
  [[ ${word:-} == port && -n ${base_port:-} ]] || { echo "the baseline service did not start" >&2; exit 1; }
fi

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
# "median lowest highest" of the numbers on standard input.
summary() { sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
  printf "%.0f [%.0f-%.0f]", m, v[1], v[NR] }'; }
ratio_summary() { sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
  printf "%.2f [%.2f-%.2f]", m, v[1], v[NR] }'; }

servers=(ours memcached)
[[ -n $baseline ]] && servers=(before ours memcached)
declare -A port_of=([ours]=$our_port [memcached]=$memcached_port [before]=${base_port:-})
declare -A request_of=([ours]="version()" [memcached]="version" [before]="version()")
declare -A rps p99 ratio
for n in 1 50 200; do
  for ((r = 0; r < rounds; ++r)); do
    # The order turns round by round, so that no server always runs first.
    for ((k = 0; k < ${#servers[@]}; ++k)); do
      name=${servers[$(((k + r) % ${#servers[@]}))]}
      out=$(run "${port_of[$name]}" "${request_of[$name]}" "$n")
      got[$name]=$(field rps "$out")
      rps[$name,$n]+="${got[$name]} "
      p99[$name,$n]+="$(field p99_us "$out") "
    done
    for name in "${servers[@]}"; do
      [[ $name == memcached ]] && continue
      ratio[$name,$n]+="$(awk -v a="${got[$name]}" -v b="${got[memcached]}" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }') "
    done
  done
done

echo "$rounds rounds of $seconds s; median [lowest-highest]"
printf '%-11s %-11s %-26s %-22s %s\n' connections server rps p99_us ratio_to_memcached
for n in 1 50 200; do
  for name in "${servers[@]}"; do
    r="-"
    [[ $name != memcached ]] && r=$(tr ' ' '\n' <<<"${ratio[$name,$n]}" | grep . | ratio_summary)
    printf '%-11s %-11s %-26s %-22s %s\n' "$n" "$name" "$(tr ' ' '\n' <<<"${rps[$name,$n]}" | grep . | summary)" \
      "$(tr ' ' '\n' <<<"${p99[$name,$n]}" | grep . | summary)" "$r"
  done
done
