=== in modules and programs, at any depth of generate
module m;
  logic «t», «tmp»;
//! `t` is declared but never used
  if (A) begin wire «w»; end
endmodule
program p;
  logic «tmp»;
endprogram
=== uses, and names that say they have none
module m(input port);
  logic written, shorthand, in_macro, in_specify, data_UNUSED, _spare, by_test_bench;
  always @* begin logic local_variable; written = 0; end
  sub u (.shorthand);
  `CHECK(in_macro)
  specify $setup(in_specify, port, 1); endspecify
endmodule
module included;
  logic a;
`include "body.svh"
endmodule
interface bus_if; logic b; endinterface
--- other
assign x = tb.m.by_test_bench;
=== a covergroup's instance, which samples by itself, is no signal
module m(input logic clk, input logic [1:0] x);
  covergroup cg @(posedge clk); coverpoint x; endgroup
  cg cg_i = new();
  logic «spare_cg»;
endmodule
