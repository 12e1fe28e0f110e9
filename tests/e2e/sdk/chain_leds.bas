'target COM1
' An LED chain driver written as for the SDK's assembler (T1=2, T2=5, T3=3).
#PIOSTART
.pio 0
.sm 0
.pio_version 0
.program chain_leds
.side_set 1

.define public T1 2
.define public T2 5
.define public T3 3

.lang_opt python sideset_init = pico.PIO.OUT_HIGH

.wrap_target
bitloop:
	out x, 1       side 0 [T3 - 1] ; the bit, low while it shifts
	jmp !x zero    side 1 [T1 - 1] ; a one stays high
one:
	jmp  bitloop   side 1 [T2 - 1]
zero:
	nop            side 0 [T2 - 1] ; a zero goes low early
.wrap

% c-sdk {
#include "hardware/clocks.h"
#define CHAIN_BITS 24
static inline void chain_leds_init(PIO pio, uint sm, uint offset, uint pin) {
    pio_gpio_init(pio, pin);
}
%}
#PIOEND
PRINT "done"
