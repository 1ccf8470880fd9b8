=== directly in the region
--- broken
module m;
  generate «begin» : g wire w; end endgenerate
//! bare `begin` block inside a generate region; the region is already a scope
endmodule
=== the body of a construct
module m;
  generate if (A) begin wire w; end endgenerate
endmodule
=== constructs in the region, and blocks nested deeper
--- broken
module m;
  generate
    for (genvar i = 0; i < 2; i++) begin : g_i wire w; end
    if (A) begin begin wire v; end end
    case (W) default: begin end endcase
  endgenerate
endmodule
