=== in a SystemVerilog file
--- path a.b.SVH
`define R reg
module m(output «reg» q); wire w; /* reg */ endmodule
//! `reg` in a SystemVerilog file; use `logic`
module n; initial $display("reg"); «reg» [3:0] r; endmodule
=== in a Verilog file
--- path top.v
reg q;
=== in a file without an extension
--- path .sv
reg q;
=== without a path
reg q;
