'target COM1
' A pulse train written as for the SDK's assembler, with no .wrap.
#PIOSTART
.pio 1
.sm 2
.program pulse_train
.side_set 1 opt
.define public PULSE_IRQ 3
.define HIGH_CYCLES (2 * 2)

public start:
	pull block            side 0      ; wait for a count
	mov x, ~osr                        // the count, inverted
	set y, 0b11
lp:	jmp x-- lp           [HIGH_CYCLES - 1] side 1
	wait irq, PULSE_IRQ
	irq clear PULSE_IRQ rel
	out pins, 2 [1] side 0x0
#PIOEND
PRINT "done"
