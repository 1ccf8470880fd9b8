=== the ports and signals of design units
module m(input logic «Clk», output «Q»);
//! port `Clk` is not lower_snake_case
  wire «Tmp»;
//! signal `Tmp` is not lower_snake_case
  if (1) begin : g
    logic «InGen»;
  end
  function void f(); logic Local; endfunction
  initial begin logic Local2; end
endmodule
module n(A);
  input «A»;
  wire «A»;
//! signal `A` is not lower_snake_case
endmodule
package p; logic Pkg; endpackage
class c; int Member; endclass
logic Top;
=== a pattern of the project's
--- option style_regex = "[a-z]+"
module m(input a, «a_b»);
//! port `a_b` does not match `[a-z]+`
endmodule
=== escaped names and names that a macro supplies
module m(input \Clk );
  logic \Tmp ;
  wire `SIG;
endmodule
