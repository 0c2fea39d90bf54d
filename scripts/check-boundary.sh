#!/usr/bin/env bash
# Keeps the platform boundary: POSIX and Linux headers and `#ifdef __linux__` appear only in
# platform/**/*_posix.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='#[[:space:]]*include[[:space:]]*<(unistd\.h|pthread\.h|sys/|linux/|fcntl\.h|dlfcn\.h|netinet/|arpa/|netdb\.h|ifaddrs\.h|poll\.h|spawn\.h|sched\.h|semaphore\.h)|#[[:space:]]*if(def)?[[:space:]]*(defined\()?[[:space:]]*__linux__'
hits=$(git ls-files -co --exclude-standard -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' |
       grep -v -E '^platform/.*_posix\.cpp$' | xargs -r grep -n -E "$pattern" || true)
if [[ -n "$hits" ]]; then
  echo "POSIX or Linux headers outside platform/**/*_posix.cpp:" >&2
  echo "$hits" >&2
  exit 1
fi
echo "platform boundary: clean"
