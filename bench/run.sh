#!/bin/sh
# The assembler benchmark: builds the Release preset, generates a large
# source into build/bench/ and assembles it several times, then prints the
# time of each run in lines per second and the peak memory.
#
#   bench/run.sh                 5 runs of a 420000-line source in 56 chunks
#   RUNS=10 LINES=1000000 CHUNKS=60 bench/run.sh
#   PRESET=windows-x86_64 bench/run.sh   the Windows build, under wine
set -eu
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
LINES=${LINES:-420000}
CHUNKS=${CHUNKS:-56}
PRESET=${PRESET:-release}
OUT=build/bench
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

"$OUT/tools/generate_source" "$OUT/bench.a80" "$LINES" "$CHUNKS"
lines=$(wc -l <"$OUT/bench.a80" | tr -d ' ')

cd "$OUT"
case "$PRESET" in
    windows-*)
        # The Windows build runs under wine in a prefix of the benchmark's
        # own, made once before the runs; wine's start is part of each time.
        set -- wine "../$PRESET/assembler/orbasm.exe"
        export WINEPREFIX="$PWD/wineprefix-$PRESET" WINEDEBUG=-all
        case "$PRESET" in *i686) export WINEARCH=win32 ;; *) export WINEARCH=win64 ;; esac
        [ -d "$WINEPREFIX" ] || wineboot -i >>build.log 2>&1
        ;;
    *) set -- "../$PRESET/assembler/orbasm" ;;
esac
program="$*"
: >runs.txt
run=1
while [ "$run" -le "$RUNS" ]; do
    rm -f bench.bin bench.lst
    # shellcheck disable=SC2046
    set -- $(tools/measure_run "run$run.log" $program bench.a80)
    if [ "$3" -ne 0 ]; then
        head -n 40 "run$run.log"
        echo "bench: orbasm ended with status $3 (output in $OUT/run$run.log)" >&2
        exit 1
    fi
    echo "$1 $2" >>runs.txt
    awk -v run="$run" -v lines="$lines" '{ printf "run %d: %8.3f s  %12.0f lines/s  peak %7.1f MB\n", run, $1, lines / $1, $2 / 1024 }' \
        "runs.txt" | tail -n 1
    run=$((run + 1))
done

sort -n runs.txt | awk -v lines="$lines" -v program="$program" '
    { t[NR] = $1; if ($2 > peak) peak = $2 }
    END {
        median = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
        printf "\n%d lines, %d runs of %s\n", lines, NR, program
        printf "best:   %12.0f lines/s  (%.3f s)\n", lines / t[1], t[1]
        printf "median: %12.0f lines/s  (%.3f s)\n", lines / median, median
        printf "peak memory: %.1f MB (maximum resident set)\n", peak / 1024
    }'
