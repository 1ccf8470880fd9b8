=== connections to ports the module lacks
module top;
  sub #(.D(4)) u (.«b»(x), .a(y), .«c»);
//! `sub` has no port `b`
  sub v (.*, .«e»(z));
//! `sub` has no port `e`
  if (A) begin : g_a
    sub w (.\a (y), .«f»());
  end
  bus_if i (.clk(clk), .«rst»(rst));
//! `bus_if` has no port `rst`
endmodule
bind top sub s (.a(x), .«d»(y));
--- other
module sub #(parameter W = 1, localparam D = 2) (input a);
endmodule
--- other
interface bus_if(input logic clk);
endinterface
=== what is not judged
module top;
  sub u (x, y, z);
  sub v ();
  elsewhere w (.q(x));
  sub x (.a(x),
`ifdef WITH_Q
    .q(y)
`endif
  );
  split y (.q(x));
  hidden z (.q(x));
  pasted p (.q(x));
  renamed r (.a(x), .b(y));
endmodule
--- other
module sub(input a); endmodule
module split(
  input a
`ifdef WITH_B
  , input b
`endif
);
endmodule
module hidden;
`include "hidden_ports.svh"
endmodule
module pasted(input `PORT_NAME, input a); endmodule
module renamed(.a(x[0]), .b({y, z}));
  input [1:0] x;
  input y, z;
endmodule
=== without the project, not even a module of the same file
module sub(input a); endmodule
module top; sub u (.b(x)); endmodule
=== a file that did not parse cleanly
--- broken
module top;
  sub u (.b(x));
  always @(posedge clk begin end
endmodule
--- other
module sub(input a); endmodule
