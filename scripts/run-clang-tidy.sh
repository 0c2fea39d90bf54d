#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over every source file of the release build's compile
# database, build/release/compile_commands.json (`cmake --preset release` writes it), JOBS files at
# once (default: every core). Prints each finding once, sorted, and fails if there is any. Too slow
# for scripts/test.sh (about 15 minutes on 7 cores).
# Usage: scripts/run-clang-tidy.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
database=build/release/compile_commands.json
if [[ ! -f "$database" ]]; then
  echo "no $database: run cmake --preset release first" >&2
  exit 1
fi
jobs=${1:-$(nproc)}
# The tree's own files, once each (some are compiled into several targets); generated ones are not.
files=$(python3 -c '
import json, sys
root = sys.argv[1] + "/"
entries = json.load(open(sys.argv[2]))
print("\n".join(sorted({e["file"] for e in entries if e["file"].startswith(root) and "/build/" not in e["file"]})))
' "$root" "$database")
# g++ flags clang does not know are not errors; each finding is printed once, without the source
# excerpt that follows it.
findings=$(xargs -r -P "$jobs" -n 1 clang-tidy -p build/release --quiet --extra-arg=-Wno-unknown-warning-option \
  <<<"$files" 2>/dev/null | grep -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error):' | sed "s|^$root/||" | sort -u || true)
if [[ -n "$findings" ]]; then
  echo "$findings"
  echo "clang-tidy: $(wc -l <<<"$findings") finding(s)" >&2
  exit 1
fi
echo "clang-tidy: clean"
