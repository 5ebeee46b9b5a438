" Orbasm Z80 sources, and the global label files that orbasm writes.
autocmd BufNewFile,BufRead *.a80,*.A80 setfiletype a80
" A .sym file is orbasm's when it opens with its heading or with an EQU
" line; other .sym files keep the type Vim gives them.
autocmd BufNewFile,BufRead *.sym,*.SYM
      \ if getline(1) =~# '^;\*\*\* Global Labels List \*\*\*' || getline(1) =~? '^\S\+\s\+EQU\>'
      \ | set filetype=a80 | endif
