#!/bin/sh
# Sets up, builds, makes the demo site (once) and starts Quarrix on it.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
BUILD="${QX_BUILD_DIR:-build}"
DEMO="${QX_DEMO:-$HOME/QuarrixDemo/demo.mdb}"
mkdir -p "$(dirname "$DEMO")"
if [ ! -f "$DEMO" ] && "$BUILD/quarrix-cli" --help 2>/dev/null | grep -q '^  demo'; then
    "$BUILD/quarrix-cli" demo "$DEMO"
fi
if [ -f "$DEMO" ]; then
    exec "$BUILD/quarrix" "$DEMO"
else
    exec "$BUILD/quarrix"
fi
