=== labels without a prefix
module m;
  for (genvar i = 0; i < 4; i++) begin : «lanes»
//! generate block label `lanes` does not begin with `g_` or `gen_`
  end
  if (A) begin : gen_a end
  else begin : «G_b» end
  case (W) 1: begin : «one» end endcase
  if (A) begin : g_outer
    if (B) begin : «inner» end
  end
endmodule
=== labels with a prefix, and what is not judged
module m;
  for (genvar i = 0; i < 4; i++) begin : gen_lanes end
  if (A) begin : g_a end else begin : \odd.name end
  if (B) begin end
  initial begin : lanes end
endmodule
if (A) begin : lanes end
=== prefixes of the project's own
--- option prefix = ["blk_"]
module m;
  if (A) begin : blk_a end
  if (B) begin : «g_b» end
//! generate block label `g_b` does not begin with `blk_`
endmodule
=== three prefixes
--- option prefix = ["a_", "b_", "c_"]
module m;
  if (A) begin : «lanes» end
//! generate block label `lanes` does not begin with `a_`, `b_` or `c_`
endmodule
=== an empty list accepts every label
--- option prefix = []
module m;
  if (A) begin : lanes end
endmodule
=== a file that did not parse cleanly
--- broken
module m;
  if (A) begin : lanes end
  always @(posedge clk begin end
endmodule
