=== `@*` and `@(*)`, and the space after the keyword
--- path top.sv
module m;
  «always@(*)»begin y = a; end
//! `always @*` block; write `always_comb`
  «always @ ( * )» y = a | b;
  «always @*» if (s) y = a; else y = b;
endmodule
--- fixed
module m;
  always_comb begin y = a; end
  always_comb y = a | b;
  always_comb if (s) y = a; else y = b;
endmodule
=== no fix over a comment or an attribute, nor in a Verilog file
--- path top.v
module m;
  «always @*» y = a;
  «always /* c */ @*» y = a;
  (* keep *) «always (* x *) @*» y = a;
endmodule
=== no fix over a comment or an attribute
module m;
  «always /* c */ @*» y = a;
  (* keep *) «always (* x *) @*» y = a;
  (* keep *) «always @*» y = a;
endmodule
--- fixed
module m;
  always /* c */ @* y = a;
  (* keep *) always (* x *) @* y = a;
  (* keep *) always_comb y = a;
endmodule
=== blocks that could not be an `always_comb`
module m;
  always @(a or b) y = a;
  always @(posedge clk) q <= d;
  always @* #1 y = a;
  always @* begin y = a; @(b); end
  always @* begin wait (a); y = b; end
  always @* y = #1 a;
  always @* begin fork y = a; join_none end
  always @*;
  always_comb y = a;
  always_latch if (en) y = a;
endmodule
