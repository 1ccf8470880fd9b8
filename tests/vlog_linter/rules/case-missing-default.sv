=== every keyword and qualifier, in every kind of body
module m;
  always @* «case (f(s) /* ) */ )» 0: y = 1; endcase
//! `case` statement has no `default` branch
  function f();
    «unique casez (s)» 0: y = 1; endcase
//! `casez` statement has no `default` branch
  endfunction
  initial «case (s)» inside [0:3]: y = 1; endcase
  «case (W)» 1: assign y = a; endcase
//! generate `case` has no `default` branch
endmodule
=== a file of statements
x = 1;
«casex (s)» 0: y = 1; endcase
=== an empty default is one, and a randcase needs none
module m;
  always @* case (s) default: ; 0: y = 1; endcase
  initial randcase 1: y = 1; endcase
  case (W) default: assign y = a; endcase
endmodule
=== nothing in a module that did not parse, whose `case` items may have been read as statements
--- broken
module clean(input logic [1:0] s, output logic y);
  always_comb «case (s)»
    2'd0: y = 1'b0;
  endcase
endmodule
module m(input logic clk, input logic [1:0] s, output logic y);
  always_ff @(posedge clk) begin
    if (s[0]) begin
      y <= 1'b1;
    case (s)
      2'd0: y <= 1'b0;
    endcase
  end
endmodule
