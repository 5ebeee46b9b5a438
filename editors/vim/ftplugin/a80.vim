" Vim filetype plugin
" Language: Orbasm Z80 assembler (.a80 sources, .sym label files)
"
" ';' starts a comment; a word is a run of name characters: ASCII letters,
" digits, '$', '_' and '#' (so "A#1$" and "#FF" are one word each). The
" encoding the files are read with is set in ftdetect/a80.vim, before the
" file is read.

if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

setlocal commentstring=;\ %s
setlocal comments=:;
setlocal iskeyword=a-z,A-Z,48-57,36,95,35

let b:undo_ftplugin = 'setlocal commentstring< comments< iskeyword<'
