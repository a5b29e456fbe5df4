#!/bin/sh
# Installs the Debian packages Quarrix builds and runs with, when any is missing.
set -e
PKGS="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev poppler-utils libgl-dev \
libsqlite3-dev sqlite3 libgtest-dev libgmock-dev libbenchmark-dev ccache xvfb xauth mdbtools-dev \
mdbtools libzint-dev desktop-file-utils appstream librsvg2-bin help2man \
python3-ezdxf gdal-bin locales qt6-image-formats-plugins zbar-tools"
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q $missing
fi
# The export tests write files under a German locale (decimal comma) and check for ".".
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
