#!/usr/bin/env bash
# A fuzzing campaign: fuzz/run.sh TARGET SECONDS [libFuzzer options...]
#   TARGET   orbasm or vexbind
#   SECONDS  how long to fuzz
# Builds the `fuzz` preset (clang), then runs TARGET_fuzz on a working corpus
# in build/fuzz/corpus/TARGET that starts from fuzz/corpus/TARGET and the
# regression cases in fuzz/regressions/TARGET and grows there (out of git).
# Crashes, leaks, sanitizer reports and hangs (over 10 s for one input) are
# written to build/fuzz/artifacts/TARGET/; the exit status is non-zero when
# one was found. Further options go to libFuzzer, e.g. -fork=4 for four
# processes in parallel.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ $# -lt 2 ] || { [ "$1" != orbasm ] && [ "$1" != vexbind ]; } || ! [[ $2 =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh orbasm|vexbind SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

corpus=$root/build/fuzz/corpus/$target
artifacts=$root/build/fuzz/artifacts/$target
mkdir -p "$corpus" "$artifacts"
seeds=("$root/fuzz/corpus/$target")
[ -d "$root/fuzz/regressions/$target" ] && seeds+=("$root/fuzz/regressions/$target")

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$root/build/fuzz/fuzz/${target}_fuzz" \
  -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -dict="$root/fuzz/$target.dict" -artifact_prefix="$artifacts/" \
  "$@" "$corpus" "${seeds[@]}"
