#!/usr/bin/env bash
# Frames a 720 x 576 window shows per second on a virtual X screen through the platform's display
# thread (BM_PresentWindow: painting flat out; BM_PresentWindowPaced: one frame in flight) against
# SDL's own texture streaming of the same pictures from a plain loop (BM_SdlStreaming), in one Xvfb
# run. Both sides show 720 x 576 XRGB pixels in a 720 x 576 window through SDL's X11 frame buffer
# (shared memory, no vsync, no graphics driver): SDL's side uploads into a streaming texture of its
# software renderer and presents (two copies and the put), the platform's display thread copies the
# window's composed picture into the frame buffer and puts it (one copy and the put; the painting
# thread's StretchDIBits and composition come on top). Prints the benchmarks' lines (rates; CPU time
# per present of the painting thread and per shown frame of the display thread and the whole
# process) and the ratio platform/SDL of the frames shown per second for each platform case. The
# machine's load moves the figures: compare runs made back to back.
#
#   bench/run_screen_present.sh [BUILD_DIR]   (default build/release)
#
# Needs the release build of screen_present_bench and sdl_streaming_bench. Not part of
# scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
present=$build/bench/platform/screen/screen_present_bench
streaming=$build/bench/platform/sdl_streaming/sdl_streaming_bench
if [[ ! -x $present || ! -x $streaming ]]; then
  echo "build first: cmake --build --preset release --target screen_present_bench sdl_streaming_bench" >&2
  exit 2
fi
out=$(mktemp /tmp/kv_screen_present.XXXXXX)
trap 'rm -f "$out"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c "KV_SCREEN=sdl '$present'; '$streaming'" >"$out" 2>&1
grep -E '^BM_' "$out"
awk '/^BM_/ {
       name = $1; sub(/\/.*/, "", name)
       for (i = 1; i <= NF; ++i) {
         if ($i ~ /^shown=/) {
           v = $i; sub(/^shown=/, "", v); sub(/\/s$/, "", v)
           scale = v ~ /k$/ ? 1e3 : v ~ /M$/ ? 1e6 : 1; sub(/[kM]$/, "", v)
           rate[name] = v * scale
         }
       }
     }
     END {
       for (name in rate)
         if (name != "BM_SdlStreaming" && rate["BM_SdlStreaming"] > 0)
           printf "%s/BM_SdlStreaming frames shown per second: %.2f\n", name, rate[name] / rate["BM_SdlStreaming"]
     }' "$out"
