'target COM3
'---Start of Generated Code and Commands---
'.wrap_target
PIO PROGRAM LINE 0,&h00,&hFF01  'SET PINS &b1[31]              
PIO PROGRAM LINE 0,&h01,&hBF42  'NOP[31]                       
PIO PROGRAM LINE 0,&h02,&hFF00  'SET PINS &b0[31]              
PIO PROGRAM LINE 0,&h03,&hBF42  'NOP[31]                       
'.wrap
SETPIN GP25,PIO0
PIO INIT MACHINE 0,0,2000,&H4000320,&H3000,&HC0000,&H0
PIO START 0,0
'---Start of Generated Code and Commands---
'start:
PIO PROGRAM LINE 0,&h08,&hE827  'SET X 7                 SIDE &b01
'loop:
PIO PROGRAM LINE 0,&h09,&hB342  'NOP                     SIDE &b10[3]
PIO PROGRAM LINE 0,&h0A,&h0B49  'JMP X-- loop            SIDE &b01[3]
PIO PROGRAM LINE 0,&h0B,&h0008  'JMP start               SIDE &b00
SETPIN GP16,PIO0
SETPIN GP17,PIO0
PIO INIT MACHINE 0,1,1000,&H40004000,&H1F000,&HC0000,&H8
PIO START 0,1
PRINT "Both state machines are running"
DO
  PAUSE 1000
LOOP
