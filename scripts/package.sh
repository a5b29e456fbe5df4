#!/bin/sh
# Builds the Debian package of Quarrix with CPack from the normal build folder:
# build/package/quarrix_<version>_<arch>.deb (or $QX_BUILD_DIR/package/), its runtime
# dependencies from dpkg-shlibdeps. Prints the package's control data and file list.
# With --try (as root, on a machine where no other quarrix package is installed) it also
# installs the package with apt, runs the installed quarrix-cli from /usr/bin, starts the
# desktop program from its menu entry's command on a virtual display (QX_KEEP_SCREENSHOT=FILE
# keeps the picture) and removes the package again.
set -e
cd "$(dirname "$0")/.."
BUILD="${QX_BUILD_DIR:-build}"
./scripts/setup.sh
./scripts/build.sh
rm -f "$BUILD"/package/quarrix_*.deb
(cd "$BUILD" && cpack -G DEB)
deb=$(ls "$(pwd)/$BUILD"/package/quarrix_*.deb)
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"
echo "$deb"

if [ "${1:-}" = "--try" ]; then
    if dpkg-query -W -f='${Status}' quarrix 2>/dev/null | grep -q "install ok installed"; then
        echo "quarrix is installed already; not trying the package" >&2
        exit 1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb"
    status=0
    demo=$(mktemp -d)
    # The desktop program started as the menu entry starts it, on a virtual X display.
    exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/org.example.quarrix.desktop)
    (cd / && /usr/bin/quarrix-cli --version && /usr/bin/quarrix --version &&
        /usr/bin/quarrix-cli demo "$demo/QuarrixDemo" --shots 2000 &&
        /usr/bin/quarrix-cli plot "$demo/QuarrixDemo/demo.mdb" all &&
        QUARRIX_INI="$demo/quarrix.ini" xvfb-run -a \
            ${exec_line%% *} --screenshot "$demo/window.png" "$demo/QuarrixDemo/demo.mdb" &&
        test -s "$demo/window.png" && echo "quarrix started: $demo/window.png") || status=$?
    [ -n "${QX_KEEP_SCREENSHOT:-}" ] && cp "$demo/window.png" "$QX_KEEP_SCREENSHOT"
    rm -rf "$demo"
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -q quarrix
    exit $status
fi
