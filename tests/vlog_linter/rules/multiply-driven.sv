=== the three kinds of conflict
module m;
  logic «a», «b», «c», «d»;
//! `a` is driven from 2 always blocks; a variable may have one driver
//! `b` is driven by 3 continuous assignments; a variable may have one driver
//! `c` is driven both by a continuous assignment and by a procedural block
  int «i»;
  always_ff @(posedge clk) begin a <= 0; a <= 1; d++; end
  always_ff @(posedge clk) {a, d} <= 1;
  assign b = 0;
  assign b = 1;
  assign b = 1, c = 0;
  always @* c = 1;
  always_comb for (i = 0; i < 2; i++) ;
  always_comb for (i = 0; i < 2; i++) ;
endmodule
=== drivers that may be in order
module m;
  wire net;
  triand resolved;
  trior resolved_or;
  interconnect joined;
  logic one_block, part, generated, initialised, rival, macro_arg, has_init = 0;
  integer i;
  assign resolved_or = 0, joined = 0;
  assign resolved_or = 1, joined = 1;
  assign net = 0, resolved = 0, part = 0, generated = 0, initialised = 0, macro_arg = 0, has_init = 0;
  assign net = 1, resolved = 1, part[0] = 1, initialised = 1, macro_arg = 1, has_init = 1;
  if (A) assign generated = 1;
  initial initialised = 0;
  always @* begin one_block = 0; one_block = 1; end
  always @* for (i = 0; i < 2; i = i + 1) ;
  always @* for (i = 0; i < 2; i++) ;
  `CHECK(macro_arg)
`ifdef A
  assign rival = 0;
`else
  assign rival = 1;
`endif
endmodule
