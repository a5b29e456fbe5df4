#!/bin/sh
# Builds the Debian package with CPack into a temporary folder and checks it as apt would
# see it: its name and version, runtime dependencies found by dpkg-shlibdeps, the files a
# desktop needs, and the packaged (stripped) quarrix-cli making a demo site from a scratch
# root the package is unpacked into.
# Usage: check_package.sh BUILD_DIR VERSION MAN_PAGES(ON|OFF)
set -eu
BUILD=$1
VERSION=$2
MAN=$3
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"${CPACK:-cpack}" -G DEB --config "$BUILD/CPackConfig.cmake" -B "$T/out" >"$T/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$T/cpack.log")"
deb=$(ls "$T"/out/quarrix_"$VERSION"_*.deb) || fail "no quarrix_${VERSION}_*.deb"

[ "$(dpkg-deb -f "$deb" Package)" = quarrix ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$VERSION" ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libsqlite3-0 libstdc++6; do
    case ", $depends," in
        *", $lib "* | *", $lib,"*) ;;
        *) fail "Depends lacks $lib: $depends" ;;
    esac
done

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
expected="./usr/bin/quarrix ./usr/bin/quarrix-cli
./usr/share/applications/org.example.quarrix.desktop
./usr/share/metainfo/org.example.quarrix.metainfo.xml
./usr/share/icons/hicolor/scalable/apps/quarrix.svg
./usr/share/bash-completion/completions/quarrix-cli"
[ "$MAN" = ON ] && expected="$expected ./usr/share/man/man1/quarrix.1.gz
./usr/share/man/man1/quarrix-cli.1.gz"
for f in $expected; do
    printf '%s\n' "$files" | grep -qx "$f" || fail "the package lacks $f"
done
printf '%s\n' "$files" | grep -q '^\./usr/local/' && fail "files under /usr/local"

dpkg-deb -x "$deb" "$T/root"
v=$("$T/root/usr/bin/quarrix-cli" --version)
[ "$v" = "quarrix-cli $VERSION" ] || fail "packaged quarrix-cli --version says '$v'"
"$T/root/usr/bin/quarrix-cli" demo "$T/QuarrixDemo" --shots 500 >/dev/null ||
    fail "packaged quarrix-cli demo"
[ -f "$T/QuarrixDemo/demo.mdb" ] || fail "no demo.mdb"
echo "$(basename "$deb"): $depends"
