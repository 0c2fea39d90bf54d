#!/usr/bin/env bash
# The main job: builds the host, the bundled video server and the ten control libraries (release
# preset), registers the libraries in a fresh registry folder, starts the video server on
# loopback and runs main-job.kvhost against it: live video shown and checked, 5 s recorded and
# played back. Writes live.png, live.asf and playback.png into out/ (or the folder
# KV_MAIN_JOB_OUT names), prints a summary and exits 0 only if every check held. With
# KV_MAIN_JOB_BUILD naming a build folder where all of it is built already (the ctest's own), it
# builds nothing and runs from there.
#
# Installed (share/korvane/examples), it runs the installed programs and builds nothing.
#
#   examples/main-job.sh [--show]     --show: the windows on the screen while it runs
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
installed_bin=$PWD/../../bin
[[ -x "$installed_bin/kvhost" && ! -f CMakePresets.json ]] || installed_bin=""
show=false
for argument in "$@"; do
  case $argument in
    --show) show=true ;;
    *) echo "usage: examples/main-job.sh [--show]" >&2; exit 2 ;;
  esac
done
libraries=(
  kvactivexctrl/pictor/libPictor.so kvactivexctrl/kvmonitorcontroller/libMosaic.so kvactivexctrl/sonar/libSonar.so
  kvactivexctrl/archivist/libArchivist.so kvactivexctrl/chronos/libChronos.so kvactivexctrl/herald/libHerald.so
  kvactivexctrl/vault/libVault.so kvactivexctrl/liaison/libLiaison.so
  kvactivexctrl/quartermaster/libQuartermaster.so kvactivexctrl/outpost/libOutpost.so
)
rate=50  # the server's default, PAL
build=$PWD/build/release
if [[ -n "${KV_MAIN_JOB_BUILD:-}" ]]; then  # taken from where the caller stands
  build=$(cd "$caller" && cd "$KV_MAIN_JOB_BUILD" && pwd) || { echo "no build folder $KV_MAIN_JOB_BUILD" >&2; exit 2; }
fi
kvhost=${installed_bin:-$build/tools/kvhost}/kvhost
kvvideoserver=${installed_bin:-$build/tools/kvvideoserver}/kvvideoserver
script=$PWD/examples/main-job.kvhost
out=$(cd "$caller" && mkdir -p "${KV_MAIN_JOB_OUT:-out}" && cd "${KV_MAIN_JOB_OUT:-out}" && pwd)
work=$(mktemp -d)
server=""
cleanup() {
  if [[ -n "$server" ]]; then
    kill -TERM "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if $show; then
  if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    echo "--show: no display (DISPLAY and WAYLAND_DISPLAY unset); running headless"
  else
    unset KV_SCREEN
  fi
else
  export KV_SCREEN=none
fi

if [[ -z "${KV_MAIN_JOB_BUILD:-}$installed_bin" ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j 4 --target kvhost kvvideoserver Pictor Mosaic Sonar Archivist Chronos Herald \
    Vault Liaison Quartermaster Outpost >/dev/null
fi
export KV_REGISTRY_DIR=$work/registry
mkdir -p "$KV_REGISTRY_DIR"
if [[ -n "$installed_bin" ]]; then
  "$kvhost" register-all >/dev/null
else
  for library in "${libraries[@]}"; do
    "$kvhost" register "$build/$library" >/dev/null
  done
fi

"$kvvideoserver" >"$work/server.out" 2>"$work/server.err" &
server=$!
line=""
for _ in $(seq 100); do
  line=$(head -n 1 "$work/server.out")
  [[ -n "$line" ]] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [[ ! "$line" =~ ^listening\ ([0-9.]+)\ ([0-9]+)$ ]]; then
  echo "main job: the video server did not start: \"$line\"" >&2
  cat "$work/server.err" >&2
  exit 1
fi
host=${BASH_REMATCH[1]}
port=${BASH_REMATCH[2]}
echo "video server: $host $port, $rate fields/s"

rm -f "$out/live.png" "$out/live.asf" "$out/playback.png"
status=0
(cd "$out" && "$kvhost" run -e -D "url=udp://$host:$port" -D "rate=$rate" \
  -D "tolerance=$(awk "BEGIN { print $rate * 0.02 }")" -D "frames=$((rate * 5))" -D "middle=$((rate * 5 / 2))" \
  "$script") >"$work/transcript" 2>"$work/errors" || status=$?
grep -v '^summary ' "$work/transcript" | grep -E '^(check: |error|hint|expect|event playback\.Eof)' || true
eofs=$(grep -c '^event playback\.Eof ' "$work/transcript" || true)
if [[ $status -ne 0 ]]; then
  cat "$work/errors" >&2
  echo "main job: FAILED (kvhost exited with $status)"
  exit 1
fi
if [[ "$eofs" -ne 1 ]]; then
  echo "main job: FAILED ($eofs Eof events, not one)"
  exit 1
fi
summary=$(grep '^summary ' "$work/transcript")
value() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$summary"; }
echo "summary:"
echo "  live: $(value fps) fields/s for 5 s (about $(awk "BEGIN { printf \"%d\", $(value fps) * 5 + 0.5 }") fields shown), frames lost $(value lost)"
echo "  recorded: $(value kilobytes) KiB"
echo "  played back: $(value total) fields, a seek to the middle, one Eof"
echo "  files written:"
for file in live.png live.asf playback.png; do
  echo "    $out/$file ($(stat -c %s "$out/$file") bytes)"
done
echo "main job: every check held"
