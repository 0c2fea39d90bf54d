#!/usr/bin/env bash
# Keeps the platform boundary: POSIX and Linux headers and `#ifdef __linux__` appear only in
# platform/**/*_posix.cpp; SDL headers only in platform/**/*_sdl.cpp and bench/**/*_sdl.cpp; X11
# headers only in *_sdl.cpp and *_posix.cpp files. No two tracked paths differ only in case.
set -euo pipefail
cd "$(dirname "$0")/.."
sources() { git ls-files -co --exclude-standard -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp'; }
# Prints the lines of the files outside `allowed` (an extended regex of paths) that match `pattern`.
offenders() {
  local allowed=$1 pattern=$2
  sources | grep -v -E "$allowed" | xargs -r grep -n -E "$pattern" || true
}
status=0
report() {
  if [[ -n "$2" ]]; then
    echo "$1" >&2
    echo "$2" >&2
    status=1
  fi
}
posix='#[[:space:]]*include[[:space:]]*<(unistd\.h|pthread\.h|sys/|linux/|fcntl\.h|dlfcn\.h|netinet/|arpa/|netdb\.h|ifaddrs\.h|poll\.h|spawn\.h|sched\.h|semaphore\.h)|#[[:space:]]*if(def)?[[:space:]]*(defined\()?[[:space:]]*__linux__'
report "POSIX or Linux headers outside platform/**/*_posix.cpp:" "$(offenders '^platform/.*_posix\.cpp$' "$posix")"
sdl='#[[:space:]]*include[[:space:]]*[<"](SDL2/)?SDL[[:alnum:]_]*\.h[>"]'
report "SDL headers outside platform/**/*_sdl.cpp and bench/**/*_sdl.cpp:" \
  "$(offenders '^(platform|bench)/.*_sdl\.cpp$' "$sdl")"
x11='#[[:space:]]*include[[:space:]]*[<"]X11/'
report "X11 headers outside *_sdl.cpp and *_posix.cpp files:" "$(offenders '_(sdl|posix)\.cpp$' "$x11")"
report "Tracked paths that differ only in case (lower-cased):" "$(git ls-files | tr A-Z a-z | sort | uniq -d)"
[[ $status -eq 0 ]] && echo "platform boundary: clean"
exit $status
