#!/usr/bin/env bash
# Installs the build into a fresh prefix, builds examples/host-app from the prefix against it
# alone, registers the control libraries with the installed kvhost, runs the host application
# against the installed kvvideoserver (it must have decoded live fields), then the installed main
# job.
#   installed_suite.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
server=""
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
unset LD_LIBRARY_PATH
prefix=$work/prefix
export KV_REGISTRY_DIR=$work/registry
mkdir -p "$KV_REGISTRY_DIR"

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install: $(tail -5 "$work/install.log")"
for file in bin/kvhost bin/kvvideoserver share/korvane/zoneinfo.pak share/korvane/examples/main-job.sh \
            share/korvane/examples/host-app/CMakeLists.txt lib/cmake/Korvane/KorvaneConfig.cmake \
            include/korvane/platform/com/SitedControl.h include/korvane/kvactivexctrl/pictor/PictorTypeLib.h; do
  [[ -e "$prefix/$file" ]] || fail "$file is not installed"
done
for binary in "$prefix"/bin/* "$prefix"/lib/korvane/*.so; do
  readelf -d "$binary" | grep -E "R(UN)?PATH" | grep -q -F -e "$build" -e "$source" && fail "$binary has a build-tree run path"
done
# Every header an installed header includes is installed too.
while read -r header; do
  [[ -f "$prefix/include/korvane/$header" ]] || fail "an installed header includes $header, which is not installed"
done < <(grep -rhoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$prefix/include/korvane" | sed -E 's/.*"(.*)"/\1/' | sort -u)

app=$work/host-app
cmake -S "$prefix/share/korvane/examples/host-app" -B "$app" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/app-configure.log" || fail "host-app configure: $(cat "$work/app-configure.log")"
cmake --build "$app" >"$work/app-build.log" || fail "host-app build: $(cat "$work/app-build.log")"
grep -q -F -e "$build" -e "$source" "$app/compile_commands.json" "$app/build.ninja" &&
  fail "the host application's compile or link lines name the build tree: $(grep -h -F -e "$build" -e "$source" "$app/compile_commands.json" "$app/build.ninja" | head -3)"

"$prefix/bin/kvhost" register-all >"$work/register.log" 2>&1 || fail "kvhost register-all: $(cat "$work/register.log")"
registered=$(grep -c "^registered $prefix/lib/korvane/lib.*\.so$" "$work/register.log" || true)
[[ $registered -eq 10 ]] || fail "kvhost register-all registered $registered libraries, not 10: $(cat "$work/register.log")"

"$prefix/bin/kvvideoserver" >"$work/server.out" 2>"$work/server.err" &
server=$!
line=""
for _ in $(seq 100); do
  line=$(head -n 1 "$work/server.out")
  [[ -n "$line" ]] && break
  sleep 0.1
done
[[ "$line" =~ ^listening\ 127\.0\.0\.1\ ([0-9]+)$ ]] || fail "kvvideoserver's first line: \"$line\""
(cd "$work" && timeout 60 "$app/host-app" "${BASH_REMATCH[1]}" >"$work/app.out" 2>"$work/app.err") ||
  fail "host-app: $(cat "$work/app.out" "$work/app.err" | grep -v '^ODS->' | tail -5)"
grep -q "^decoded live fields: yes" "$work/app.out" || fail "host-app: $(cat "$work/app.out")"
kill "$server"
wait "$server" || true
server=""

export KV_MAIN_JOB_OUT=$work/main-job
(cd "$work" && timeout 240 "$prefix/share/korvane/examples/main-job.sh" >"$work/main-job.log" 2>&1) ||
  fail "the installed main job: $(tail -20 "$work/main-job.log")"
echo "ok: $(cat "$work/app.out")"
