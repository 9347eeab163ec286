#!/usr/bin/env bash
# Builds the app and starts it against the local service.
#
# Installs the Debian packages (scripts/deps/), builds into build/, starts a private D-Bus session
# with an unlocked Secret Service (gnome-keyring) for the app's stored sign-in, starts
# lumora-service on a port the system picks, and runs the app with a deployment file
# (scripts/write-deployment.sh) that points every host at it and turns on the local demonstration
# accounts with a password made up for this run. Once the app is up it prints the accounts to sign
# in with. Without a display the app runs on a virtual one (Xvfb) and the window is saved as a
# picture when the home page has settled and again when the run ends. Everything it started is
# stopped on exit, the app first. Arguments after the options go to the app.
#
#   LUMORA_JOBS=N         build jobs (default: all processors)
#   LUMORA_RUN_SECONDS=N  quit the app after N seconds (a smoke run); exit status 0 when it was
#                         still running then
#   LUMORA_SKIP_DEPS=1    do not install packages
#   LUMORA_SERVICE_OVERLAY=DIR  a folder the local service reads before its data folder (e.g.
#                         service/overlays/library: the recorded-video library on the home page)
#   LUMORA_SCREENSHOT_DIR=DIR  where the pictures of a virtual-display run go (default:
#                         build/run-app/)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

log() { printf 'run-app: %s\n' "$*" >&2; }
die() { log "$*"; exit 1; }

