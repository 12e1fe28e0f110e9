' A serial byte sent by a PIO program, simulated in the PIO check report.
#PIOSIM 96
#PIOSTART
.program uart_tx
.side_set 1 opt
.sideset_base 0
.set_base 0
.set_count 1
.out_base 0
.out_count 1
.sim_tx 0x55
  set pindirs, 1  side 1    ' the line idles high
.wrap_target
  pull            side 1 [7] ' stop bit, then wait for a byte
  set x, 7        side 0 [7] ' start bit
bitloop:
  out pins, 1               ' the data bits, least significant first
  jmp x-- bitloop       [6]
.wrap
#PIOEND
