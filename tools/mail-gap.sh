#!/usr/bin/env bash
# Measures how long a file that a colleague puts into the mail place keeps the
# recipient's window from its events: the real program in a demo office on a
# private Xvfb, polling every 2 s; once its window is up, porlune-maildrv
# forge puts KIND into the mail place (plain, longline, bigfile, emptylines, or
# others:N for N drops of other people); after the wait the program is sent
# SIGTERM. Prints "RESULT kind=… largest_gap_ms=… exit_after_term_ms=…"
# (largest gap of a 10 ms timer on the window's thread, from GapWatch).
#   tools/mail-gap.sh KIND [seconds] [mail-place]
# mail-place: a folder to use as the mail place (a folder on the SMB rig);
# default the demo office's own.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?plain, longline, bigfile, emptylines or others:N}
wait_s=${2:-20}
bin=$here/build/bin
program=${PORLUNE_PROGRAM:-$bin/Porlune} # another build to compare with
for t in "$bin/Porlune" "$bin/porlune-maildrv" "$bin/bench_start_watch" "$here/build/tools/porlune-demo"; do
    [ -x "$t" ] || { echo "missing $t: run tools/build.sh" >&2; exit 1; }
done
work=$(mktemp -d)
xpid= ppid_=
cleanup() {
    [ -n "$ppid_" ] && kill -9 "$ppid_" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display") QT_QPA_PLATFORM=xcb
folder=$work/office
"$here/build/tools/porlune-demo" "$folder" >/dev/null || exit 1
install -m 755 "$program" "$folder/Porlune"
install -m 644 "$here"/data/Porlune.HLP "$here"/data/nani*.dat "$folder/"
place=$folder/share/mail
if [ -n "${3:-}" ]; then
    place=$3/mailgap-$$
    mkdir -p "$place" || exit 1
fi
# Setting 37 (poll every n seconds) = 2, setting 29 = the mail place.
python3 "$here/tools/ini-set.py" "$folder/Porlune.INI" 37=2 "29=$place" || exit 1
report=$work/gap.txt
PORLUNE_GAP_REPORT=$report ${PORLUNE_WRAP:-} "$folder/Porlune" >"$work/out.txt" 2>&1 &
ppid_=$!
# The window is up when the gap report first appears (the watch ticks only
# once the event loop runs): the forge waits for that, plus a settled second.
for _ in $(seq 300); do [ -s "$report" ] && break; sleep 0.1; done
sleep 3
start_gap=$(cat "$report" 2>/dev/null)
case $kind in
others:*) "$bin/porlune-maildrv" forge --place "$place" --to 山田太郎 --kind others --count "${kind#others:}" >/dev/null ;;
*) "$bin/porlune-maildrv" forge --place "$place" --to 山田太郎 --kind "$kind" >/dev/null ;;
esac || { echo "forge failed" >&2; exit 1; }
sleep "$wait_s"
t0=$(date +%s%N)
kill -TERM "$ppid_"
exited=no
for _ in $(seq 600); do kill -0 "$ppid_" 2>/dev/null || { exited=yes; break; }; sleep 0.1; done
t1=$(date +%s%N)
[ "$exited" = yes ] && ppid_=
gap=$(sed -n 's/largest-gap-ms \([0-9]*\).*/\1/p' "$report" 2>/dev/null)
echo "before forge: ${start_gap:-none}"
echo "RESULT kind=$kind largest_gap_ms=${gap:-none} exit_after_term_ms=$(( (t1 - t0) / 1000000 )) exited=$exited"
[ -n "${3:-}" ] && rm -rf "$place"
[ -n "$gap" ] && [ "$exited" = yes ]
