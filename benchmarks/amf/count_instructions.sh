#!/bin/bash
# Instructions per input byte of each AMF benchmark case, counted by callgrind: the figure that
# repeats on a loaded machine or where the CPU's own counter is not available (virtual machines).
# Usage: count_instructions.sh BUILD_DIR [REGEX]
set -euo pipefail
bench="${1:?build directory}/benchmarks/amf/amf_benchmark"
filter="${2:-.}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$bench" --benchmark_list_tests=true --benchmark_filter="$filter" >"$tmp/list"
printf '%-36s %10s %8s %12s\n' case iterations bytes instr/byte
while read -r name; do
    [ -n "$name" ] || continue
    name="${name%%/min_time:*}" # the timed runs' own settings
    # The encoder's string table probes by a hash of the process's seed: one seed, one count.
    QT_HASH_SEED=0 valgrind --tool=callgrind --callgrind-out-file="$tmp/cg" --toggle-collect='*measure*' \
        "$bench" --benchmark_filter="^${name//+/\\+}/iterations:200\$" --iterations=200 \
        --benchmark_out="$tmp/json" --benchmark_out_format=json >/dev/null 2>&1
    ir=$(grep -E '^(summary|totals):' "$tmp/cg" | head -1 | awk '{print $2}')
    python3 - "$tmp/json" "$name" "$ir" <<'PY'
import json, sys
run = json.load(open(sys.argv[1]))["benchmarks"][0]
it, size, ir = run["iterations"], run["bytes"], int(sys.argv[3])
print("%-36s %10d %8d %12.2f" % (sys.argv[2], it, size, ir / (it * size)))
PY
done < <(grep -E "^amf[03]_" "$tmp/list") | tee "$tmp/results"
# librtmp's instructions per byte over ours: at least 2 is the aim, with equal work per instruction.
awk '$1 ~ /^amf0_decode\/(ours|librtmp)\// { split($1, p, "/"); v[p[2] "/" p[3]] = $4; names[p[3]] = 1 }
     END { for (n in names) if (("ours/" n) in v && ("librtmp/" n) in v)
               printf "amf0 %-14s librtmp/ours instructions %.2fx\n", n, v["librtmp/" n] / v["ours/" n] }' \
    "$tmp/results" | sort
# The instruction target over all six payloads together, in the benchmark's own target form.
awk '$1 == "amf0_decode/ours/all" { ours = $4 } $1 == "amf0_decode/librtmp/all" { theirs = $4 }
     END { if (ours > 0 && theirs > 0)
               printf "\ntarget amf0_decode_read_instructions_vs_librtmp: %.2fx (ours %.2f, librtmp %.2f instructions per byte) (goal >= 2.00x librtmp): %s\n",
                      theirs / ours, ours, theirs, (theirs / ours >= 2.0) ? "met" : "not met" }' "$tmp/results"
