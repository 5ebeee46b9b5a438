" Vim syntax file
" Language: Orbasm Z80 assembler (.a80 sources, .sym label files)
"
" Column 1 holds a label (whatever its name, even LD or ELSE) or a '*'
" control line; the command follows a blank or tab; ';' starts a comment,
" except inside "c" or DEFM "text".

if exists('b:current_syntax')
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

syntax case ignore

" Operands
syntax match a80Name /[A-Za-z_][A-Za-z0-9$_#]*/ contained contains=NONE
syntax match a80Number /\%(^\|[^A-Za-z0-9$_#]\)\zs[0-9]\+\ze\%([^A-Za-z0-9$_#]\|$\)/ contained
syntax match a80Number /#[0-9A-Fa-f]\+/ contained
syntax match a80Number /%[01]\+/ contained
syntax match a80Char /"[^\r\n]"/ contained
syntax match a80Param /=[0-9]/ contained
syntax match a80Register /\%([A-Za-z0-9$_#]\)\@<!\%(AF'\|\%(AF\|BC\|DE\|HL\|IX\|IY\|SP\|A\|B\|C\|D\|E\|H\|L\|I\|R\)\%([A-Za-z0-9$_#']\)\@!\)/ contained
syntax match a80Location /\$\%([A-Za-z0-9$_#]\)\@!/ contained
syntax match a80Comment /;.*$/ contained contains=@Spell
syntax cluster a80Operands contains=a80Char,a80Comment,a80Number,a80Param,a80Register,a80Location,a80Name

" Commands, each followed by its operands to the end of the line
" When two items start at the same place the one defined last wins, so
" the general ones come first.
syntax match a80Args /\S.*$/ contained contains=@a80Operands
syntax match a80Rest /.*$/ contained contains=a80Comment
syntax match a80Call /\s\zs[A-Za-z_][A-Za-z0-9$_#]*/ contained nextgroup=a80Args skipwhite
syntax match a80Mnemonic /\s\zs\%(ADD\|AND\|ADC\|BIT\|CALL\|CP\|CPL\|CCF\|CPD\|CPDR\|CPI\|CPIR\|DEC\|DJNZ\|DI\|DAA\|EX\|EXX\|EI\|HALT\|INC\|IN\|IM\|IND\|INDR\|INF\|INI\|INIR\|JR\|JP\|LD\|LDIR\|LDDR\|LDI\|LDD\|NEG\|NOP\|OR\|OUT\|OTDR\|OTIR\|OUTD\|OUTI\|POP\|PUSH\|RET\|RL\|RLA\|RLC\|RLCA\|RR\|RRA\|RRC\|RRCA\|RES\|RST\|RLD\|RRD\|RETI\|RETN\|SUB\|SBC\|SCF\|SET\|SLA\|SRA\|SRL\|SLI\|XOR\)\ze\%(\s\|;\|$\)/ contained nextgroup=a80Args skipwhite
" A jump, call or return may take a condition as its first operand.
syntax match a80Mnemonic /\s\zs\%(JP\|JR\|CALL\|RET\)\ze\%(\s\|;\|$\)/ contained nextgroup=a80Condition,a80Args skipwhite
syntax match a80Condition /\%(NZ\|NC\|PO\|PE\|Z\|C\|P\|M\)\%([A-Za-z0-9$_#']\)\@!/ contained nextgroup=a80Args skipwhite
syntax match a80Directive /\s\zs\%(ORG\|DISP\|ENDD\|ENT\|EQU\|DEFB\|DEFW\|DEFS\|DEFR\|TIME\)\ze\%(\s\|;\|$\)/ contained nextgroup=a80Args skipwhite
syntax match a80Directive /\s\zsDEFM\ze\%(\s\|;\|$\)/ contained nextgroup=a80String,a80Args skipwhite
syntax match a80String /"[^"\r\n]*"\=/ contained nextgroup=a80Args skipwhite
syntax match a80Conditional /\s\zsIF\ze\%(\s\|;\|$\)/ contained nextgroup=a80IfLeft skipwhite
" IF: the first '=' of the line compares; a later =N is a macro parameter.
syntax match a80IfLeft /\%("[^\r\n]"\|[^=;"]\)*/ contained contains=@a80Operands nextgroup=a80Compare,a80Args skipwhite
syntax match a80Compare /=/ contained nextgroup=a80Args skipwhite
syntax match a80Conditional /\s\zs\%(ELSE\|ENDIF\)\ze\%(\s\|;\|$\)/ contained nextgroup=a80Rest
syntax match a80Macro /\s\zs\%(MAC\|ENDM\)\ze\%(\s\|;\|$\)/ contained nextgroup=a80Rest
syntax cluster a80Commands contains=a80Mnemonic,a80Directive,a80Conditional,a80Macro,a80Call

" Line kinds: a statement line, a label line, a control line, a comment line
syntax match a80Statement /^\s.*$/ contains=@a80Commands,a80Comment
syntax match a80AfterLabel /\s.*$/ contained contains=@a80Commands,a80Comment
syntax match a80Label /^[A-Za-z_\[\\\]^`][A-Za-z0-9$_#]*/ nextgroup=a80AfterLabel
syntax match a80MacroName /^[A-Za-z_][A-Za-z0-9$_#]*\ze\s\+MAC\%(\s\|;\|$\)/ nextgroup=a80AfterLabel
syntax match a80BadLabel /^[^ \t;*A-Za-z_\[\\\]^`]\S*/
syntax match a80LineComment /^;.*$/ contains=@Spell

syntax case match
" Control lines: the letters are upper case only.
syntax match a80BadControl /^\*.*$/
syntax match a80Control /^\*\%([LMDC][+-]\|Z80\|GA\|G\|P[0-9A-Fa-f]\+\|[$OSE]\)/ nextgroup=a80Rest
syntax match a80Control /^\*F/ nextgroup=a80FileName skipwhite
syntax match a80Control /^\*B/ nextgroup=a80FileName skipwhite
syntax match a80Control /^\*T/ nextgroup=a80Args skipwhite
syntax match a80Control /^\*H \=/ nextgroup=a80Message
syntax match a80FileName /[^ \t;,]\+/ contained nextgroup=a80Args skipwhite
syntax match a80Message /.*$/ contained

highlight default link a80Comment Comment
highlight default link a80LineComment Comment
highlight default link a80Label Label
highlight default link a80MacroName Function
highlight default link a80Call Function
highlight default link a80Mnemonic Statement
highlight default link a80Condition Keyword
highlight default link a80Directive PreProc
highlight default link a80Conditional Conditional
highlight default link a80Compare Operator
highlight default link a80Macro Macro
highlight default link a80Control PreProc
highlight default link a80FileName String
highlight default link a80Message String
highlight default link a80String String
highlight default link a80Char Character
highlight default link a80Number Number
highlight default link a80Param Identifier
highlight default link a80Register Type
highlight default link a80Location Special
highlight default link a80BadControl Error
highlight default link a80BadLabel Error

let b:current_syntax = 'a80'

let &cpo = s:cpo_save
unlet s:cpo_save
