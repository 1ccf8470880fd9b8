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
=== a file without a unit
function f(); return foo; endfunction
--- other
=== names declared in text that the parser kept whole
--- broken
module m(output y);
  function automatic int f(var int x); return x; endfunction
  checker chk(input logic c); logic in_checker; endchecker
  assign y = in_checker + f(1) + «nowhere»;
//! `nowhere` is declared nowhere in the project
endmodule
--- other
