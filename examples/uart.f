// A serial transmitter behind a queue, and its test bench. To simulate it, in this folder:
//   iverilog -g2012 -f uart.f -o /tmp/uart && vvp /tmp/uart
rtl/uart_pkg.sv
rtl/byte_fifo.sv
rtl/uart_tx.sv
rtl/uart.sv
tb/stream_if.sv
tb/uart_tb.sv
