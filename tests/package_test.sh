#!/usr/bin/env bash
# package_test.sh BUILD_DIR: CPack builds the Debian package from the build;
# it holds every installed file, its version is the version note's and its
# Depends names the shared libraries; the metainfo passes appstreamcli and
# the desktop entry desktop-file-validate; the thumbnailer's Exec line, run
# with its substitutions from the package's files, gives a PNG within S x S;
# installed into an empty dpkg root (dpkg --root, the maintainer scripts run
# outside it) the desktop entry and thumbnailer are where the desktop looks,
# and removing the package leaves nothing behind.
set -euo pipefail
build=$(realpath "$1")
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "package_test: $*" >&2; status=1; }

version=$("$source/scripts/version-note" "$build/quillet-cat")
cpack --config "$build/CPackConfig.cmake" -B "$work/out" -D CPACK_PACKAGE_VERSION="$version" \
    >"$work/cpack.log" || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/out/quillet_"$version"_*.deb)

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/contents"
for f in /usr/bin/quillet /usr/bin/quillet-cat /usr/lib/quillet/quillet-cat-paint.so \
    /usr/share/applications/quillet.desktop /usr/share/icons/hicolor/scalable/apps/quillet.svg \
    /usr/share/thumbnailers/quillet.thumbnailer /usr/share/man/man1/quillet.1 \
    /usr/share/man/man1/quillet-cat.1 /usr/share/bash-completion/completions/quillet-cat \
    /usr/share/metainfo/io.github.quillet.Quillet.metainfo.xml; do
    grep -qx "$f" "$work/contents" || fail "the package lacks $f"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6gui6 libqt6printsupport6 libjpeg62-turbo libgif7 libpng16-16; do
    [[ $depends == *"$lib "* ]] || fail "Depends lacks $lib: $depends"
done

dpkg-deb -x "$deb" "$work/files"
appstreamcli validate --no-net "$work/files/usr/share/metainfo/io.github.quillet.Quillet.metainfo.xml" \
    >"$work/appstream.log" || { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
desktop-file-validate "$work/files/usr/share/applications/quillet.desktop" || fail "desktop entry"

# The thumbnailer as a file manager runs it: %o the PNG, %s the size, %i the
# message; the program from the package.
exec_line=$(sed -n 's/^Exec=//p' "$work/files/usr/share/thumbnailers/quillet.thumbnailer")
[ "$exec_line" = "quillet-cat --png %o --size %s %i" ] || fail "Exec=$exec_line"
grep -qx 'TryExec=quillet-cat' "$work/files/usr/share/thumbnailers/quillet.thumbnailer" || fail TryExec
grep -qx 'MimeType=message/rfc822;' "$work/files/usr/share/thumbnailers/quillet.thumbnailer" || fail MimeType
for size in 128 256; do
    command=${exec_line//%o/"$work/thumb$size.png"}
    command=${command//%s/$size}
    command=${command//%i/"$source/tests/data/print/pictures.eml"}
    # shellcheck disable=SC2086
    QT_QPA_PLATFORM=offscreen PATH="$work/files/usr/bin:$PATH" $command || fail "thumbnailer $size"
    read -r w h < <(python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read(24)
print(*struct.unpack(">II", d[16:24]))' "$work/thumb$size.png")
    { [ "$w" -le "$size" ] && [ "$h" -le "$size" ] && [ "$w" -eq "$size" ]; } \
        || fail "thumbnail $size is ${w}x$h"
done

# The completion as bash-completion loads it, on the package's program.
completed=$(cd "$source/tests/data/cat" && PATH="$work/files/usr/bin:$PATH" bash -c '
    shopt -s extglob
    source "$1"
    for words in "quillet-cat --pd" "quillet-cat --paper l" "quillet-cat png_ic"; do
        read -r -a COMP_WORDS <<<"$words"
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _quillet_cat
        echo "${COMPREPLY[*]}"
    done' _ "$work/files/usr/share/bash-completion/completions/quillet-cat")
[ "$completed" = $'--pdf --pdf-dir\nletter\npng_icons.eml' ] || fail "completion gave: $completed"

# Install and remove in an empty dpkg root. CPack's ldconfig scripts run
# outside it (there is no shell inside); they change nothing there.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root=(dpkg --root="$root" --force-depends --force-script-chrootless --log=/dev/null)
if [ "$(id -u)" -ne 0 ]; then
    dpkg_root+=(--force-not-root)
fi
"${dpkg_root[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i"; }
for f in usr/share/applications/quillet.desktop usr/share/thumbnailers/quillet.thumbnailer \
    usr/bin/quillet-cat; do
    [ -e "$root/$f" ] || fail "installed root lacks $f"
done
"${dpkg_root[@]}" -r quillet >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r"; }
left=$(cd "$root" && find . -mindepth 1 ! -path './var' ! -path './var/lib' ! -path './var/lib/dpkg' \
    ! -path './var/lib/dpkg/*')
[ -z "$left" ] || fail "left behind after removal: $left"
exit $status
