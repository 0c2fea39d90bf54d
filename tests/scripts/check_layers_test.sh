#!/usr/bin/env bash
# scripts/check-layers.sh passes on the source tree, and on a small tree of two layers fails, naming
# what breaks them, for each planted fault. Usage: check_layers_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
check=$source_dir/scripts/check-layers.sh
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

"$check" "$source_dir" >/dev/null || fail "the source tree breaks its layers"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A tree of kvstream above kvutils, with the real layer table, plus one planted change.
# Usage: small_tree DIR FILE CONTENT [CMAKE LINE]
small_tree() {
  local dir=$1
  mkdir -p "$dir/scripts" "$dir/kvapi/kvutils" "$dir/kvapi/kvstream" "$dir/tests"
  cp "$source_dir/scripts/layers.txt" "$dir/scripts/"
  cat >"$dir/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(small LANGUAGES NONE)
add_library(kvutils INTERFACE)
add_library(kvstream INTERFACE)
target_link_libraries(kvstream INTERFACE kvutils)
${4:-}
CMAKE
  printf '// Low.h - bottom.\n#pragma once\n' >"$dir/kvapi/kvutils/Low.h"
  printf '// High.h - top.\n#pragma once\n#include "kvapi/kvutils/Low.h"\n' >"$dir/kvapi/kvstream/High.h"
  mkdir -p "$(dirname "$dir/$2")"
  printf '%s\n' "$3" >"$dir/$2"
  git -C "$dir" init -q
}

# name | planted file | its content | CMake line | the message expected ("" : the check passes)
cases=(
  'clean|kvapi/kvstream/Mid.h|#include "kvapi/kvutils/Low.h"||'
  'tests are free|tests/Any.cpp|#include "kvapi/kvstream/High.h"||'
  'upward include|kvapi/kvutils/Up.h|#include "kvapi/kvstream/High.h"||kvapi/kvutils/Up.h:1: #include "kvapi/kvstream/High.h": layer kvapi/kvutils includes a header of layer kvapi/kvstream, which is above it'
  'upward relative include|kvapi/kvutils/Up.cpp|#include "../kvstream/High.h"||kvapi/kvutils/Up.cpp:1: #include "../kvstream/High.h": layer kvapi/kvutils includes a header of layer kvapi/kvstream'
  'target cycle|kvapi/kvstream/Mid.h||target_link_libraries(kvutils INTERFACE kvstream)|CMake target cycle: kvstream -> kvutils -> kvstream'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name file content cmake expected <<<"$entry"
  dir=$scratch/${name// /_}
  small_tree "$dir" "$file" "$content" "$cmake"
  if output=$("$check" "$dir" 2>&1); then
    [[ -z "$expected" ]] || fail "$name: the check passed"
  elif [[ -z "$expected" ]]; then
    fail "$name: the check failed: $output"
  elif [[ "$output" != *"$expected"* ]]; then
    fail "$name: the message lacks '$expected': $output"
  fi
done
exit $((failures > 0))
