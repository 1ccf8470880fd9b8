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
