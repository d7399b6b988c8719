#!/usr/bin/env bash
# Installs the build into a scratch root: both programs, and the desktop files
# checked by the freedesktop validators.
# Usage: desktop_integration.sh BUILD_DIR SCRATCH_ROOT
set -euo pipefail
build=$1
root=$2
rm -rf "$root"
cmake --install "$build" --prefix "$root/usr" >/dev/null

for file in bin/korvela bin/korvela-calc \
            share/applications/org.example.korvela.desktop \
            share/metainfo/org.example.korvela.metainfo.xml \
            share/icons/hicolor/32x32/apps/org.example.korvela.png; do
    [ -e "$root/usr/$file" ] || { echo "missing: $file"; exit 1; }
done
[ "$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/32x32/apps/org.example.korvela.png")" = 32x32 ]
for id in org.example.korvela org.example.korvela.cycle; do
    desktop-file-validate "$root/usr/share/applications/$id.desktop"
    appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
done
[ -e "$root/usr/bin/korvela-cycle" ] || { echo "missing: bin/korvela-cycle"; exit 1; }
[ -e "$root/usr/share/icons/hicolor/scalable/apps/org.example.korvela.cycle.svg" ] ||
    { echo "missing: the korvela-cycle icon"; exit 1; }
echo "desktop integration: passed"
