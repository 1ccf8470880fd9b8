=== an `if` without `else`, at the innermost one
module m;
  always_comb «if (en)» y = a;
//! `y` is not assigned on every path; this infers a latch
  always_comb if (en) begin «if (x)» y = a; end else y = b;
  always_comb if (a) y = 1; else «if (b)» y = 2;
  always_comb if (a) begin «if (b)» y = 1; end
  always_comb «if (en)» begin y = 0; y[1] = a; if (x) y = 1; end
  always_comb ««if (en)»» {z, y} = a;
//! `y` is not assigned on every path; this infers a latch
//! `z` is not assigned on every path; this infers a latch
  always_comb begin for (;;) y = 0; «if (en)» y = a; end
  always_comb if (a) begin y = 0; end else begin «if (b)» y = 1; end
  always_comb named : begin «if (en)» y = a; end
endmodule
=== written by another statement, or out of the rule's sight
module m;
  always_comb begin y = 0; if (en) y = a; end
  always_comb begin if (en) y = a; y = 0; end
  always_comb begin if (x) y = a; y[1] = b; end
  always_comb begin if (a) y = 0; else y = 1; if (b) begin if (c) y = 2; end end
  always_comb begin defaults : begin y = 0; end if (en) y = a; end
  always_comb if (en) y = a; else z = b;
  always_comb if (en) y[0] = a;
  always_comb begin logic t; if (en) t = a; end
  always_comb for (int i = 0; i < 4; i++) if (s[i]) y = a;
  always_comb begin `DEFAULTS if (en) y = a; end
  always_comb begin
`include "defaults.svh"
    if (en) y = a;
  end
  always_comb begin
    y = f(a,
`ifdef A
      b
`else
      c
`endif
    );
    if (en) y = a;
  end
  always @* if (en) y = a;
  always_latch if (en) y = a;
endmodule
=== a `case` that lists every value of its selector
module m(input [1:0] p);
  logic [0:1] s;
  logic a, b;
  always_comb case (s) 2'b00, 2'd1: y = 1; 2'h2, 2'b1_1: y = 2; endcase
  always_comb case (p) 2'b00, 2'b01, 2'b10, 2'b11: y = 2; endcase
  always_comb case ({a, b}) 2'b00, 2'b01, 2'b10, 2'b11: y = 2; endcase
  always_comb casez (q) 0: y = 1; default: y = 2; endcase
endmodule
module n(s);
  input s;
  wire s;
  always_comb case (s) 1'b0: y = 1; 1'b1: y = 0; endcase
endmodule
=== a `case` that is not proved to
module m(input [1:0] p, more);
  logic s;
  logic [1:0] wide;
  logic [W-1:0] open;
  logic array [2];
  bit_t typed;
  always_comb «case (s)» 1'b0, 1'b0: y = 1; endcase
  always_comb «casez (s)» 1'b0, 1'b1: y = 1; endcase
  always_comb «case (s)» inside 1'b0, 1'b1: y = 1; endcase
  always_comb «case (s)» 1'b0, 2'b01: y = 1; endcase
  always_comb «case (s)» 1'b0, 1'bx: y = 1; endcase
  always_comb «case (s)» 1'b0, 1'b11: y = 1; endcase
  always_comb «case (s)» 1'b0, ONE: y = 1; endcase
  always_comb «case (wide)» 1'b0, 1'b1: y = 1; endcase
  always_comb «case (open)» 1'b0, 1'b1: y = 1; endcase
  always_comb «case (array)» 1'b0, 1'b1: y = 1; endcase
  always_comb «case (typed)» 1'b0, 1'b1: y = 1; endcase
  always_comb «case (more)» 1'b0, 1'b1: y = 1; endcase
  always_comb «case (unknown)» 1'b0, 1'b1: y = 1; endcase
endmodule
