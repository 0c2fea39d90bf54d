#!/usr/bin/env bash
# Builds the Debian package of the build folder, checks that it lists the programs, the control
# and platform libraries and the data, that its programs run from the unpacked tree (no path of
# the build), and that lintian reports no error.
#   debian_package.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
unset LD_LIBRARY_PATH

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 || fail "cpack: $(tail -20 "$work/cpack.log")"
debs=("$work"/package/*.deb)
[[ -f "${debs[0]}" ]] || fail "cpack made no .deb: $(tail -5 "$work/cpack.log")"
deb=${debs[0]}

dpkg-deb --contents "$deb" | awk '{print $NF}' >"$work/contents"
for file in usr/bin/kvhost usr/bin/kvvideoserver usr/share/korvane/zoneinfo.pak usr/share/doc/korvane/copyright \
            usr/include/korvane/platform/com/ContainerSite.h usr/share/korvane/examples/host-app/main.cpp; do
  grep -q -x "\./$file" "$work/contents" || fail "the package lacks /$file"
done
for library in Pictor Mosaic Sonar Archivist Chronos Herald Vault Liaison Quartermaster Outpost \
               platform_kernel platform_kernel_base platform_kernel_text platform_com platform_com_base \
               platform_com_automation platform_com_typeinfo platform_com_runtime; do
  grep -q -E "^\./usr/lib/(.*/)?korvane/lib$library\.so$" "$work/contents" || fail "the package lacks lib$library.so"
done
depends=$(dpkg-deb --field "$deb" Depends)
for dependency in libfreetype6 libmp3lame0 libpng16-16 libsdl2-2.0-0; do
  [[ "$depends" == *"$dependency"* ]] || fail "the package does not depend on $dependency: $depends"
done

dpkg-deb -x "$deb" "$work/root"
kvhost=$(find "$work/root" -path '*/bin/kvhost')
KV_REGISTRY_DIR=$work/registry "$kvhost" register-all >"$work/register.log" 2>&1 || fail "unpacked kvhost: $(cat "$work/register.log")"
[[ $(grep -c "^registered " "$work/register.log") -eq 10 ]] || fail "unpacked kvhost register-all: $(cat "$work/register.log")"

command -v lintian >/dev/null || fail "lintian is not installed"
# lintian fails on an error tag (and on not running at all).
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
echo "ok: $(basename "$deb"), lintian: $(grep -c "^W: " "$work/lintian.log" || true) warnings, no error"
