#!/usr/bin/env bash
# Builds the .deb from the build tree and checks that it holds the programs,
# the empty database, the launcher, the AppStream description and the icon.
# Usage: debian_package.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(tail -n 20 "$work/cpack.log")"
deb="$(ls "$work"/*.deb)"
dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
for f in ./usr/bin/vimbel ./usr/bin/vimbel-cli ./usr/share/vimbel/vimbel.emp \
         ./usr/share/applications/org.vimbel.Vimbel.desktop \
         ./usr/share/metainfo/org.vimbel.Vimbel.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/org.vimbel.Vimbel.svg \
         ./usr/share/icons/hicolor/48x48/apps/org.vimbel.Vimbel.png; do
    grep -qx "$f" "$work/contents" || fail "the package lacks $f"
done
grep -q 'vimbel.mdb' "$work/contents" && fail "the package carries a survey database"
depends="$(dpkg-deb -f "$deb" Depends)"
for d in libqt6widgets6 libsqlite3-0 fonts-liberation; do
    echo "$depends" | grep -q "$d" || fail "Depends lacks $d: $depends"
done
echo "package $(basename "$deb"): all checks passed"
