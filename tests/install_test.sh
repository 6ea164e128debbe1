#!/usr/bin/env bash
# install_test.sh BUILD_DIR: cmake --install into a temporary prefix puts the
# programs, quillet-cat's painting module, the desktop entry and the icon in
# their places, the installed quillet-cat finds its module, and the desktop
# entry passes desktop-file-validate.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for f in bin/quillet bin/quillet-cat; do
    [ -x "$prefix/$f" ] || { echo "missing program $f" >&2; status=1; }
done
for f in share/applications/quillet.desktop share/icons/hicolor/scalable/apps/quillet.svg; do
    [ -s "$prefix/$f" ] || { echo "missing file $f" >&2; status=1; }
done
desktop-file-validate "$prefix/share/applications/quillet.desktop" || status=1
grep -qx 'Exec=quillet %f' "$prefix/share/applications/quillet.desktop" || status=1
grep -qx 'MimeType=message/rfc822;' "$prefix/share/applications/quillet.desktop" || status=1
"$prefix/bin/quillet" --version | grep -q '^Quillet ' || status=1
[ -n "$(find "$prefix" -name quillet-cat-paint.so)" ] || { echo "missing quillet-cat-paint.so" >&2; status=1; }
message="$(dirname "$0")/data/cat/html_only.eml"
QT_QPA_PLATFORM=offscreen "$prefix/bin/quillet-cat" --png "$prefix/view.png" "$message" \
    && [ -s "$prefix/view.png" ] || { echo "the installed quillet-cat does not paint" >&2; status=1; }
exit $status
