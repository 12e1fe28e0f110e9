'target COM1
' A case whose expectation is wrong in its word, its registers and its errors, so that the
' checker is seen to fail it.
#PIOSTART
.program wrong_word
    set x, 3
    set y, 99
#PIOEND
PRINT "done"
