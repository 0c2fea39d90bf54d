#!/usr/bin/env bash
# Runs every fuzz target of a build folder for a bounded time on its seed corpus.
# Usage: run-fuzzers.sh <build dir> <seconds per target>
set -euo pipefail
build=$1 seconds=$2
shopt -s nullglob
for target in "$build"/fuzz/*_fuzz; do
  name=$(basename "$target")
  corpus=fuzz/corpus/${name%_fuzz}
  work=$(mktemp -d)
  [[ -d "$corpus" ]] && cp -r "$corpus"/. "$work"/
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=1 "$work"
  rm -rf "$work"
done
