=== a defparam statement, once however many it sets
module top;
  sub u ();
  «defparam» u.W = 8;
//! `defparam` is forbidden; override the parameter at the instantiation
  «defparam» u.D = 2, u.N = 3;
  if (A) begin : g_a
    «defparam» u.X = 1;
  end
endmodule
=== the word in a comment, a string or a macro definition
`define OVERRIDE(p, v) defparam p = v;
module top;
  // defparam u.W = 8;
  initial $display("defparam");
  sub #(.W(8)) u ();
endmodule
