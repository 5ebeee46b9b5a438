#!/bin/sh
# The manual pages render without a single warning of groff (-ww), as man
# renders them on a terminal. Skipped (77) where groff is missing.
groff=$1
shift
[ -n "$groff" ] && [ -x "$groff" ] || { echo "skipped: groff is not installed"; exit 77; }
status=0
for page in "$@"; do
  warnings=$("$groff" -ww -man -Tutf8 "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$page:"
    echo "$warnings"
    status=1
  fi
done
exit $status
