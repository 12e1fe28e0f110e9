'target COM3
' blink.bas - blinks the on-board LED of a PicoMite and reports on the console.
' No wiring needed: the LED sits on GP25.
#WINDELAY 20
#PASMCFG nohints

OPTION EXPLICIT
OPTION DEFAULT INTEGER

CONST BLINKS = 10            ' how many times to blink
DIM delayMs = 250            ' half a period, in milliseconds
DIM count

; ---- main program ----
SETPIN GP25, DOUT
PRINT "Corvane blink demo"

FOR count = 1 TO BLINKS
  LedOn
  PRINT "It's on" ' note
  PAUSE delayMs
  LedOff
  PRINT "It's off";          ' no new line yet
  PRINT " (" + STR$(count) + "/" + STR$(BLINKS) + ")"
  PAUSE delayMs
NEXT count

PRINT "Period: "; Period(delayMs); " ms" ' whole period
delayMs = Halve(delayMs)     ' say "faster" next time
END

' Switch the LED on
SUB LedOn
  PIN(GP25) = 1
END SUB

' Switch the LED off
SUB LedOff
  PIN(GP25) = 0
END SUB

' The whole period of one blink
FUNCTION Period(half AS INTEGER) AS INTEGER
  Period = half * 2
END FUNCTION

' Half the delay, but never below 20 ms
FUNCTION Halve(ms AS INTEGER) AS INTEGER
  IF ms > 40 THEN
    Halve = ms \ 2
  ELSE
    Halve = 20                ' don't go below 20 ms
  ENDIF
END FUNCTION
