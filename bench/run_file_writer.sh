#!/usr/bin/env bash
# Throughput of the fast file writer against dd with unbuffered output, on the same directory in
# the same run: BM_FastIOSocketRecording (256 MiB through 8 buffers of 524288 bytes) and
# `dd if=/dev/zero of=<dir>/dd.out bs=1M count=256 oflag=direct`. Prints both rates in bytes
# per second and the ratio writer/dd for each writer case.
#
#   bench/run_file_writer.sh [BUILD_DIR] [DIR]   (defaults build/release and a fresh folder in /tmp)
#
# Needs the release build of kvutils_jfastio_bench. Not part of scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
bench=$build/bench/kvapi/kvutils/jfastio/kvutils_jfastio_bench
if [[ ! -x $bench ]]; then
  echo "build first: cmake --preset release && cmake --build --preset release --target kvutils_jfastio_bench" >&2
  exit 2
fi
if [[ $# -ge 2 ]]; then
  dir=$2
  cleanup() { rm -f "$dir/dd.out"; }
else
  dir=$(mktemp -d /tmp/kv_file_writer.XXXXXX)
  cleanup() { rm -rf "$dir"; }
fi
trap cleanup EXIT

dd_rate() {
  # dd's last line: "<bytes> bytes (...) copied, <seconds> s, ..."
  LC_ALL=C dd if=/dev/zero of="$dir/dd.out" bs=1M count=256 oflag=direct 2>&1 |
    awk '/copied/ { printf "%.0f\n", $1 / $(NF - 3) }'
}

rate_before=$(dd_rate)
json=$(KV_BENCH_DIR=$dir "$bench" --benchmark_filter='BM_FastIOSocketRecording' --benchmark_format=json \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null)
rate_after=$(dd_rate)
dd_bps=$(( (rate_before + rate_after) / 2 ))

echo "directory: $dir ($(df -T "$dir" | awk 'NR == 2 { print $2 }'))"
echo "dd oflag=direct: $dd_bps bytes/s (before $rate_before, after $rate_after)"
python3 - "$dd_bps" <<PY
import json, sys
dd = float(sys.argv[1])
for b in json.loads('''$json''')["benchmarks"]:
    if b.get("aggregate_name") == "median":
        rate = b["bytes_per_second"]
        print(f"{b['run_name']}: {rate:.0f} bytes/s, ratio writer/dd = {rate / dd:.2f}")
PY
