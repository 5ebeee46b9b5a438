" Loads the syntax on the examples and on a table of tricky lines, and the
" filetype plugin's settings and encoding; ends with status 1 and the
" failures in the file g:result when anything is wrong.
" Run: vim -es -N -u NONE -i NONE --cmd 'set rtp^=editors/vim' \
"        --cmd 'let g:examples="examples" | let g:result="out.txt"' -S editors/vim/test/check.vim
set encoding=utf-8
filetype plugin on
syntax on
let s:failures = []

function! s:group(line, col) abort
  return synIDattr(synID(a:line, a:col, 1), 'name')
endfunction

let s:commands = 'ADD\|AND\|ADC\|BIT\|CALL\|CP\|CPL\|CCF\|CPD\|CPDR\|CPI\|CPIR\|DEC\|DISP\|DJNZ\|DEFB\|DEFW\|DEFM\|DEFR\|DEFS\|DI\|DAA\|EQU\|EX\|EXX\|EI\|ELSE\|ENDIF\|ENDD\|ENDM\|ENT\|HALT\|INC\|IN\|IM\|IND\|INDR\|INF\|INI\|INIR\|IF\|JR\|JP\|LD\|LDIR\|LDDR\|LDI\|LDD\|MAC\|NEG\|NOP\|OR\|OUT\|ORG\|OTDR\|OTIR\|OUTD\|OUTI\|POP\|PUSH\|RET\|RL\|RLA\|RLC\|RLCA\|RR\|RRA\|RRC\|RRCA\|RES\|RST\|RLD\|RRD\|RETI\|RETN\|SUB\|SBC\|SCF\|SET\|SLA\|SRA\|SRL\|SLI\|TIME\|XOR'

" Every example: the file type is found, the syntax loads without an error
" and every line gets highlighted from its first character.
for s:file in glob(g:examples . '/*.a80', 0, 1)
  let v:errmsg = ''
  execute 'silent edit ' . fnameescape(s:file)
  if &filetype !=# 'a80' || get(b:, 'current_syntax', '') !=# 'a80'
    call add(s:failures, s:file . ': filetype ' . &filetype)
  endif
  for s:lnum in range(1, line('$'))
    let s:text = getline(s:lnum)
    if s:text =~# '^\s*$' | continue | endif
    let s:col = match(s:text, '\S') + 1
    let s:name = s:group(s:lnum, s:col)
    let s:want = s:text =~# '^;' ? 'a80LineComment' : s:text =~# '^\*' ? 'a80Control'
          \ : s:text =~# '^\S' ? 'a80Label\|a80MacroName' : 'a80Mnemonic\|a80Directive\|a80Conditional\|a80Macro\|a80Call\|a80Comment'
    " A known command word is never taken for a macro call.
    if s:text =~? '^\s\+\%(' . s:commands . '\)\%(\s\|;\|$\)'
      let s:want = 'a80Mnemonic\|a80Directive\|a80Conditional\|a80Macro'
    endif
    if s:name !~# '^\%(' . s:want . '\)$'
      call add(s:failures, printf('%s:%d: %s at column %d, wanted %s', s:file, s:lnum, s:name, s:col, s:want))
    endif
  endfor
  if v:errmsg !=# ''
    call add(s:failures, s:file . ': ' . v:errmsg)
  endif
  silent bwipeout!
endfor

" A label file that orbasm wrote is read as a source; another .sym is not.
let s:sym = tempname() . '.sym'
call writefile([';*** Global Labels List ***', '', "START\tEQU\t32768"], s:sym)
execute 'silent edit ' . fnameescape(s:sym)
if &filetype !=# 'a80' || s:group(3, 1) !=# 'a80Label'
  call add(s:failures, 'label file: filetype ' . &filetype . ', ' . s:group(3, 1))
endif
silent bwipeout!
call writefile(['some other symbols'], s:sym)
execute 'silent edit ' . fnameescape(s:sym)
if &filetype ==# 'a80'
  call add(s:failures, 'another .sym file is taken for a source')
endif
silent bwipeout!
call delete(s:sym)

