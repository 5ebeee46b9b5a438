#!/bin/sh
# Loads the Vim syntax on the examples in vim -es: check.sh VIM EXAMPLES RESULT
vim=$1 examples=$2 result=$3
here=$(cd "$(dirname "$0")" && pwd)
"$vim" -es -N -u NONE -i NONE --cmd "set rtp^=$here/.." \
  --cmd "let g:examples='$examples' | let g:result='$result'" -S "$here/check.vim" </dev/null
status=$?
cat "$result"
exit $status
