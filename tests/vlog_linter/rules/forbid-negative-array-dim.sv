=== in every kind of declaration
module m #(parameter [«-1»:0] P = 0) (input [W + «-1» : 0] a);
//! negative constant in a dimension
  logic q [«-1»], r [3:«-4»];
  logic [(c ? «-2» : 0):0] z;
  typedef struct { enum bit [«-1»:0] {A} x, y [«-2»]; } s_t [«-3»];
  function [«-1»:0] f(input b [«-1»]);
    for (bit [«-1»:0] i = 0;;) begin int v [«-1»]; end
  endfunction
endmodule
=== subtractions, calls and selects
module m;
  logic [N-1:0] v;
  logic [-(1):f(-1)] w;
  int q [$], d [];
  assign x = v[-1];
endmodule