" Tricky lines: [line, text in it, its group]
let s:cases = [
      \ ["LD\tLD\tA,B", 'LD', 'a80Label'],
      \ ["ELSE\tNOP", 'ELSE', 'a80Label'],
      \ ["\tELSE", 'ELSE', 'a80Conditional'],
      \ ["\tLD\tA,\";\" ; c", '";"', 'a80Char'],
      \ ["\tLD\tA,\";\" ; c", '; c', 'a80Comment'],
      \ ["*F sub\\dir/inc.a80 ; x", 'sub\dir/inc.a80', 'a80FileName'],
      \ ["*F sub\\dir/inc.a80 ; x", '; x', 'a80Comment'],
      \ ["\tDEFM\t\"a;b\" ; c", '"a;b"', 'a80String'],
      \ ["\tDEFM\t\"a;b\" ; c", '; c', 'a80Comment'],
      \ ["\tLD\tA,=3", '=3', 'a80Param'],
      \ ["\tLD\tA,#FF", '#FF', 'a80Number'],
      \ ["\tLD\tA,%1010", '%1010', 'a80Number'],
      \ ["\tLD\tC,1", 'C', 'a80Register'],
      \ ["\tJR\tNZ,LOOP", 'NZ', 'a80Condition'],
      \ ["\tJR\tNZ,LOOP", 'LOOP', 'a80Name'],
      \ ["\tIF\tX=3", '=', 'a80Compare'],
      \ ["\tIF\t0==1", '=1', 'a80Param'],
      \ ["SHOW\tMAC", 'SHOW', 'a80MacroName'],
      \ ["\tSHOW\t1,2", 'SHOW', 'a80Call'],
      \ ["*l+", '*l+', 'a80BadControl'],
      \ ["*H a;b", 'a;b', 'a80Message'],
      \ ]
enew
setfiletype a80
call setline(1, map(copy(s:cases), 'v:val[0]'))
let s:lnum = 0
for [s:line, s:text, s:want] in s:cases
  let s:lnum += 1
  let s:col = stridx(s:line, s:text) + 1
  let s:name = s:group(s:lnum, s:col)
  if s:name !=# s:want
    call add(s:failures, printf('%s: %s is %s, wanted %s', string(s:line), s:text, s:name, s:want))
  endif
endfor

" The filetype plugin: ';' comments, names as words, CP866 files.
silent bwipeout!
let s:dir = tempname()
call mkdir(s:dir)
let s:fencs = &fileencodings
" "; Жук" in CP866, and a line with a name of every name character.
call writefile(["; \x86\xe3\xaa", "\tJP\tA#1$_z+2"], s:dir . '/old.a80', 'b')
execute 'silent edit ' . fnameescape(s:dir . '/old.a80')
if &l:fileencoding !=# 'cp866' || getline(1) !=# '; Жук'
  call add(s:failures, 'old.a80 read as ' . &l:fileencoding . ': ' . getline(1))
endif
if &fileencodings !=# s:fencs
  call add(s:failures, "'fileencodings' left as " . &fileencodings)
endif
if &l:commentstring !~# '^;\s*%s$' || &l:comments !=# ':;'
  call add(s:failures, 'commentstring ' . &l:commentstring . ', comments ' . &l:comments)
endif
call cursor(2, 6)
if expand('<cword>') !=# 'A#1$_z'
  call add(s:failures, 'the word under the cursor is ' . expand('<cword>'))
endif
call setline(1, '; Жук!')
silent write
if readfile(s:dir . '/old.a80', 'b')[0] !=# "; \x86\xe3\xaa!"
  call add(s:failures, 'old.a80 written as ' . string(readfile(s:dir . '/old.a80', 'b')[0]))
endif
silent bwipeout!
execute 'silent edit ' . fnameescape(s:dir . '/new.a80')
call setline(1, '; Ж')
silent write
if readfile(s:dir . '/new.a80', 'b')[0] !=# "; \x86"
  call add(s:failures, 'new.a80 written as ' . string(readfile(s:dir . '/new.a80', 'b')[0]))
endif
silent bwipeout!
" Another file keeps Vim's own encodings.
call writefile(["\xd0\x96"], s:dir . '/other.txt', 'b')
execute 'silent edit ' . fnameescape(s:dir . '/other.txt')
if getline(1) !=# 'Ж'
  call add(s:failures, 'other.txt read as ' . &l:fileencoding . ': ' . getline(1))
endif
silent bwipeout!
" With g:a80_encoding empty a source too is read with Vim's own encodings.
let g:a80_encoding = ''
call writefile(["\xd0\x96"], s:dir . '/utf.a80', 'b')
execute 'silent edit ' . fnameescape(s:dir . '/utf.a80')
if getline(1) !=# 'Ж'
  call add(s:failures, 'utf.a80 with g:a80_encoding empty read as ' . &l:fileencoding . ': ' . getline(1))
endif
silent bwipeout!
unlet g:a80_encoding
call delete(s:dir, 'rf')

call writefile(s:failures, g:result)
if empty(s:failures)
  qall!
endif
cquit!
