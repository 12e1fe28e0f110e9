'target COM3
' sine.bas - prints a sine wave from a table that Gridwright makes when the program is
' processed: the numbers between #ARRAYSTART and #ARRAYEND become the CSub tbl, pasted
' where #ARRAYINCLUDE names it.
#ARRAYGENERATE

#ARRAYSTART Byte Sine tbl
' 16 steps of one period, 0 to 255
128, 177, 218, 245, 255, 245, 218, 177
128,  79,  38,  11,   1,  11,  38,  79
#ARRAYEND

OPTION EXPLICIT
OPTION DEFAULT INTEGER

DIM i, level
DIM table = PEEK(CFUNADDR tbl) + 4   ' the data follows the offset word

FOR i = 0 TO 15
  level = PEEK(BYTE table + i)
  PRINT STR$(i, 2); " "; STRING$(level \ 8, "*")
NEXT i
END

#ARRAYINCLUDE tbl
