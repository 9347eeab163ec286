#!/usr/bin/env bash
# Writes src/app/startup-order.txt: the program's own functions that run from its start to the
# settled home page, and then to its exit when asked to end, which the link places side by side
# (lld's symbol ordering), so a run maps a few hundred KiB of the program's code instead of
# nearly all of it.
#
# Runs the built app once under callgrind against the local service (offscreen, its own home and
# runtime folders, no credential store, as the start-up benchmark runs it), dumps the counts at
# its "settled" line, ends it with SIGTERM and keeps the functions of the program itself: those
# before the settled line first, then those from there to the exit. Run it again when start-up's
# code has changed much; a stale list only costs memory, never correctness.
#
#   scripts/startup-order.sh [BUILD_DIR]   (default: build)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
app="$build/src/app/lumora"
service="$build/service/lumora-service"
out="$root/src/app/startup-order.txt"
[ -x "$app" ] && [ -x "$service" ] || { echo "startup-order: build lumora and lumora-service first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "startup-order: valgrind is needed" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/run" && chmod 700 "$work/run"
"$service" --port 0 >"$work/service.out" 2>/dev/null &
pids+=($!)
for _ in $(seq 200); do grep -q READY "$work/service.out" && break; sleep 0.05; done
host="$(sed -n 's|.*http://\([^ ]*\).*|\1|p' "$work/service.out" | head -1)"
[ -n "$host" ] || { echo "startup-order: the local service did not get ready" >&2; exit 1; }
printf '{"CN_WEB_HOST": "%s", "WEB_HOST": "%s", "TEST_MODE": "0"}' "$host" "$host" >"$work/bootstrap.txt"

HOME="$work" XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/none" QT_QPA_PLATFORM=offscreen \
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" --dump-instr=no --compress-strings=no \
    --compress-pos=no --demangle=no \
    "$app" --bootstrap "$work/bootstrap.txt" --screen 720x1280 --report-startup >"$work/app.out" 2>/dev/null &
app_pid=$!
pids+=("$app_pid")
for _ in $(seq 1200); do grep -q "STARTUP settled" "$work/app.out" 2>/dev/null && break; sleep 0.05; done
grep -q "STARTUP settled" "$work/app.out" || { echo "startup-order: the app did not settle" >&2; exit 1; }
callgrind_control -d "$app_pid" >/dev/null 2>&1
for _ in $(seq 200); do [ -s "$work/cg.out.1" ] && break; sleep 0.05; done
# Then asked to end, as the benchmark or a session's end asks it: what runs from the settled
# frame to the exit (the stored sign-in's read, the wind-down) comes next.
sleep 0.5
kill -TERM "$app_pid"
wait "$app_pid" || true
[ -s "$work/cg.out.1" ] && [ -s "$work/cg.out" ] || { echo "startup-order: no counts" >&2; exit 1; }

# Functions (fn=) and callees (cfn=) whose object is the program; a callee's object is the
# caller's unless a cob= line names another.
functions() {
    awk -v prog="$app" '
        /^ob=/    { ob = substr($0, 4); next }
        /^fn=/    { if (ob == prog) print substr($0, 4); cob = ""; next }
        /^cob=/   { cob = substr($0, 5); next }
        /^cfn=/   { if ((cob == "" ? ob : cob) == prog) print substr($0, 5); next }
        /^calls=/ { cob = "" }
    ' "$1" | grep -v -e '^0x' -e '^(below main)$' | LC_ALL=C sort -u
}
{ functions "$work/cg.out.1"; functions "$work/cg.out"; } | awk '!seen[$0]++' >"$out"
echo "startup-order: $(wc -l <"$out") functions in $out"
