#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one of them for a while.
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options]   TARGET: a fuzz/TARGET_fuzzer.cpp name, e.g. amf0
# Both builds are the optimised one that ships: FUZZ_SANITIZE=address,undefined (the default, in
# build-fuzz) or FUZZ_SANITIZE=undefined (in build-fuzz-ubsan).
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
shift 2
if [ ! -f "$root/fuzz/${target}_fuzzer.cpp" ]; then
    echo "no fuzz target fuzz/${target}_fuzzer.cpp" >&2
    exit 2
fi
jobs="${FUZZ_BUILD_JOBS:-6}"
sanitize="${FUZZ_SANITIZE:-address,undefined}"
case "$sanitize" in
address,undefined) build="$root/build-fuzz" ;;
undefined) build="$root/build-fuzz-ubsan" ;;
*)
    echo "FUZZ_SANITIZE is address,undefined or undefined" >&2
    exit 2
    ;;
esac

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUMORA_FUZZ=ON -DLUMORA_FUZZ_SANITIZERS="$sanitize" -DLUMORA_BUILD_APP=OFF \
    -DLUMORA_BUILD_BENCHMARKS=OFF >/dev/null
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
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$@" "$work" "${seeds[@]}"
