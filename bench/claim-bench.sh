#!/usr/bin/env bash
# Update cycles of N writers on one board on the share, each a process
# (porlune-boarddriver write) running CYCLES cycles at once with the others,
# every second one through the share's second mount when given. Prints the
# cycles per second of all of them together, the slowest single cycle, and
# updates failed or lost (must be 0). Compare N=1 with N=16 and N=32.
#   bench/claim-bench.sh N CYCLES share-folder [second-mount-folder]
set -u
n=${1:?writers}; cycles=${2:?cycles per writer}; base=${3:?a folder on the share}; base2=${4:-$3}
here=$(cd "$(dirname "$0")/.." && pwd)
driver=$here/build/bin/porlune-boarddriver
[ -x "$driver" ] || { echo "missing $driver: run tools/build.sh" >&2; exit 1; }
sub=claimbench-$$
out=$(mktemp -d)
trap 'rm -rf "$out" "${base:?}/$sub"' EXIT
mkdir -p "$base/$sub" || exit 1
names=$(for i in $(seq 1 "$n"); do printf 'w%02d,' "$i"; done)
"$driver" init --board "$base/$sub/b.iki" --names "${names%,}" >/dev/null || exit 1
pids=()
for i in $(seq 1 "$n"); do
    b=$base
    [ $((i % 2)) -eq 0 ] && b=$base2
    "$driver" write --board "$b/$sub/b.iki" --name "$(printf 'w%02d' "$i")" --cycles "$cycles" >"$out/$i" 2>/dev/null &
    pids+=($!)
done
wait "${pids[@]}"
cat "$out"/* | grep '^RESULT' | python3 -c '
import re, sys
total = longest = slowest = bad = runs = 0
for line in sys.stdin:
    d = dict(re.findall(r"(\w+)=(\S+)", line))
    runs += 1
    total += int(d["cycles"]); longest = max(longest, int(d["totalms"]))
    slowest = max(slowest, int(d["slowestms"])); bad += int(d["failed"]) + int(d["lost"])
print(f"RESULT writers={runs} cycles={total} cycles_per_s={total * 1000 / max(longest, 1):.1f} "
      f"slowest_cycle_ms={slowest} failed_or_lost={bad}")
sys.exit(0 if bad == 0 and runs == int(sys.argv[1]) else 1)
' "$n"
