#!/bin/sh
# The assembler benchmark: builds the Release preset and the benchmark tools,
# generates a large source into build/bench/ and assembles it several times,
# alternating with the floor (bench/floor.cpp: read the source, walk it twice,
# write a listing-sized file). Prints the median time of each, their ratio,
# lines per second and peak memory; then, when BASELINE names another orbasm,
# compares its outputs with this build's; then the growth table.
#
#   bench/run.sh                            7 rounds on a 420000-line source in 56 chunks
#   RUNS=11 LINES=1000000 CHUNKS=60 bench/run.sh
#   BASELINE=/tmp/old/orbasm bench/run.sh   also compare the outputs with an older build
#   GROWTH= bench/run.sh                    without the growth table
#   PRESET=windows-x86_64 bench/run.sh      the Windows build, under wine
set -eu

# A baseline named relative to where the script was started from.
BASELINE=${BASELINE:-}
if [ -n "$BASELINE" ]; then
    case $BASELINE in
        /*) ;;
        *) BASELINE=$(pwd)/$BASELINE ;;
    esac
    if [ ! -x "$BASELINE" ]; then
        echo "bench: BASELINE $BASELINE is no executable" >&2
        exit 1
    fi
fi

cd "$(dirname "$0")/.."
ROOT=$(pwd)

RUNS=${RUNS:-7}
LINES=${LINES:-420000}
CHUNKS=${CHUNKS:-56}
GROWTH=${GROWTH-100000 200000 400000 800000}
GROWTH_RUNS=${GROWTH_RUNS:-3}
PRESET=${PRESET:-release}
OUT=build/bench
ORBASM=$ROOT/build/$PRESET/assembler/orbasm
TOOLS=$ROOT/$OUT/tools
mkdir -p "$OUT"

build() {
    if ! "$@" >>"$OUT/build.log" 2>&1; then
        tail -n 40 "$OUT/build.log"
        echo "bench: build failed: $* (whole log in $OUT/build.log)" >&2
        exit 1
    fi
}
: >"$OUT/build.log"
echo "Building $PRESET and the benchmark tools ..."
build cmake --preset "$PRESET"
build cmake --build --preset "$PRESET"
build cmake -S bench -B "$OUT/tools" -DCMAKE_BUILD_TYPE=Release
build cmake --build "$OUT/tools"

case "$PRESET" in
    windows-*)
        # The Windows build runs under wine, through a wrapper, in a prefix of
        # the benchmark's own made once before the runs; wine's start is part
        # of every time and of the peak memory.
        export WINEPREFIX="$ROOT/$OUT/wineprefix-$PRESET" WINEDEBUG=-all
        case "$PRESET" in *i686) export WINEARCH=win32 ;; *) export WINEARCH=win64 ;; esac
        [ -d "$WINEPREFIX" ] || wineboot -i >>"$OUT/build.log" 2>&1
        ORBASM=$ROOT/$OUT/orbasm-$PRESET
        printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$ROOT/build/$PRESET/assembler/orbasm.exe" >"$ORBASM"
        chmod +x "$ORBASM"
        ;;
esac

# measure LOG COMMAND...: runs the command under measure_run and sets
# $time, $peak (KB) and $cpu; stops the benchmark when it fails.
measure() {
    log=$1
    # shellcheck disable=SC2046
    set -- $("$TOOLS/measure_run" "$@")
    if [ "$3" -ne 0 ]; then
        head -n 40 "$log"
        echo "bench: a run ended with status $3 (output in $log)" >&2
        exit 1
    fi
    time=$1 peak=$2 cpu=$4
}

# assemble SOURCE: one run of orbasm on the source, in the source's directory,
# with its outputs removed first; the console output goes to SOURCE.log.
assemble() {
    rm -f "${1%.a80}.lst" "${1%.a80}.bin"
    measure "$1.log" "$ORBASM" "$1"
}
# floor SOURCE: one run of the floor, writing as many bytes as the listing has.
floor() {
    rm -f "$1.floor"
    measure "$1.floor.log" "$TOOLS/floor" "$1" "$1.floor" "$listing_bytes"
}

# rounds SOURCE COUNT RESULTS [WITH_BASELINE]: a first assembly that gives
# the listing size, then COUNT rounds of orbasm and the floor in turn (and
# the baseline after them when WITH_BASELINE is 1); RESULTS gets one line
# "orbasm_time orbasm_peak orbasm_cpu floor_time floor_peak floor_cpu
# [baseline_time baseline_peak baseline_cpu]" per round. With VERBOSE=1
# each round is printed.
rounds() {
    assemble "$1"
    listing_bytes=$(wc -c <"${1%.a80}.lst" | tr -d ' ')
    : >"$3"
    round=1
    while [ "$round" -le "$2" ]; do
        assemble "$1"
        a="$time $peak $cpu"
        floor "$1"
        a="$a $time $peak $cpu"
        if [ "${4:-0}" = 1 ]; then
            rm -f "${1%.a80}.lst" "${1%.a80}.bin"
            measure "$1.baseline.log" "$BASELINE" "$1"
            a="$a $time $peak $cpu"
        fi
        echo "$a" >>"$3"
        if [ "${VERBOSE:-0}" = 1 ]; then
            awk -v round="$round" '{
                printf "round %d: orbasm %.3f s (cpu %.3f)  floor %.3f s (cpu %.3f)", round, $1, $3, $4, $6
                if (NF > 6) printf "  baseline %.3f s (cpu %.3f)", $7, $9
                printf "\n" }' "$3" | tail -n 1
        fi
        round=$((round + 1))
    done
}

# The median of column COLUMN of FILE.
median() {
    awk -v c="$2" '{ print $c }' "$1" | sort -n | awk '
        { v[NR] = $1 }
        END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# The smallest value of column COLUMN of FILE.
smallest() {
    awk -v c="$2" 'NR == 1 || $c < m { m = $c } END { print m }' "$1"
}
# The largest value of column COLUMN of FILE.
largest() {
    awk -v c="$2" '$c > m { m = $c } END { print m }' "$1"
}

source=$ROOT/$OUT/bench.a80
"$TOOLS/generate_source" "$source" "$LINES" "$CHUNKS"
lines=$(wc -l <"$source" | tr -d ' ')
bytes=$(wc -c <"$source" | tr -d ' ')

echo
echo "Orbasm and the floor${BASELINE:+ and the baseline}, $RUNS rounds in turn:"
VERBOSE=1 rounds "$source" "$RUNS" "$OUT/rounds.txt" "${BASELINE:+1}"

awk -v lines="$lines" -v bytes="$bytes" -v rounds="$RUNS" \
    -v at="$(median "$OUT/rounds.txt" 1)" -v ac="$(median "$OUT/rounds.txt" 3)" -v ap="$(largest "$OUT/rounds.txt" 2)" \
    -v ft="$(median "$OUT/rounds.txt" 4)" -v fc="$(median "$OUT/rounds.txt" 6)" -v fp="$(largest "$OUT/rounds.txt" 5)" \
    -v ab="$(smallest "$OUT/rounds.txt" 3)" -v fb="$(smallest "$OUT/rounds.txt" 6)" '
    BEGIN {
        budget = bytes / 1024 + 16 * 1024
        printf "\n%d lines, %d bytes, listing %s, %d rounds\n", lines, bytes, "on", rounds
        printf "orbasm median: %.3f s  %9.0f lines/s  (cpu %.3f s)  peak %6.1f MB\n", at, lines / at, ac, ap / 1024
        printf "floor  median: %.3f s  %9.0f lines/s  (cpu %.3f s)  peak %6.1f MB\n", ft, lines / ft, fc, fp / 1024
        printf "ratio orbasm/floor: %.2f  (cpu time: %.2f; target: at most 1.5)\n", at / ft, ac / fc
        printf "best rounds: orbasm cpu %.3f s, floor cpu %.3f s, ratio %.2f\n", ab, fb, ab / fb
        printf "peak memory: %.1f MB, %s the source size plus 16 MiB (%.1f MB)\n", ap / 1024,
               ap <= budget ? "within" : "OVER", budget / 1024
    }'
if [ -n "$BASELINE" ]; then
    awk -v lines="$lines" -v bt="$(median "$OUT/rounds.txt" 7)" -v bc="$(median "$OUT/rounds.txt" 9)" \
        -v ft="$(median "$OUT/rounds.txt" 4)" -v fc="$(median "$OUT/rounds.txt" 6)" -v bp="$(largest "$OUT/rounds.txt" 8)" \
        -v bb="$(smallest "$OUT/rounds.txt" 9)" -v fb="$(smallest "$OUT/rounds.txt" 6)" \
        -v paired="$(awk '{ print $3 / $9 }' "$OUT/rounds.txt" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')" '
        BEGIN {
            printf "baseline median: %.3f s  %9.0f lines/s  (cpu %.3f s)  peak %6.1f MB\n", bt, lines / bt, bc, bp / 1024
            printf "ratio baseline/floor: %.2f  (cpu time: %.2f; best rounds: %.2f)\n", bt / ft, bc / fc, bb / fb
            printf "orbasm/baseline, cpu time, median of the rounds: %.3f\n", paired
        }'
fi

if [ -n "$BASELINE" ]; then
    # Both builds assemble copies of the source in directories of their own;
    # every file they write and their console output must be the same.
    echo
    echo "Outputs against $BASELINE:"
    compare=$ROOT/$OUT/compare
    rm -rf "$compare"
    mkdir -p "$compare/baseline" "$compare/current"
    cp "$source" "$compare/baseline/bench.a80"
    cp "$source" "$compare/current/bench.a80"
    (cd "$compare/baseline" && "$TOOLS/measure_run" console.log "$BASELINE" bench.a80 >/dev/null)
    (cd "$compare/current" && "$TOOLS/measure_run" console.log "$ORBASM" bench.a80 >/dev/null)
    if diff -rq "$compare/baseline" "$compare/current"; then
        for f in "$compare/current"/*; do
            printf '  %-12s %10d bytes, the same\n' "$(basename "$f")" "$(wc -c <"$f")"
        done
    else
        for f in "$compare/current"/*; do
            if [ -f "$compare/baseline/${f##*/}" ]; then cmp "$compare/baseline/${f##*/}" "$f" || true; fi
        done
        echo "bench: the outputs differ (files in $compare)" >&2
        exit 1
    fi
fi

if [ -n "$GROWTH" ]; then
    echo
    echo "Growth (60 chunks, median of $GROWTH_RUNS rounds):"
    printf '%9s %10s %10s %12s %9s %7s %10s\n' lines "orbasm s" "floor s" "lines/s" "ns/line" ratio "peak MB"
    mkdir -p "$OUT/growth"
    for n in $GROWTH; do
        g=$ROOT/$OUT/growth/g$n.a80
        "$TOOLS/generate_source" "$g" "$n" 60 >/dev/null
        gl=$(wc -l <"$g" | tr -d ' ')
        rounds "$g" "$GROWTH_RUNS" "$OUT/growth/rounds$n.txt"
        awk -v lines="$gl" -v at="$(median "$OUT/growth/rounds$n.txt" 1)" -v ft="$(median "$OUT/growth/rounds$n.txt" 4)" \
            -v ap="$(largest "$OUT/growth/rounds$n.txt" 2)" 'BEGIN {
                printf "%9d %10.3f %10.3f %12.0f %9.0f %7.2f %10.1f\n", lines, at, ft, lines / at, at * 1e9 / lines, at / ft, ap / 1024
            }'
    done
fi
