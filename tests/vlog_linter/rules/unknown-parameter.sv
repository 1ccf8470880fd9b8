=== overrides of parameters the module lacks
module top;
  sub #(.W(4), .«D»(4), .«N»(1)) u (.a(x));
//! `sub` has no overridable parameter `D`
  sub #(.T(logic), .\W (8)) v (.a(x));
  old #(.W(1), .«L»(2)) w (.a(x));
//! `old` has no overridable parameter `L`
endmodule
bind top sub #(.«X»(1)) s (.a(x));
//! `sub` has no overridable parameter `X`
--- other
module sub #(parameter W = 1, localparam D = 2, parameter type T = int) (input a);
endmodule
module old(a);
  parameter W = 1;
  localparam L = 2;
  input a;
endmodule
=== what is not judged
module top;
  sub #(4, 5) u (.a(x));
  elsewhere #(.Q(1)) v ();
  split #(.Q(1)) w ();
  hidden #(.Q(1)) x ();
  pasted #(.Q(1)) y ();
  sub #(.W(1)
`ifdef WITH_Q
    , .Q(2)
`endif
  ) z (.a(x));
endmodule
--- other
module sub #(parameter W = 1) (input a); endmodule
module split #(
  parameter W = 1
`ifdef WIDE
  , parameter WIDE_W = 2
`endif
) ();
endmodule
module hidden;
`include "hidden_parameters.svh"
endmodule
module pasted #(parameter `NAME = 1) ();
endmodule
=== without the project
module sub #(parameter W = 1) (); endmodule
module top; sub #(.Q(1)) u (); endmodule
