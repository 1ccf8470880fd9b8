=== a name that nothing accounts for
module m(output y);
  assign y = «foo»;
//! `foo` is declared nowhere in the project
  sub u (.a(«implicit_net»));
endmodule
--- other
module sub(input a); endmodule
=== names that something may supply
localparam P = at_file_level;
module m(output y);
`define DECLARE wire in_a_macro;
  assign y = in_a_macro + in_another_scope + in_another_file;
  function f(); int in_another_scope; endfunction
endmodule
module n(output y);
`include "decls.svh"
  assign y = included;
endmodule
--- other
wire in_another_file;
=== without the project
module m(output y); assign y = foo; endmodule
=== a file with a syntax error
--- broken
module m(output y); assign y = foo; assign = ; endmodule
--- other
=== a file whose parse went wrong only in a list, which the tree does not show
--- broken
module a(input clk, output reg q);
  generate if (1) begin : g_x
    b u_b(.x(clk), .y(q),);
  end endgenerate
  b u_c(.x(v2), .y(q));
endmodule
--- other
module b(input x, output y); endmodule
=== a file without a unit
function f(); return foo; endfunction
--- other
=== names declared in text that the parser kept whole
module m(output y);
  checker chk(input logic c); logic in_checker; endchecker
  assign y = in_checker + «nowhere»;
//! `nowhere` is declared nowhere in the project
endmodule
--- other
