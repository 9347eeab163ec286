#!/usr/bin/env bash
# Writes the deployment file that points every host of the app at one local service, as the run
# command and its end-to-end test use it.
#
#   scripts/write-deployment.sh FILE WEB_HOST MEDIA_HOST
#
# WEB_HOST is the service's HTTP listener and MEDIA_HOST its media server, each host:port. The
# local demonstration accounts get a password made up here (or LUMORA_LOCAL_DEMO_PASSWORD when
# set), which only the file holds; the file is readable by its owner alone.
set -euo pipefail

die() { printf 'write-deployment: %s\n' "$*" >&2; exit 1; }

[ $# -eq 3 ] || die "usage: $0 FILE WEB_HOST MEDIA_HOST"
file="$1" web="$2" media="$3"
host_form='^[A-Za-z0-9.-]+(:[0-9]{1,5})?$'
[[ "$web" =~ $host_form ]] || die "web host is not host:port: $web"
[[ "$media" =~ $host_form ]] || die "media host is not host:port: $media"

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
    "LOCAL_DEMO_PASSWORD": "$password"
}
JSON
