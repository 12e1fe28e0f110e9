'target COM1
' An RP2350 example (PIO version 1): a machine on PIO block 0 raises an IRQ flag of the
' next block, PIO 1, and waits for the answer; the machine on PIO 1 waits for that flag,
' plays the next of four 4-bit patterns from its RX FIFO's entries (.fifo txget, written
' by the processor, given to the simulation by .sim_rxfifo) and answers with an IRQ flag
' of the previous block.
#PIOSIM 96
#PIOSTART
.pio 0
.sm 0
.program ticker
.pio_version 1
.set_base 0
.set 1
    set pindirs, 1
.wrap_target
    set pins, 1 [7]
    irq next set 0
    wait 1 irq 1
    set pins, 0 [7]
.wrap
#PIOEND
#PIOSTART
.pio 1
.sm 0
.program patterns
.pio_version 1
.fifo txget
.out_base 1
.out 4 right
.set 0
.sim_rxfifo 0 0b0001
.sim_rxfifo 1 0b0011
.sim_rxfifo 2 0b0111
.sim_rxfifo 3 0b1111
    mov pindirs, ~null
    set y, 3
.wrap_target
next:
    wait 1 irq 0
    mov osr, rxfifo[y]
    out pins, 4
    irq prev set 1
    jmp y-- next
    set y, 3
.wrap
#PIOEND
PRINT "patterns running"
