#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz) and runs one of them for a while.
#   scripts/fuzz.sh TARGET SECONDS      TARGET: a fuzz/TARGET_fuzzer.cpp name, e.g. amf0
# New inputs go to a scratch corpus beside the build; the committed seeds in fuzz/corpus/TARGET
# are read, never written. Crashes land in fuzz/artifacts/TARGET/: fix the fault, then copy the
# input into fuzz/corpus/TARGET/ so it stays a regression test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 2 ]; then
    echo "usage: $0 TARGET SECONDS   (targets: $(cd "$root/fuzz" && ls *_fuzzer.cpp | sed 's/_fuzzer.cpp//' | tr '\n' ' '))" >&2
    exit 2
fi
target="${1%_fuzzer}"
seconds="$2"
if [ ! -f "$root/fuzz/${target}_fuzzer.cpp" ]; then
    echo "no fuzz target fuzz/${target}_fuzzer.cpp" >&2
    exit 2
fi
jobs="${FUZZ_BUILD_JOBS:-6}"
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUMORA_FUZZ=ON -DLUMORA_BUILD_APP=OFF -DLUMORA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target "${target}_fuzzer"

work="$build/corpus/$target"
artifacts="$root/fuzz/artifacts/$target"
mkdir -p "$work" "$artifacts"
seeds=()
if [ -d "$root/fuzz/corpus/$target" ]; then
    seeds=("$root/fuzz/corpus/$target")
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$work" "${seeds[@]}"
