#!/bin/sh
# Sets up, builds and runs every test headless: the layering check, the normal build's
# tests, then every test again under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/, or $QX_ASAN_BUILD_DIR; QX_SKIP_ASAN=1 skips it).
# Warnings are errors when CI=true. Benchmarks are not built here (see README).
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/check-layers.sh
BUILD="${QX_BUILD_DIR:-build}"
WERROR=OFF
[ "${CI:-}" = "true" ] && WERROR=ON
./scripts/build.sh -DQX_BUILD_BENCH=OFF -DQX_WERROR=$WERROR
QT_QPA_PLATFORM=offscreen ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"

if [ "${QX_SKIP_ASAN:-0}" != "1" ]; then
    ASAN="${QX_ASAN_BUILD_DIR:-build-asan}"
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
    cmake -S . -B "$ASAN" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON \
        -DQX_BUILD_BENCH=OFF -DQX_WERROR=$WERROR -DQX_CLI="$(pwd)/$BUILD/quarrix-cli"
    cmake --build "$ASAN" -j "$(nproc)"
    # Leaks inside Qt's platform plugins are not ours to fix.
    ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
        QT_QPA_PLATFORM=offscreen ctest --test-dir "$ASAN" --output-on-failure -j "$(nproc)"
fi
