#!/usr/bin/env bash
# Frames a 720 x 576 window shows per second on a virtual X screen through the platform's display
# thread (BM_PresentWindow: painting flat out; BM_PresentWindowPaced: one frame in flight) against
# SDL's own texture streaming of the same pictures from a plain loop (BM_SdlStreaming), in one Xvfb
# run. Both sides show 720 x 576 XRGB pixels in a 720 x 576 window through SDL's X11 frame buffer
# (shared memory, no vsync, no graphics driver): SDL's side uploads into a streaming texture of its
# software renderer and presents (two copies and the put), the platform's display thread copies the
# window's composed picture into the frame buffer and puts it (one copy and the put; the painting
# thread's StretchDIBits and composition come on top). The two sides take turns, round after round:
# for each platform case it prints the median and spread (lowest, highest) of the rounds' ratios
# platform/SDL of the frames shown per second, and the medians of the CPU time per present of the
# painting thread and per shown frame of the display thread. Where the threads land on the cores
# moves single runs by up to 3x: judge the medians.
#
#   bench/run_screen_present.sh [BUILD_DIR]   (default build/release)
#
# KV_SCREEN_ROUNDS: rounds (default 9); KV_SCREEN_SECONDS: seconds per benchmark run (default 1).
# Needs the release build of screen_present_bench and sdl_streaming_bench. Not part of
# scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
rounds=${KV_SCREEN_ROUNDS:-9}
seconds=${KV_SCREEN_SECONDS:-1}
present=$build/bench/platform/screen/screen_present_bench
streaming=$build/bench/platform/sdl_streaming/sdl_streaming_bench
if [[ ! -x $present || ! -x $streaming ]]; then
  echo "build first: cmake --build --preset release --target screen_present_bench sdl_streaming_bench" >&2
  exit 2
fi
out=$(mktemp /tmp/kv_screen_present.XXXXXX)
trap 'rm -f "$out"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c "
  for round in \$(seq $rounds); do
    echo round \$round
    KV_SCREEN=sdl '$present' --benchmark_min_time=$seconds
    '$streaming' --benchmark_min_time=$seconds
  done" >"$out" 2>&1
awk '
  function value(field) { sub(/^[a-z_]+=/, "", field); sub(/\/s$/, "", field)
    scale = field ~ /k$/ ? 1e3 : field ~ /M$/ ? 1e6 : 1; sub(/[kM]$/, "", field); return field * scale }
  function median(list, n,   i, j, t) {
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && list[j - 1] > list[j]; --j) { t = list[j]; list[j] = list[j - 1]; list[j - 1] = t }
    return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2 }
  /^round / { round = $2 }
  /^BM_/ { name = $1; sub(/\/.*/, "", name); names[name] = 1
    for (i = 1; i <= NF; ++i) {
      if ($i ~ /^shown=/) shown[name, round] = value($i)
      if ($i ~ /^cpu_us_per_present=/) painting[name, round] = value($i)
      if ($i ~ /^display_cpu_us_per_shown=/) display[name, round] = value($i)
    } }
  END {
    for (name in names) {
      if (name == "BM_SdlStreaming") continue
      n = 0
      for (r = 1; r <= round; ++r)
        if ((name, r) in shown && ("BM_SdlStreaming", r) in shown && shown["BM_SdlStreaming", r] > 0) {
          ++n; ratio[n] = shown[name, r] / shown["BM_SdlStreaming", r]
          paint[n] = painting[name, r]; show[n] = display[name, r]; sdl[n] = painting["BM_SdlStreaming", r]
        }
      if (n == 0) continue
      lo = hi = ratio[1]; for (i = 2; i <= n; ++i) { if (ratio[i] < lo) lo = ratio[i]; if (ratio[i] > hi) hi = ratio[i] }
      printf "%s/BM_SdlStreaming frames shown per second: median %.2f (%.2f-%.2f, %d rounds);", name, median(ratio, n), lo, hi, n
      printf " CPU us: painting %.0f per present, display %.0f per shown frame, SDL %.0f per frame\n", median(paint, n), median(show, n), median(sdl, n)
    } }' "$out"
