#!/bin/sh
# Sets up, builds, makes the demo site (once) and starts Quarrix on it.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
BUILD="${QX_BUILD_DIR:-build}"
DEMODIR="${QX_DEMO_DIR:-$HOME/QuarrixDemo}"
DEMO="$DEMODIR/demo.mdb"
if [ ! -f "$DEMO" ]; then
    "$BUILD/quarrix-cli" demo "$DEMODIR"
fi
if [ -f "$DEMO" ]; then
    exec "$BUILD/quarrix" "$DEMO"
else
    exec "$BUILD/quarrix"
fi
