#!/bin/sh
# Installs the build into a temporary DESTDIR under /usr, as the Debian package does, and
# checks what a desktop needs: the programs run from there and say the project's version,
# the desktop entry and the AppStream metainfo validate and name what is installed, the
# icon, the manual pages and the bash completion are in place.
# Usage: check_install.sh BUILD_DIR VERSION ICONS(ON|OFF) MAN_PAGES(ON|OFF)
set -eu
BUILD=$1
VERSION=$2
ICONS=$3
MAN=$4
ID=org.example.quarrix
DEST=$(mktemp -d)
trap 'rm -rf "$DEST"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

DESTDIR="$DEST" "${CMAKE:-cmake}" --install "$BUILD" --prefix /usr >/dev/null
U="$DEST/usr"

expected="bin/quarrix bin/quarrix-cli share/applications/$ID.desktop
share/metainfo/$ID.metainfo.xml share/icons/hicolor/scalable/apps/quarrix.svg
share/bash-completion/completions/quarrix-cli share/doc/quarrix/README.md"
if [ "$ICONS" = ON ]; then
    for s in 16 22 24 32 48 64 128 256; do
        expected="$expected share/icons/hicolor/${s}x${s}/apps/quarrix.png"
    done
fi
[ "$MAN" = ON ] && expected="$expected share/man/man1/quarrix.1.gz share/man/man1/quarrix-cli.1.gz"
for f in $expected; do
    [ -f "$U/$f" ] || fail "not installed: /usr/$f"
done

# The installed programs, run from their installed place.
v=$("$U/bin/quarrix-cli" --version) || fail "quarrix-cli --version exits $?"
[ "$v" = "quarrix-cli $VERSION" ] || fail "quarrix-cli --version says '$v'"
v=$("$U/bin/quarrix" --version) || fail "quarrix --version exits $?"
[ "$v" = "quarrix $VERSION" ] || fail "quarrix --version says '$v'"

desktop-file-validate "$U/share/applications/$ID.desktop" || fail "desktop-file-validate"
out=$(appstreamcli validate --no-net "$U/share/metainfo/$ID.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $out"

# What the entry and the metainfo name is what was installed.
entry="$U/share/applications/$ID.desktop"
exe=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$U/bin/$exe" ] || fail "Exec=$exe is not an installed program"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$U/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon is not installed"
grep -q '^GenericName=Excavation Total-Station Data$' "$entry" || fail "GenericName"
meta="$U/share/metainfo/$ID.metainfo.xml"
grep -q "<launchable type=\"desktop-id\">$ID.desktop</launchable>" "$meta" || fail "launchable"
grep -q "<release version=\"$VERSION\"" "$meta" || fail "metainfo release is not $VERSION"

# PNG sizes: width and height are the big-endian words at bytes 16 and 20.
if [ "$ICONS" = ON ]; then
    for s in 16 48 256; do
        wh=$(od -An -tu1 -j16 -N8 "$U/share/icons/hicolor/${s}x${s}/apps/quarrix.png" |
            awk '{print $3*256+$4 "x" $7*256+$8}')
        [ "$wh" = "${s}x${s}" ] || fail "the ${s}x${s} icon is $wh"
    done
fi

# Manual pages: made from the installed programs' --help, with their version.
if [ "$MAN" = ON ]; then
    page=$(gzip -dc "$U/share/man/man1/quarrix-cli.1.gz")
    printf '%s\n' "$page" | grep -q '^\.TH QUARRIX-CLI "1"' || fail "quarrix-cli(1) header"
    printf '%s\n' "$page" | grep -q "quarrix-cli $VERSION" || fail "quarrix-cli(1) version"
    printf '%s\n' "$page" | grep -q 'import\\-field' || fail "quarrix-cli(1) lacks the jobs"
    printf '%s\n' "$page" | grep -q '^\.SH "EXIT STATUS"' || fail "quarrix-cli(1) exit status"
    page=$(gzip -dc "$U/share/man/man1/quarrix.1.gz")
    printf '%s\n' "$page" | grep -q '^\.TH QUARRIX "1"' || fail "quarrix(1) header"
    printf '%s\n' "$page" | grep -q '\\-\\-ini' || fail "quarrix(1) lacks its options"
fi
echo "installed and checked under $DEST/usr"
