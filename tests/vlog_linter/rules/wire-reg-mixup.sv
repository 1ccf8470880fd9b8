=== in a SystemVerilog file
--- path a.b.SVH
module m(output «reg» q); wire w; /* reg */ endmodule
//! `reg` in a SystemVerilog file; use `logic`
=== in a Verilog file
--- path top.v
reg q;
=== in a file without an extension
--- path .sv
reg q;
=== without a path
reg q;
