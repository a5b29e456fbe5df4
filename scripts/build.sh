#!/bin/sh
# Configures (once) and builds Quarrix into build/ (or $QX_BUILD_DIR).
set -e
cd "$(dirname "$0")/.."
BUILD="${QX_BUILD_DIR:-build}"
if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="${QX_BUILD_TYPE:-RelWithDebInfo}"
fi
cmake --build "$BUILD" -j "$(nproc)"
