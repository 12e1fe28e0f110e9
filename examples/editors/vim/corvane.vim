" Corvane for vim: :make runs the PIO check on the current file and fills the quickfix
" list from the FILE:LINE: error: MESSAGE lines (and the warning: ones); :cnext and
" :cprevious jump between them.
" Put this file in ~/.vim/after/ftplugin/basic.vim (or source it), and set the host
" editor's folder first, e.g. in ~/.vimrc:
"   let g:corvane_host = expand('~/Halyard/')
" Use another mode with :let b:corvane_mode = 'Tiller' (or 'Halyard').
let s:host = get(g:, 'corvane_host', expand('~/Halyard/'))
let &l:makeprg = 'CORVANE_UI=console corvane %:p:S ' . shellescape(s:host) . ' ' . get(b:, 'corvane_mode', 'PIOCHECK')
" The error and warning lines; everything else the run prints (the check report) is left out.
setlocal errorformat=%f:%l:\ %trror:\ %m,%f:%l:\ %tarning:\ %m,%-G%.%#
