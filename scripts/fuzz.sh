#!/bin/sh
# libFuzzer runs of the file parsers (longer than the bounded loops of the test command).
#   scripts/fuzz.sh [SECONDS]   each target runs SECONDS (default 300) from fuzz/corpus/
# Builds with clang into build-fuzz (QX_FUZZ_BUILD_DIR); crashes are written to
# build-fuzz/crashes/ and make the script fail.
set -e
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-300}"
BUILD="${QX_FUZZ_BUILD_DIR:-build-fuzz}"
command -v clang++ >/dev/null 2>&1 || {
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO apt-get install -y -q clang
}
./scripts/setup.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQX_FUZZ=ON -DQX_BUILD_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)" --target fuzz_jet fuzz_config fuzz_labels fuzz_tabledef fuzz_plotlabels
mkdir -p "$BUILD/crashes"
status=0
for t in jet config labels tabledef plotlabels; do
    work="$BUILD/corpus-$t"
    mkdir -p "$work"
    cp -n fuzz/corpus/$t/* "$work/" 2>/dev/null || true
    QT_QPA_PLATFORM=offscreen "$BUILD/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" \
        -timeout=10 -artifact_prefix="$BUILD/crashes/$t-" "$work" || status=1
done
exit $status
