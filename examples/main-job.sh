#!/usr/bin/env bash
# The main job: builds the host and the ten control libraries (release preset), registers every
# library with kvhost, then runs main-job.kvhost, which creates each control, lists its members
# and events from its type information and releases it.
#
# The registrations go to the registry directory KV_REGISTRY_DIR names; without it, to a fresh
# directory that is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
# Installed (share/korvane/examples): the installed programs and libraries, nothing to build.
installed_bin=$PWD/../../bin
[[ -x "$installed_bin/kvhost" && ! -f CMakePresets.json ]] || installed_bin=""
libraries=(
  kvactivexctrl/pictor/libPictor.so kvactivexctrl/kvmonitorcontroller/libMosaic.so kvactivexctrl/sonar/libSonar.so
  kvactivexctrl/archivist/libArchivist.so kvactivexctrl/chronos/libChronos.so kvactivexctrl/herald/libHerald.so
  kvactivexctrl/vault/libVault.so kvactivexctrl/liaison/libLiaison.so
  kvactivexctrl/quartermaster/libQuartermaster.so kvactivexctrl/outpost/libOutpost.so
)
build=build/release
kvhost=$build/tools/kvhost/kvhost
if [[ -n "$installed_bin" ]]; then
  kvhost=$installed_bin/kvhost
else
  cmake --preset release >/dev/null
  cmake --build --preset release --target kvhost Pictor Mosaic Sonar Archivist Chronos Herald Vault Liaison \
    Quartermaster Outpost >/dev/null
fi
if [[ -z "${KV_REGISTRY_DIR:-}" ]]; then
  KV_REGISTRY_DIR="$(mktemp -d)"
  trap 'rm -rf "$KV_REGISTRY_DIR"' EXIT
fi
export KV_REGISTRY_DIR
if [[ -n "$installed_bin" ]]; then
  "$kvhost" register-all
else
  for library in "${libraries[@]}"; do
    "$kvhost" register "$PWD/$build/$library"
  done
fi
"$kvhost" list
"$kvhost" run examples/main-job.kvhost
