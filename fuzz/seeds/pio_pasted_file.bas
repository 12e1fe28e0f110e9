'target COM3
' A whole SDK file pasted as it is found, with every value form and comment kind.
#PASMCFG pioasm
#PIOSTART
/* The pio file's header comment,
   over two lines */
.define public T1 2
.define T2 (T1 * 2 + 1)
.program first
.side_set 1 opt
bitloop:
    wait (0) irq 7 rel
    set x, -(-3) [(T1)]    // a bracket alone in the delay
    nop /* inline */ [1] side 1
f2:mov x, y
    jmp x != y, f2
    jmp!OSRE bitloop
    out pins, &H8
    .word &HA042
    set y, f2
    jmp 0
.program second
bitloop:
    in pins, 0b11
    jmp (always) again
again:
    jmp x-- bitloop
    irq ::(0x40000000)
    set x, 3 + 1
    set x, 0b12
#PIOEND
PRINT "done"
