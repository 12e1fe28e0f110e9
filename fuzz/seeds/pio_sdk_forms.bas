'target COM3
#PASMCFG showregs pioasm
#DEFINE X
#PIOSTART
.pio 1
.sm 2
.define T 3
% c-sdk {
#include "hardware/clocks.h"
%}
.program sdk
.side_set 2 opt
.origin 4
.frequency 125000000
.set_base GP2
.out_base 3
.autopull 1
.push_threshold 32
.jmp_pin 7
public top:
.wrap_target
lp: out pins, 1 side 0x2 [T - 1]
    jmp x-- lp     side 1
    jmp !osre top
    mov x, ~osr
    mov pins, !null
    mov isr, ::isr
    wait irq, 4
    wait 1 gpio 3
    in pins, 32
    push iffull block
    pull noblock
    irq wait 0 rel
    set y, ((T << 1) / 2)
.wrap
.program second
.nostart
.decode
    nop
#IFDEF X
    set pindirs, 1
#ENDIF
#PIOEND
#PIOSTART
.pio 0
.sm 0
bad: jmp nowhere
    set x, 99
.word 0xE001
#PIOEND
