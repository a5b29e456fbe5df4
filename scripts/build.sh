#!/bin/sh
# Configures and builds Quarrix into build/ (or $QX_BUILD_DIR). Configures again when the
# build type asked for (QX_BUILD_TYPE, default RelWithDebInfo) differs from the cached one.
# Extra cmake options may be given as arguments, e.g. -DQX_BUILD_BENCH=ON.
set -e
cd "$(dirname "$0")/.."
BUILD="${QX_BUILD_DIR:-build}"
TYPE="${QX_BUILD_TYPE:-RelWithDebInfo}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
cached=""
if [ -f "$BUILD/CMakeCache.txt" ]; then
    cached=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
fi
if [ ! -f "$BUILD/build.ninja" ] || [ "$cached" != "$TYPE" ] || [ $# -gt 0 ]; then
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="$TYPE" "$@"
fi
cmake --build "$BUILD" -j "$(nproc)"