if [ "${LUMORA_SKIP_DEPS:-0}" != 1 ]; then
    # The Debian lists only: the npm packages are test oracles the app does not need.
    scripts/install-deps.sh scripts/deps/*.txt
fi

jobs="${LUMORA_JOBS:-$(nproc)}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target lumora lumora-service

app="$root/build/src/app/lumora"
service="$root/build/service/lumora-service"
[ -x "$app" ] || die "no app at $app"
[ -x "$service" ] || die "no service at $service"

# Everything of this run lives here: runtime folder, home of the keyring and of the app's
# settings, logs and the bootstrap file. A new one each run, so no secret outlives it.
run_dir="$(mktemp -d -t lumora-run.XXXXXX)"
chmod 700 "$run_dir"
mkdir -m 700 "$run_dir/runtime" "$run_dir/home"

pids=()
app_pid=""
shots=""
# shellcheck disable=SC2317 # run by the trap
cleanup() {
    local status=$?
    trap - EXIT INT TERM
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null && [ -n "$shots" ]; then
        screenshot "$shots/last.png" "as the run ended"
    fi
    # One at a time in reverse order of starting, each gone before the next: the app before the
    # display and the bus it talks to.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$run_dir"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits until a file holds a line matching a pattern; prints that line.
wait_for_line() {
    local file="$1" pattern="$2" seconds="$3" pid="$4" line
    for ((n = 0; n < seconds * 10; n++)); do
        line="$(grep -m1 -E "$pattern" "$file" 2>/dev/null || true)"
        if [ -n "$line" ]; then
            printf '%s\n' "$line"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Starts a background process in a session of its own, so a Ctrl+C in the terminal reaches only
# this script, which then stops everything in order. Standard input stays the caller's (a
# background command would get /dev/null otherwise).
start_bg() {
    setsid "$@" <&0 &
    pids+=($!)
}

# Saves the app's window on the virtual display as a PNG picture: the largest top-level window
# with the app's title (Qt keeps a 1x1 helper window of the same name).
screenshot() {
    local file="$1" when="$2" geometry
    geometry="$(xwininfo -root -children 2>/dev/null | awk '/"mestrel": \(/ {
            split($(NF-1), g, /[x+]/)
            if (g[1] * g[2] > best) { best = g[1] * g[2]; out = g[1] "x" g[2] "+" g[3] "," g[4] }
        } END { print out }')"
    if [ -z "$geometry" ]; then
        log "no app window to save $when"
        return 0
    fi
    if ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size "${geometry%+*}" -i "$DISPLAY+${geometry#*+}" \
        -frames:v 1 "$file" </dev/null; then
        log "the app's window $when: $file"
    else
        log "could not save the app's window $when"
    fi
}

# A display: the caller's, or a virtual one.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    command -v Xvfb >/dev/null || die "no display and no Xvfb (package xvfb)"
    start_bg Xvfb -displayfd 3 -screen 0 1080x1920x24 -nolisten tcp 3>"$run_dir/display" \
        >"$run_dir/xvfb.log" 2>&1
    display_number="$(wait_for_line "$run_dir/display" '^[0-9]+$' 15 "${pids[-1]}")" \
        || die "the virtual display did not start: $(cat "$run_dir/xvfb.log")"
    export DISPLAY=":$display_number"
    export QT_QPA_PLATFORM=xcb
    shots="${LUMORA_SCREENSHOT_DIR:-$root/build/run-app}"
    mkdir -p "$shots"
    log "no display found: the app runs on a virtual display of its own ($DISPLAY); pictures of its"
    log "window go to $shots/"
elif [ -n "${SUDO_USER:-}" ] && [ -n "${DISPLAY:-}" ] && [ -z "${XAUTHORITY:-}" ]; then
    # Under sudo the X server still wants the invoking user's cookie.
    user_home="$(getent passwd "$SUDO_USER" | cut -d: -f6)"
    [ -f "$user_home/.Xauthority" ] && export XAUTHORITY="$user_home/.Xauthority"
fi

# The private D-Bus session and its Secret Service. A Wayland socket named relative to the
# caller's runtime folder keeps working once that folder is replaced.
if [ -n "${WAYLAND_DISPLAY:-}" ] && [ "${WAYLAND_DISPLAY#/}" = "$WAYLAND_DISPLAY" ] \
    && [ -n "${XDG_RUNTIME_DIR:-}" ]; then
    export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
fi
export XDG_RUNTIME_DIR="$run_dir/runtime"
export HOME="$run_dir/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
start_bg dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$run_dir/bus" \
    >"$run_dir/dbus.log" 2>&1
bus_address="$(wait_for_line "$run_dir/bus" '^unix:' 15 "${pids[-1]}")" \
    || die "the D-Bus session did not start: $(cat "$run_dir/dbus.log")"
export DBUS_SESSION_BUS_ADDRESS="$bus_address"
unset DBUS_SESSION_BUS_PID

# The keyring's password is made up for this run and never written down.
keyring_password="$(head -c 24 /dev/urandom | base64)"
start_bg gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$run_dir/keyring.log" 2>&1 < <(printf '%s' "$keyring_password")
unset keyring_password
for ((n = 0; ; n++)); do
    # Ready once the unlocked default collection exists. Asked only once the daemon holds the
    # service's name: a call to the name before that makes the bus start a keyring of its own
    # (locked), and this one then ends with "another secret service is running".
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
        | grep -q 'boolean true' \
        && dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
            org.freedesktop.Secret.Service.ReadAlias string:default 2>/dev/null \
        | grep -q 'collection/'; then
        break
    fi
    if [ "$n" -ge 150 ] || ! kill -0 "${pids[-1]}" 2>/dev/null; then
        die "the Secret Service did not start: $(cat "$run_dir/keyring.log")"
    fi
    sleep 0.1
done

# --- media: a private PulseAudio with a null sink and a null source, the class's sound devices.
if command -v pulseaudio >/dev/null 2>&1; then
    start_bg pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --log-level=error \
        -L "module-native-protocol-unix socket=$XDG_RUNTIME_DIR/pulse-native auth-anonymous=1" \
        -L "module-null-sink sink_name=null" -L "module-null-source source_name=nullsrc" \
        >"$run_dir/pulse.log" 2>&1 </dev/null
    export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse-native"
    for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/pulse-native" ] && break; sleep 0.1; done
    [ -S "$XDG_RUNTIME_DIR/pulse-native" ] || log "no PulseAudio: the class runs without sound"
fi
# --- end media

# The local service on a port the system picks.
service_args=(--port 0)
if [ -n "${LUMORA_SERVICE_OVERLAY:-}" ]; then
    [ -d "$LUMORA_SERVICE_OVERLAY" ] || die "no overlay folder at $LUMORA_SERVICE_OVERLAY"
    service_args+=(--overlay "$(cd "$LUMORA_SERVICE_OVERLAY" && pwd)")
fi
start_bg "$service" "${service_args[@]}" >"$run_dir/service.out" 2>"$run_dir/service.log" </dev/null
ready="$(wait_for_line "$run_dir/service.out" '^READY ' 15 "${pids[-1]}")" \
    || die "the local service did not get ready: $(cat "$run_dir/service.log")"
base_url="$(printf '%s\n' "$ready" | tr ' ' '\n' | sed -n 's/^http=//p')"
host="${base_url#http://}"
[ -n "$host" ] || die "no http listener in the ready line: $ready"
log "local service at $base_url (request log: $run_dir/service.log while running)"

media_url="$(printf '%s\n' "$ready" | tr ' ' '\n' | sed -n 's/^rtmp=//p')"
media_host="${media_url#rtmp://}"
[ -n "$media_host" ] || die "no media listener in the ready line: $ready"

record_url="$(printf '%s\n' "$ready" | tr ' ' '\n' | sed -n 's/^recordstore=//p')"
record_port="${record_url##*:}"
[ -n "$record_port" ] || die "no record store listener in the ready line: $ready"

deployment="$run_dir/deployment.json"
scripts/write-deployment.sh "$deployment" "$host" "$media_host" "$record_port"

# The accounts to sign in with: fixture members of the local service, and a local demonstration
# account whose password this run made up.
print_accounts() {
    local members="$root/service/data/fixtures/members.json" demo_password
    demo_password="$(jq -r '.LOCAL_DEMO_PASSWORD' "$deployment")"
    log "sign in with (fixture members of service/data/fixtures/members.json):"
    jq -r --arg demo "$demo_password" '
        def row($account; $what): (.members[] | select(.account == $account)
            | "run-app:   \(.account)  password \(.password)  \($what)");
        row("amy.normal@lumora.test"; "a 1-to-1 lesson to enter"),
        row("zoe.zestra@lumora.test"; "a branded (Zestra line) member, with a lesson to enter"),
        row("lia.live@lumora.test"; "live broadcasts: watch the one on the air, asked to book it after 2 minutes"),
        row("ben.small@lumora.test"; "the 1-to-1 and 1-to-N slot grids and the study plan; a small-class lesson whose leaving offers to rate it; the rating tile lists classes in every state"),
        row("sia.special@lumora.test"; "special sessions and live broadcasts"),
        row("refused@lumora.test"; "an account the service refuses"),
        "run-app:   quenda45  password \($demo)  a local demonstration account (this run only)"
    ' "$members" >&2
}

log "starting the app"
start_bg "$app" --deployment "$deployment" --report-startup "$@" >"$run_dir/app.out"
app_pid="${pids[-1]}"

if wait_for_line "$run_dir/app.out" '^STARTUP settled' 60 "$app_pid" >/dev/null; then
    print_accounts
    if [ -n "$shots" ]; then
        # The settled page is painted on the next turn of the app's event loop.
        sleep 0.5
        screenshot "$shots/home.png" "with the home page settled"
    fi
elif kill -0 "$app_pid" 2>/dev/null; then
    log "the home page did not settle within 60 s"
    print_accounts
fi

if [ -n "${LUMORA_RUN_SECONDS:-}" ]; then
    for ((n = 0; n < LUMORA_RUN_SECONDS * 10; n++)); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app_pid" 2>/dev/null; then
        log "the app ran for ${LUMORA_RUN_SECONDS}s; stopping it"
        exit 0
    fi
    wait "$app_pid" && status=0 || status=$?
    app_pid=""
    die "the app ended early (exit status $status)"
fi

wait "$app_pid" && status=0 || status=$?
app_pid=""
exit "$status"
