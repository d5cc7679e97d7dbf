#!/bin/sh
# Process start to the first frame on screen, in a window: from the kernel's exec of the game to the
# return of its first buffer swap, the dynamic loader included. Both moments come from the kernel
# (the exec tracepoint and a uprobe on SDL_GL_SwapWindow's return, one clock), so a build that
# reports nothing of its own is timed the same way. With a second executable the two take turns,
# A B A B ..., under one X server, and the ratio is taken pair by pair.
#
#   bench/first-frame.sh [-n RUNS] [-w WARMUP] EXE [BASELINE_EXE] [-- GAME_OPTIONS...]
#
# Each run is `EXE --frames 1 --new-game --seed 7 --save TMP/A.db GAME_OPTIONS` (its own save per
# executable, kept from run to run as a player's would be). WARMUP turns (default 1) go first and
# are not counted: they fill the page cache and Mesa's shader cache as any earlier start would.
# Needs root (perf's uprobes), perf and xvfb-run. Prints every run, then the median, min and max of
# each and of the ratio A/B, and the load average before and after. KEEP_TMP=1 keeps the perf data.
set -eu

runs=15
warmup=1
while getopts n:w: opt; do
    case $opt in
        n) runs=$OPTARG ;;
        w) warmup=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-n RUNS] EXE [BASELINE_EXE] [-- GAME_OPTIONS...]" >&2; exit 2; }
a=$(realpath "$1")
shift
b=
if [ $# -ge 1 ] && [ "$1" != "--" ]; then
    b=$(realpath "$1")
    shift
fi
[ "${1:-}" = "--" ] && shift

# The swap the game calls, in the SDL it loads.
sdl=$(ldd "$a" | awk '/libSDL2-2.0.so/ {print $3; exit}')
[ -n "$sdl" ] || { echo "$a does not load libSDL2" >&2; exit 1; }
sdl=$(realpath "$sdl")
# perf names a return probe NAME__return.
probe=mowfield_bench:first_swap
if ! perf probe -l 2>/dev/null | grep -q "${probe}__return "; then
    perf probe -q -x "$sdl" -a "$probe=SDL_GL_SwapWindow%return"
fi
probe=${probe}__return

tmp=$(mktemp -d)
[ -n "${KEEP_TMP:-}" ] || trap 'rm -rf "$tmp"' EXIT
# The turns, written out so that perf follows one X server and every game run below it.
{
    echo 'set -u'
    i=0
    while [ "$i" -lt $((warmup + runs)) ]; do
        for exe in "$a" $b; do
            save="$tmp/$([ "$exe" = "$a" ] && echo A || echo B).db"
            printf '"%s" --frames 1 --new-game --seed 7 --save "%s"' "$exe" "$save"
            for option in "$@"; do printf ' "%s"' "$option"; done
            printf ' >/dev/null 2>>"%s/log" || echo "%s exited $?" >>"%s/failed"\n' "$tmp" "$exe" "$tmp"
        done
        i=$((i + 1))
    done
} >"$tmp/turns.sh"

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
perf record -q -a -k CLOCK_MONOTONIC -e sched:sched_process_exec -e "$probe" -o "$tmp/perf.data" -- \
    xvfb-run -a -s "-screen 0 1920x1080x24" sh "$tmp/turns.sh" >/dev/null 2>&1
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
if [ -s "$tmp/failed" ]; then
    cat "$tmp/failed" >&2
    tail -20 "$tmp/log" >&2
    exit 1
fi

# One line per exec of a game: which, then milliseconds to its first swap.
perf script -i "$tmp/perf.data" -F pid,time,event,trace 2>/dev/null | awk -v a="$a" -v b="$b" -v skip="$warmup" '
    { pid = $1; t = $2 + 0 }
    $3 == "sched:sched_process_exec:" {
        file = $4; sub(/^filename=/, "", file)
        if (file == a) which[pid] = "A"; else if (b != "" && file == b) which[pid] = "B"; else next
        start[pid] = t; order[++n] = pid
    }
    $3 ~ /first_swap/ && (pid in start) && !(pid in done) { done[pid] = (t - start[pid]) * 1000 }
    END { for (i = skip * (b != "" ? 2 : 1) + 1; i <= n; ++i) { p = order[i]; if (p in done) printf "%s %.1f\n", which[p], done[p]; else printf "%s none\n", which[p] } }
' >"$tmp/times"

if grep -q none "$tmp/times"; then
    echo "a run showed no frame" >&2
    exit 1
fi
python3 - "$tmp/times" "$a" "$b" "$load_before" "$load_after" <<'EOF'
import statistics, sys
times, a, b, before, after = sys.argv[1:]
rows = [line.split() for line in open(times)]
got = {"A": [float(t) for w, t in rows if w == "A"], "B": [float(t) for w, t in rows if w == "B"]}
print("run " + " ".join(f"{w}{t}" for w, t in rows))
def line(name, values, unit):
    print(f"{name:<28} median {statistics.median(values):8.1f}{unit}  min {min(values):8.1f}{unit}  max {max(values):8.1f}{unit}  ({len(values)} runs)")
line("A " + a, got["A"], " ms")
if b:
    line("B " + b, got["B"], " ms")
    ratios = [x / y for x, y in zip(got["A"], got["B"])]
    print(f"{'A/B pair by pair':<28} median {statistics.median(ratios):8.3f}     min {min(ratios):8.3f}     max {max(ratios):8.3f}")
print(f"load average before {before}, after {after}")
EOF
