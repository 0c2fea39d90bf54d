#!/usr/bin/env bash
# The whole check: installs what is missing, keeps the platform boundary, the layers and the format
# (KV_CHECK_FORMAT=0 skips the format), then configures, builds and runs every test in the release
# and asan presets (headless: KV_SCREEN=none), the display tests of the release build on a virtual X
# screen, the concurrent suites under tsan, and each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-boundary.sh
scripts/check-layers.sh
if [[ "${KV_CHECK_FORMAT:-1}" != 0 ]]; then
  scripts/check-format.sh
fi
for preset in release asan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
  if [[ "$preset" == release ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build/release -L screen --output-on-failure --timeout 300
  fi
done
# The stream, window, apartment and framework suites once more under ThreadSanitizer; the preset
# builds only their test binaries.
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan
if [[ -f fuzz/CMakeLists.txt ]]; then
  cmake --preset fuzz
  cmake --build --preset fuzz
  scripts/run-fuzzers.sh build/fuzz "${KV_FUZZ_SECONDS:-30}"
fi
