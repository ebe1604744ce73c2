#!/usr/bin/env bash
# Start of the program until its main window is shown, against a bare Qt window
# program started the same way: both as processes on a private Xvfb (no window
# manager), timed from the start of the process to the map of the window by
# build/bin/bench_start_watch; runs alternate, medians and their ratio printed.
#   bash bench/startup-bench.sh [runs] [share-folder]
# Porlune starts from a demo office made for the run (build/tools/porlune-demo);
# with a share folder (the SMB rig's "$PORLUNE_SHARE_DIR"), its board list
# names 20 boards of 50 rows in a folder made there, all shown and logged in.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
share=${2:-}
. bench/startup-common.sh
office="demo office"
if [ -n "$share" ]; then
    sub="$share/startbench-$$"
    mkdir -p "$sub"
    trap 'cleanup; rm -rf "$sub"' EXIT
    banlist=$(QT_QPA_PLATFORM=offscreen "$bin/bench_refresh" --make-office "$sub" 50 20 2>/dev/null)
    # Settings: 19 the board list, 23/24 every board logged in and shown, 26
    # the user (the first board's first row), 29 the mail place.
    python3 tools/ini-set.py "$folder/Porlune.INI" "19=$banlist" 23=21111111111111111111 \
        24=21111111111111111111 26=社員01 "29=$sub/mail"
    office="20 boards of 50 rows in $sub"
    "$bin/bench_start_watch" "Porlune Ver" 30000 "$folder/Porlune" >/dev/null
fi
porlune=(); bare=()
for ((i = 0; i < runs; i++)); do
    porlune+=("$("$bin/bench_start_watch" "Porlune Ver" 30000 "$folder/Porlune")")
    bare+=("$("$bin/bench_start_watch" "Bare window" 30000 "$bin/bench_bare_window")")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
p=$(median "${porlune[@]}"); b=$(median "${bare[@]}")
echo "start to main window ($office): runs=$runs median_porlune_ms=$p median_bare_ms=$b ratio=$(echo "scale=2; $p / $b" | bc) (goal <= 1.5)"
echo "porlune_ms: ${porlune[*]}"
echo "bare_ms: ${bare[*]}"
