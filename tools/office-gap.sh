#!/usr/bin/env bash
# How long the board refresh keeps the window from its events in an office of
# N copies on the share: the real program on a private Xvfb, its board (N rows)
# and board list in a folder of the share, refreshing every 2 s, while N-1
# other copies (bench_refresh --peer, on the share's second mount when given)
# beat beside the board. After the wait the program is sent SIGTERM. Prints
# "RESULT copies=… largest_gap_ms=… exit_after_term_ms=…" (largest gap of a
# 10 ms timer on the window's thread from the window's first tick to the
# SIGTERM, from GapWatch).
#   tools/office-gap.sh N [seconds] [share-folder] [second-mount-folder]
# Start the SMB rig first (PORLUNE_RIG_DELAY_MS=20 for a distant share) and
# pass "$PORLUNE_SHARE_DIR" "$PORLUNE_SHARE_DIR2".
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
copies=${1:?number of copies on the board}
wait_s=${2:-20}
bin=$here/build/bin
program=${PORLUNE_PROGRAM:-$bin/Porlune}
for t in "$bin/Porlune" "$bin/bench_refresh" "$here/build/tools/porlune-demo"; do
    [ -x "$t" ] || { echo "missing $t: run tools/build.sh" >&2; exit 1; }
done
work=$(mktemp -d)
xpid= ppid_=
peers=()
sub=officegap-$$
cleanup() {
    [ -n "$ppid_" ] && kill -9 "$ppid_" 2>/dev/null
    for p in "${peers[@]}"; do kill -9 "$p" 2>/dev/null; done
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    wait 2>/dev/null
    [ -n "${3:-}" ] && rm -rf "${3:?}/$sub"
    rm -rf "$work"
}
trap cleanup EXIT
share=${3:-$work/share}
share2=${4:-$share}
mkdir -p "$share/$sub" || exit 1
banlist=$(QT_QPA_PLATFORM=offscreen "$bin/bench_refresh" --make-office "$share/$sub" "$copies" 2>/dev/null) || exit 1
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display") QT_QPA_PLATFORM=xcb
folder=$work/office
"$here/build/tools/porlune-demo" "$folder" >/dev/null || exit 1
install -m 755 "$program" "$folder/Porlune"
install -m 644 "$here"/data/Porlune.HLP "$here"/data/nani*.dat "$folder/"
# Settings: 19 the board list, 23/24 logged in and shown on board 1, 26 the
# user (the board's first row), 29 the mail place, 41 the refresh (1 = every 2 s).
python3 "$here/tools/ini-set.py" "$folder/Porlune.INI" "19=$banlist" 23=21111111111111111111 \
    24=21111111111111111111 26=社員01 "29=$share/$sub/mail" 41=1 || exit 1
for i in $(seq 2 "$copies"); do
    QT_QPA_PLATFORM=offscreen "$bin/bench_refresh" --peer "$share2/$sub/soumu.iki" "$(printf '社員%02d' "$i")" >/dev/null 2>&1 &
    peers+=($!)
done
report=$work/gap.txt
PORLUNE_GAP_REPORT=$report ${PORLUNE_WRAP:-} "$folder/Porlune" >"$work/out.txt" 2>&1 &
ppid_=$!
for _ in $(seq 600); do [ -s "$report" ] && break; sleep 0.1; done
sleep "$wait_s"
beating=$(ls "$share/$sub/soumu.iki.alive" 2>/dev/null | grep -c '\.hb$')
# Taken before the end: the exit's logout is not a refresh.
gap=$(sed -n 's/largest-gap-ms \([0-9]*\).*/\1/p' "$report" 2>/dev/null)
t0=$(date +%s%N)
kill -TERM "$ppid_"
exited=no
for _ in $(seq 600); do kill -0 "$ppid_" 2>/dev/null || { exited=yes; break; }; sleep 0.1; done
t1=$(date +%s%N)
[ "$exited" = yes ] && ppid_=
echo "RESULT copies=$copies beating=$beating largest_gap_ms=${gap:-none} exit_after_term_ms=$(( (t1 - t0) / 1000000 )) exited=$exited"
[ -n "$gap" ] && [ "$exited" = yes ]
