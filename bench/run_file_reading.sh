#!/usr/bin/env bash
# Demuxing a 1 GiB recording from the page cache: our AVI and ASF readers against libavformat
# (kviofilters_bench), the repetitions of all cases interleaved in random order in one run.
# Prints, per case, the median time per MiB with its spread (lowest and highest of the
# repetitions), and the ratios ours/libavformat: of the medians, and of the repetitions paired by
# number. Goal: ratio <= 1.0 for AVI and ASF.
#
#   bench/run_file_reading.sh [BUILD_DIR] [REPETITIONS]   (defaults build/release and 9;
#                                                          KV_BENCH_MB, KV_BENCH_DIR as the bench)
#
# Needs the release build of kviofilters_bench (built when libavformat-dev is installed). Not
# part of scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
repetitions=${2:-9}
bench=$build/bench/kvapi/kviofilters/kviofilters_bench
if [[ ! -x $bench ]]; then
  echo "build first (needs libavformat-dev): cmake --preset release &&" \
    "cmake --build --preset release --target kviofilters_bench" >&2
  exit 2
fi
json=$(mktemp /tmp/kv_file_reading.XXXXXX.json)
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.5 --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PY'
import json, statistics, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    name = b["run_name"].split("/")[0]
    runs.setdefault(name, []).append(b["real_time"] / b["MB"])  # ms per MiB
print(f"{'case':16} {'median ms/MiB':>14} {'lowest':>9} {'highest':>9}")
for name, times in runs.items():
    print(f"{name:16} {statistics.median(times):14.4f} {min(times):9.4f} {max(times):9.4f}")
for ours, peer in (("BM_AviInput", "BM_AviAvformat"), ("BM_AsfInput", "BM_AsfAvformat")):
    a, b = runs.get(ours), runs.get(peer)
    if not a or not b:
        continue
    pairs = sorted(x / y for x, y in zip(a, b))
    print(f"{ours}/{peer}: ratio of medians {statistics.median(a) / statistics.median(b):.3f}, "
          f"pairs median {statistics.median(pairs):.3f} (lowest {pairs[0]:.3f}, highest {pairs[-1]:.3f})")
PY
