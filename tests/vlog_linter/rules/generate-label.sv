=== blocks without a label
module m;
  for (genvar i = 0; i < 4; i++) «begin»
//! generate block has no label; write `begin : <name>`
    wire w;
  end
  if (A) «assign» x = 1;
//! generate block has no label; write `begin : <name>`
  else if (B) begin : g_b
  end else «begin»
  end
  case (W)
    1: «begin» end
    default: begin : g_d end
  endcase
endmodule
=== labelled blocks, and bodies that need no label
module m;
  if (A) begin : g_a
    wire w;
  end
  if (W < 1) $error("bad");
  if (A) if (B) begin : g_ab end
  if (A) case (W) default: begin : g_c end endcase
  for (genvar i = 0; i < 2; i++) ;
  if (A) `EXTRA_LOGIC
  initial begin end
endmodule
=== outside a design unit, where the code may be procedural
if (A) begin
end
=== a file that did not parse cleanly
--- broken
module m;
  if (A) begin end
  always @(posedge clk begin end
endmodule
