#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/deps/*.txt (or the lists named as arguments)
# and the npm packages of every package.json under tests/. Idempotent and non-interactive.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
lists=("$@")
if [ ${#lists[@]} -eq 0 ]; then
    lists=("$root"/scripts/deps/*.txt)
fi
mapfile -t wanted < <(grep -hv '^\s*#' "${lists[@]}" | tr -s ' \t' '\n' | grep -v '^$' | sort -u)

missing=()
for pkg in "${wanted[@]}"; do
    if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        continue
    fi
    # Node.js from another source (with its own npm) conflicts with Debian's npm package.
    case "$pkg" in
        nodejs) command -v node >/dev/null 2>&1 && continue ;;
        npm) command -v npm >/dev/null 2>&1 && continue ;;
    esac
    missing+=("$pkg")
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm oracles used by the tests, pinned in their package.json files.
if [ $# -eq 0 ]; then
    while IFS= read -r pkgjson; do
        dir="$(dirname "$pkgjson")"
        if [ ! -d "$dir/node_modules" ]; then
            (cd "$dir" && npm install --no-audit --no-fund --silent)
        fi
    done < <(find "$root/tests" -name package.json -not -path '*/node_modules/*')
fi
