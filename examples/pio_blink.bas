'target COM3
' pio_blink.bas - blinks an LED on GP25 from state machine 0 of PIO block 0,
' with a slower square wave on GP16 and GP17 from state machine 1.
#PASMCFG nohints

#PIOSTART
.pio 0
.sm 0
.program blink
.frequency 2000
.set_base 25
.set_count 1
.wrap_target
    set pins, 1   [31]   ' LED on
    nop           [31]
    set pins, 0   [31]   ' LED off
    nop           [31]
.wrap
#PIOEND

#PIOSTART
.pio 0
.sm 1
.program square
.frequency 1000
.set_count 0
.side_set 2
.sideset_base 16
.origin 8
start:
    set x, 7      side 1     ' count 8 periods
loop:
    nop           side 2 [3]
    jmp x-- loop  side 1 [3]
    jmp start     side 0
#PIOEND

PRINT "Both state machines are running"
DO
  PAUSE 1000
LOOP
