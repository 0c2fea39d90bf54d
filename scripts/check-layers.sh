#!/usr/bin/env bash
# Keeps the layers: fails, naming what breaks them, when the CMake target graph has a cycle or when
# a source file includes (#include "path") a header of a layer above its own (the layer table is
# scripts/layers.txt; the work is done by scripts/check-layers.py).
# Usage: scripts/check-layers.sh [ROOT]   (ROOT: a source tree with scripts/layers.txt; default: this
# repository).
# The target graph comes from CMake itself: the tree is configured (tests off, nothing built, about
# two seconds) into a scratch directory, removed afterwards, with --graphviz. So every helper
# function, option and variable counts as in a real build, which parsing the CMakeLists would miss,
# and no existing build tree is touched.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "${1:-$here/..}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cat >"$scratch/CMakeGraphVizOptions.cmake" <<'OPTIONS'
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
OPTIONS
if ! cmake -S "$root" -B "$scratch" -G Ninja -DKV_BUILD_TESTS=OFF --graphviz="$scratch/targets.dot" \
  >"$scratch/configure.log" 2>&1; then
  cat "$scratch/configure.log" >&2
  echo "layers: configuring $root failed" >&2
  exit 1
fi
python3 "$here/check-layers.py" "$root" "$scratch/targets.dot"
