'target COM3

' pio_blink.bas - blinks an LED on GP25 from state machine 0 of PIO block 0,
' with a slower square wave on GP16 and GP17 from state machine 1.


'
'.pio 0
'.sm 0
'.program blink
'.frequency 2000
'.set_base 25
'.set_count 1
'.wrap_target
'    set pins, 1   [31]   ' LED on
'    nop           [31]
'    set pins, 0   [31]   ' LED off
'    nop           [31]
'.wrap
'&h00 &hFF01 SET PINS &b1[31]              ; LED on
'&h01 &hBF42 NOP[31]                       ; nop [31]
'&h02 &hFF00 SET PINS &b0[31]              ; LED off
'&h03 &hBF42 NOP[31]                       ; nop [31]


'---Start of Generated Code and Commands---
' PIO=0 State Machine=0 Program= blink

'--- Generated Instruction Summary ---
'addr instr  source                      original comments
'---- ------ ----------------------      -----------------
'&h00 &hFF01 SET PINS &b1[31]              ; LED on
'&h01 &hBF42 NOP[31]                       ; nop [31]
'&h02 &hFF00 SET PINS &b0[31]              ; LED off
'&h03 &hBF42 NOP[31]                       ; nop [31]

'--- MMBasic Commands ---
'.wrap_target
PIO PROGRAM LINE 0,&h00,&hFF01  'SET PINS &b1[31]              ; LED on
PIO PROGRAM LINE 0,&h01,&hBF42  'NOP[31]                       ; nop [31]
PIO PROGRAM LINE 0,&h02,&hFF00  'SET PINS &b0[31]              ; LED off
PIO PROGRAM LINE 0,&h03,&hBF42  'NOP[31]                       ; nop [31]
'.wrap

SETPIN GP25,PIO0 'SET

PIO INIT MACHINE 0,0,2000,&H4000320,&H3000,&HC0000,&H0
PIO START 0,0

'-------------------------- End of Generated Commands ------------------------------------------------

'
'.pio 0
'.sm 1
'.program square
'.frequency 1000
'.set_count 0
'.side_set 2
'.sideset_base 16
'.origin 8
'start:
'    set x, 7      side 1     ' count 8 periods
'loop:
'    nop           side 2 [3]
'    jmp x-- loop  side 1 [3]
'    jmp start     side 0
'&h08 &hE827 SET X 7                 SIDE &b01; count 8 periods
'&h09 &hB342 NOP                     SIDE &b10[3]; nop side 2 [3]
'&h0A &h0B49 JMP X-- loop            SIDE &b01[3]; jmp x-- loop side 1 [3]
'&h0B &h0008 JMP start               SIDE &b00; jmp start side 0


'---Start of Generated Code and Commands---
' PIO=0 State Machine=1 Program= square

'--- Generated Instruction Summary ---
'addr instr  source                      original comments
'---- ------ ----------------------      -----------------
'&h08 &hE827 SET X 7                 SIDE &b01; count 8 periods
'&h09 &hB342 NOP                     SIDE &b10[3]; nop side 2 [3]
'&h0A &h0B49 JMP X-- loop            SIDE &b01[3]; jmp x-- loop side 1 [3]
'&h0B &h0008 JMP start               SIDE &b00; jmp start side 0

'--- MMBasic Commands ---
'start:
PIO PROGRAM LINE 0,&h08,&hE827  'SET X 7                 SIDE &b01; count 8 periods
'loop:
PIO PROGRAM LINE 0,&h09,&hB342  'NOP                     SIDE &b10[3]; nop side 2 [3]
PIO PROGRAM LINE 0,&h0A,&h0B49  'JMP X-- loop            SIDE &b01[3]; jmp x-- loop side 1 [3]
PIO PROGRAM LINE 0,&h0B,&h0008  'JMP start               SIDE &b00; jmp start side 0

SETPIN GP16,PIO0 'SIDESET
SETPIN GP17,PIO0 'SIDESET

PIO INIT MACHINE 0,1,1000,&H40004000,&H1F000,&HC0000,&H8
PIO START 0,1

'-------------------------- End of Generated Commands ------------------------------------------------

PRINT "Both state machines are running"
DO
  PAUSE 1000
LOOP
