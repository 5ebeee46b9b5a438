" Orbasm Z80 sources, and the global label files that orbasm writes.
autocmd BufNewFile,BufRead *.a80,*.A80 setfiletype a80
" A .sym file is orbasm's when it opens with its heading or with an EQU
" line; other .sym files keep the type Vim gives them.
autocmd BufNewFile,BufRead *.sym,*.SYM
      \ if getline(1) =~# '^;\*\*\* Global Labels List \*\*\*' || getline(1) =~? '^\S\+\s\+EQU\>'
      \ | set filetype=a80 | endif

" Sources are code page 866, as orbasm echoes them: a .a80 file is read as
" CP866 (every byte is a character of it, so the reading never fails) and
" written back so; a new one is written as CP866. Set g:a80_encoding to
" another encoding, or to '' to keep Vim's own 'fileencodings'.
let s:a80_saved = {}
autocmd BufReadPre *.a80,*.A80
      \ if get(g:, 'a80_encoding', 'cp866') !=# ''
      \ | let s:a80_saved.fencs = &fileencodings | let &fileencodings = get(g:, 'a80_encoding', 'cp866') | endif
autocmd BufReadPost *.a80,*.A80
      \ if has_key(s:a80_saved, 'fencs') | let &fileencodings = remove(s:a80_saved, 'fencs') | endif
autocmd BufNewFile *.a80,*.A80
      \ if get(g:, 'a80_encoding', 'cp866') !=# '' | let &l:fileencoding = get(g:, 'a80_encoding', 'cp866') | endif
