#!/usr/bin/env bash
# Makes the Debian package of a build tree (cpack -G DEB), lists its control fields and
# contents, checks that it installs the programs into /usr with the libraries they need
# as dependencies (and Qt's platform plugins), with no compiler notes left in its
# binaries, that lintian finds no error or warning in it (its remaining notes are
# listed), that its AppStream metainfo is valid, and runs the packaged torv and torvtool
# from an unpacked copy.
#   check-package.sh BUILD
set -euo pipefail
build=$(cd "$1" && pwd)
fail() { echo "check-package: $*" >&2; exit 1; }
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")

rm -f "$build"/torvtool_*.deb
made=$(cd "$build" && cpack -G DEB 2>&1) || fail "cpack failed: $made"
package=$(ls "$build"/torvtool_*.deb)
dpkg-deb --field "$package"
contents=$(dpkg-deb --contents "$package")
echo "$contents"

for path in usr/bin/torv usr/bin/torv-camera usr/bin/torvtool "usr/$libdir/torv/libVindel.so" \
            usr/share/applications/org.torvtool.torvtool.desktop \
            usr/share/metainfo/org.torvtool.torvtool.metainfo.xml \
            usr/share/icons/hicolor/256x256/apps/torvtool.png \
            usr/share/man/man1/torv.1.gz usr/share/man/man1/torv-camera.1.gz \
            usr/share/doc/torvtool/copyright usr/share/doc/torvtool/changelog.gz \
            usr/share/locale/ja/LC_MESSAGES/torv.mo usr/share/locale/en/LC_MESSAGES/torv-jobs.mo \
            usr/share/torvtool/translations/torvtool_en.qm; do
  grep -q " \./$path\$" <<<"$contents" || fail "$path is not in the package"
done
depends=$(dpkg-deb --field "$package" Depends)
for library in libc6 libstdc++6 libjpeg62-turbo libpng16-16 libqt6widgets6 qt6-qpa-plugins; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
recommends=$(dpkg-deb --field "$package" Recommends)
for package_name in fonts-ipafont-gothic qt6-wayland; do
  grep -q "\b$package_name\b" <<<"$recommends" || fail "Recommends lacks $package_name: $recommends"
done

# Pedantic notes and information are listed; errors and warnings fail.
notes=$(lintian --pedantic --display-info --tag-display-limit 0 --fail-on error,warning "$package") ||
  fail "lintian: $notes"
echo "lintian: ${notes:-no notes}"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --extract "$package" "$root"
"$root/usr/bin/torvtool" --version >/dev/null || fail "packaged torvtool does not start"
for file in "$root"/usr/bin/* "$root/usr/$libdir/torv/libVindel.so"; do
  ! readelf -S "$file" | grep -q '\.comment' || fail "$file keeps its .comment section"
done
# What software centres read of it, the metainfo with its desktop entry and icons,
# checked without the network.
appstreamcli validate-tree --no-net --pedantic "$root" || fail "metainfo not valid"
# With an empty runtime directory: libVindel.so loads (else 3) and finds no camera (4).
mkdir -m 700 "$root/runtime"
code=0
TORV_RUNTIME_DIR=$root/runtime "$root/usr/bin/torv" status >/dev/null 2>&1 || code=$?
[ $code -eq 4 ] || fail "packaged torv status exits $code, not 4 (no camera)"
echo "check-package: $(basename "$package") is complete"
