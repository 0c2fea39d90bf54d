#!/usr/bin/env bash
# Keeps the layout of .clang-format: lists every tracked C++ file that clang-format would change and
# fails if there is any. Fix one with `clang-format -i FILE`.
set -euo pipefail
cd "$(dirname "$0")/.."
# One clang-format per file, so that parallel runs print whole names.
offenders=$(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' '*.inl' |
  xargs -0 -r -P "$(nproc)" -n 1 sh -c 'clang-format --dry-run -Werror "$0" 2>/dev/null || echo "$0"' | sort)
if [[ -n "$offenders" ]]; then
  echo "Files clang-format would change (clang-format -i FILE):" >&2
  echo "$offenders" >&2
  echo "format: $(wc -l <<<"$offenders") file(s) to format" >&2
  exit 1
fi
echo "format: clean"
