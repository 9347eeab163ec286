#!/usr/bin/env bash
# Builds everything and runs every test: the full build, then the protocol and parser tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, and the AMF tests and every fuzz
# corpus under UndefinedBehaviorSanitizer alone in the optimised build that ships.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh

jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

# The linked programs carry no debug sections: with them the three trees outgrow a small disk.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXE_LINKER_FLAGS=-Wl,--strip-debug
cmake --build build -j"$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMORA_SANITIZE=ON \
    -DLUMORA_BUILD_APP=OFF -DLUMORA_BUILD_BENCHMARKS=OFF
cmake --build build-asan -j"$jobs"

cmake -S . -B build-ubsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_UBSAN=ON \
    -DLUMORA_BUILD_APP=OFF -DLUMORA_BUILD_BENCHMARKS=OFF
cmake --build build-ubsan -j"$jobs" --target fuzz_regressions tst_amf tst_amfhostile tst_amforacle tst_amfthreads

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
ctest --test-dir build-asan --output-on-failure -j"$jobs" || status=1
ctest --test-dir build-ubsan --output-on-failure -j"$jobs" -R '^(fuzz_regression_|tst_amf)' || status=1
ctest --test-dir build --output-on-failure -j"$jobs" || status=1
exit $status
