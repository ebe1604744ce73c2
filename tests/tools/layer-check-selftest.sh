#!/usr/bin/env bash
# The layer check fails, naming the file, the line and the rule, on each kind
# of wrong include put into a copy of today's src/; and passes on the copy
# as it is.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
check() { (cd "$work" && python3 "$root/tools/check-layers.py" --root src); }

fresh() {
    rm -rf "$work/src"
    cp -r "$root/src" "$work/src"
}

fresh
check >/dev/null || { echo "FAIL: today's tree does not pass"; check; exit 1; }

failures=0
expect() { # description, expected line (a fixed string)
    local out rc=0
    out="$(check)" || rc=$?
    if [ "$rc" != 1 ] || ! grep -qF -- "$2" <<<"$out"; then
        echo "FAIL: $1: exit $rc, output:"
        echo "$out"
        failures=$((failures + 1))
    else
        echo "ok: $1"
    fi
    fresh
}

# An upward include, in the middle of a file: line 3.
sed -i '3i #include "dialogs/frmUser.h"' "$work/src/board/BoardAccess.cpp"
expect "board includes dialogs" \
    'src/board/BoardAccess.cpp:3: includes "dialogs/frmUser.h": board/ may use only platform, common, core, board (dialogs/ is above it)'

# The bottom may use nothing of ours but itself.
printf '#include "core/Settings.h"\n' >> "$work/src/platform/Paths.h"
expect "platform includes core" \
    'includes "core/Settings.h": platform/ may use only platform (core/ is above it)'

# Reaching out of the folder by "..".
printf '#include "../app/frmMain.h"\n' >> "$work/src/core/MainHost.h"
expect "an include by .." 'src/core/MainHost.h:'

# A folder nobody placed.
mkdir "$work/src/extra"
printf '#include "app/frmMain.h"\n' > "$work/src/extra/Extra.cpp"
expect "a folder layers.txt does not place" 'src/extra: a folder that layers.txt does not place'

[ "$failures" = 0 ] && echo "layer check self-test: all passed" || exit 1
