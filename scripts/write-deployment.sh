#!/usr/bin/env bash
# Writes the deployment file that points every host of the app at one local service, as the run
# command and its end-to-end test use it.
#
#   scripts/write-deployment.sh FILE WEB_HOST MEDIA_HOST [RECORD_STORE_PORT]
#
# WEB_HOST is the service's HTTP listener and MEDIA_HOST its media server, each host:port; the
# media server is the one media host a recording lookup may name. RECORD_STORE_PORT is the port
# of its record store (the recordings' event files), 81 when left out. The
# local demonstration accounts get a password made up here (or LUMORA_LOCAL_DEMO_PASSWORD when
# set), which only the file holds; the file is readable by its owner alone.
set -euo pipefail

die() { printf 'write-deployment: %s\n' "$*" >&2; exit 1; }

[ $# -eq 3 ] || [ $# -eq 4 ] || die "usage: $0 FILE WEB_HOST MEDIA_HOST [RECORD_STORE_PORT]"
file="$1" web="$2" media="$3" record_port="${4:-81}"
host_form='^[A-Za-z0-9.-]+(:[0-9]{1,5})?$'
[[ "$web" =~ $host_form ]] || die "web host is not host:port: $web"
[[ "$media" =~ $host_form ]] || die "media host is not host:port: $media"
[[ "$record_port" =~ ^[0-9]{1,5}$ ]] && [ "$record_port" -ge 1 ] && [ "$record_port" -le 65535 ] \
    || die "record store port is not a port: $record_port"

password="${LUMORA_LOCAL_DEMO_PASSWORD:-}"
if [ -z "$password" ]; then
    password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
fi
# Letters and digits only, so the text needs no JSON escaping.
[[ "$password" =~ ^[A-Za-z0-9]+$ ]] || die "the demonstration password must be letters and digits"

umask 077
cat >"$file" <<JSON
{
    "CN_WEB_HOST": "$web",
    "WEB_HOST": "$web",
    "LUMORA_API_HOST": "$web",
    "MESTREL_MAIN_WEB_HOST": "$web",
    "MOBILE_API_HOST": "$web",
    "VIDEO_REVIEW_HOST": "$web",
    "LUMORA_TEST_API_HOST": "$web",
    "LUMORA_DEMO_HOST": "$media",
    "LUMORA_MESTREL_DEMO_HOST": "$media",
    "PIREL_CONSOLE_APP_HOST": "$media",
    "PLAYBACK_MEDIA_HOSTS": "$media",
    "RECORD_STORE_PORT": "$record_port",
    "LOCAL_DEMO_PASSWORD": "$password"
}
JSON
