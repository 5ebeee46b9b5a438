#!/usr/bin/env bash
# zxrun's frames per second when nobody watches: a loop that reads memory,
# run for FRAMES frames (5000 unless set) from uncontended memory (0x8000)
# and from contended memory (0x6000), by each zxrun given (the build's, and
# BASELINE when set), with the contention on and off, on with the profile
# counting ("profiled"), and on with a breakpoint on the loop whose
# condition is never true ("cond", evaluated at every round of the loop), in
# turn for a few rounds; prints each program's median of frames per CPU
# second (user plus system time).
set -euo pipefail
cd "$(dirname "$0")/.."
zxrun=${ZXRUN:-build/release/tools/zxrun}
orbasm=${ORBASM:-build/release/assembler/orbasm}
rounds=${ROUNDS:-5}
frames=${FRAMES:-5000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for where in 8000 6000; do
  printf '*Z80\n\tORG #8000\n\tENT START\nSTART\tDI\n\tJP LOOP\n\tORG #%s\nLOOP\tINC HL\n\tLD A,(HL)\n\tADD A,B\n\tLD B,A\n\tJR LOOP\n' \
    "$where" >"$work/loop$where.a80"
  (cd "$work" && "$OLDPWD/$orbasm" "loop$where.a80" </dev/null >/dev/null)
done
script=$(printf 'run %X\nregs\nquit\n' $frames)
profiled=$(printf 'profile on\nrun %X\nprofile %s\nquit\n' $frames "$work/profile.txt")
cpu_seconds() {  # program, options...: the CPU time of one run of $input (to the millisecond)
  local TIMEFORMAT='%3U %3S'
  { time "$@" <<<"$input" >/dev/null 2>&1; } 2>"$work/time"
  awk '{print $1+$2}' "$work/time"
}
declare -A runs
for ((round = 0; round < rounds; round++)); do
  for where in 8000 6000; do
    for variant in "after:on" "after:off" "after:profiled" "after:cond" ${BASELINE:+"before:none"}; do
      input=$script
      case $variant in
        after:profiled) input=$profiled; t=$(cpu_seconds "$zxrun" --rom '' "$work/loop$where.z80") ;;
        after:cond)
          input=$(printf 'break %s if SP=1 || (HL)=#100\n%s' "$where" "$script")
          t=$(cpu_seconds "$zxrun" --rom '' "$work/loop$where.z80") ;;
        after:on) t=$(cpu_seconds "$zxrun" --rom '' "$work/loop$where.z80") ;;
        after:off) t=$(cpu_seconds "$zxrun" --rom '' --uncontended "$work/loop$where.z80") ;;
        before:none) t=$(cpu_seconds "$BASELINE" --rom '' "$work/loop$where.z80") ;;
      esac
      runs["$where $variant"]+="$t "
    done
  done
done
for key in "${!runs[@]}"; do
  median=$(tr ' ' '\n' <<<"${runs[$key]}" | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  awk -v k="$key" -v m="$median" -v f=$frames 'BEGIN {printf "%-22s %8.0f frames/s  (median CPU %.3f s)\n", "loop at " k, f / m, m}'
done | sort
