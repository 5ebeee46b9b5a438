#!/usr/bin/env bash
# zxrun's frames per second when nobody watches: a loop that reads memory,
# run for 5000 frames from uncontended memory (0x8000) and from contended
# memory (0x6000), by each zxrun given (the build's, and BASELINE when set),
# with the contention on and off, and with a breakpoint on the loop whose
# condition is never true (evaluated at every round of the loop), in turn
# for a few rounds; prints each program's median of frames per CPU second
# (user plus system time).
set -euo pipefail
cd "$(dirname "$0")/.."
zxrun=${ZXRUN:-build/release/tools/zxrun}
orbasm=${ORBASM:-build/release/assembler/orbasm}
rounds=${ROUNDS:-5}
frames=5000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for where in 8000 6000; do
  printf '*Z80\n\tORG #8000\n\tENT START\nSTART\tDI\n\tJP LOOP\n\tORG #%s\nLOOP\tINC HL\n\tLD A,(HL)\n\tADD A,B\n\tLD B,A\n\tJR LOOP\n' \
    "$where" >"$work/loop$where.a80"
  (cd "$work" && "$OLDPWD/$orbasm" "loop$where.a80" </dev/null >/dev/null)
done
script=$(printf 'run %X\nregs\nquit\n' $frames)
cpu_seconds() {  # program, options...: the CPU time of one run
  /usr/bin/time -f '%U %S' -o "$work/time" "$@" <<<"${prefix:+$prefix$'\n'}$script" >/dev/null
  awk '{print $1+$2}' "$work/time"
}
declare -A runs
for ((round = 0; round < rounds; round++)); do
  for where in 8000 6000; do
    for variant in "after:on" "after:off" "after:cond" ${BASELINE:+"before:none"}; do
      prefix=
      case $variant in
        after:cond)
          prefix=$(printf 'break %s if SP=1 || (HL)=#100\n' "$where")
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
