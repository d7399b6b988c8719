#!/usr/bin/env bash
# Builds the Debian package as a user would, from the source folder with the
# build's CPack configuration, checks that nothing lands in the source tree,
# that the package holds what a distribution ships, and that lintian, Debian's
# package checker, finds no error. Lintian's remaining tags are printed.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source=$1
build=$2

before=$(cd "$source" && git status --porcelain --ignored=no 2>/dev/null || true)
rm -f "$build"/korvela_*.deb "$build"/python3-korvela_*.deb
(cd "$source" && cpack --config "$build/CPackConfig.cmake" >/dev/null)
after=$(cd "$source" && git status --porcelain --ignored=no 2>/dev/null || true)
[ ! -e "$source/_CPack_Packages" ] || { echo "cpack left _CPack_Packages in the source tree"; exit 1; }
[ "$before" = "$after" ] || { echo "cpack changed the source tree:"; echo "$after"; exit 1; }

debs=("$build"/korvela_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no korvela_*_amd64.deb in $build"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in ./usr/bin/korvela ./usr/bin/korvela-calc ./usr/bin/korvela-cycle \
            ./usr/share/man/man1/korvela-cycle.1.gz \
            ./usr/share/applications/org.example.korvela.cycle.desktop \
            ./usr/share/metainfo/org.example.korvela.cycle.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/org.example.korvela.cycle.svg \
            ./usr/share/doc/korvela/copyright ./usr/share/doc/korvela/changelog.Debian.gz \
            ./usr/share/man/man1/korvela.1.gz ./usr/share/man/man1/korvela-calc.1.gz \
            ./usr/share/applications/org.example.korvela.desktop \
            ./usr/share/metainfo/org.example.korvela.metainfo.xml \
            ./usr/share/icons/hicolor/32x32/apps/org.example.korvela.png \
            ./usr/share/icons/hicolor/scalable/apps/org.example.korvela.svg; do
    grep -qxF "$file" <<<"$contents" || { echo "missing from the package: $file"; exit 1; }
done

field() { dpkg-deb -f "$deb" "$1"; }
grep -qE '^[^<]+ <[^@>]+@[^>]+>$' <<<"$(field Maintainer)" || { echo "Maintainer: $(field Maintainer)"; exit 1; }
grep -q 'fonts-liberation2' <<<"$(field Depends)" || { echo "Depends: $(field Depends)"; exit 1; }
grep -q 'libqt6widgets6' <<<"$(field Depends)" || { echo "Depends lacks Qt: $(field Depends)"; exit 1; }
[ "$(field Recommends)" = "qt6-wayland" ] || { echo "Recommends: $(field Recommends)"; exit 1; }
[ "$(field Description | wc -l)" -gt 3 ] || { echo "no extended description"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"
grep -q 'libqt6charts6' <<<"$(field Depends)" || { echo "Depends lacks Qt Charts: $(field Depends)"; exit 1; }
for program in korvela korvela-calc korvela-cycle; do
    file -b "$work/usr/bin/$program" | grep -q ', stripped' || { echo "$program is not stripped"; exit 1; }
done
# The desktop entry names the window's X11 class, which Qt takes from the
# executable's name.
grep -qx 'StartupWMClass=korvela' "$work/usr/share/applications/org.example.korvela.desktop"
grep -qx 'StartupWMClass=korvela-cycle' \
    "$work/usr/share/applications/org.example.korvela.cycle.desktop"

lintian --fail-on error --display-level '>=warning' "$deb"

# The Python module, in a package of its own beside the programs.
if [ "${KORVELA_BUILD_PYTHON:-ON}" = ON ]; then
    pydebs=("$build"/python3-korvela_*_amd64.deb)
    [ -f "${pydebs[0]}" ] || { echo "no python3-korvela_*_amd64.deb in $build"; exit 1; }
    pydeb=${pydebs[0]}
    echo "package: $(basename "$pydeb")"
    site=usr/lib/python3/dist-packages/korvela
    pycontents=$(dpkg-deb -c "$pydeb" | awk '{print $NF}')
    for file in ./$site/__init__.py ./$site/frame.py ./$site/py.typed ./$site/_korvela.pyi \
                ./usr/share/doc/python3-korvela/copyright \
                ./usr/share/doc/python3-korvela/changelog.Debian.gz; do
        grep -qxF "$file" <<<"$pycontents" || { echo "missing from the package: $file"; exit 1; }
    done
    grep -qE "^\./$site/_korvela\.cpython-[0-9]+-x86_64-linux-gnu\.so$" <<<"$pycontents" ||
        { echo "no extension module in the package"; exit 1; }
    pydepends=$(dpkg-deb -f "$pydeb" Depends)
    grep -q 'python3 (>= 3\.' <<<"$pydepends" && grep -q 'python3-numpy' <<<"$pydepends" ||
        { echo "Depends: $pydepends"; exit 1; }
    ! grep -q 'libqt6' <<<"$pydepends" || { echo "the module needs no Qt: $pydepends"; exit 1; }
    # Installed where Debian's python3 looks, it imports and computes.
    dpkg-deb -x "$pydeb" "$work/py"
    PYTHONPATH="$work/py/usr/lib/python3/dist-packages" /usr/bin/python3 -c '
import importlib.metadata, korvela
r = korvela.sample(1000, 50, 200)
assert round(r.ph, 4) == 9.3277, r
assert importlib.metadata.version("korvela") == korvela.__version__
'
    lintian --fail-on error --display-level '>=warning' "$pydeb"
fi
echo "package: passed"
