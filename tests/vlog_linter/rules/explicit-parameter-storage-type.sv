=== headers, bodies and subroutines
module m #(parameter «A» = 1, B = 2, localparam «C» = 3);
//! `parameter` has no storage type: `A`
//! `localparam` has no storage type: `C`
  parameter «W» = 8;
  function f();
    localparam «X» = 1, «Y» = 2;
  endfunction
endmodule
=== anything written is a type
module m #(parameter int A = 1, parameter type T = int, W = 1);
  localparam [7:0] R = 8;
  localparam signed S = 8;
  parameter type U = int;
  specparam tRise = 1;
endmodule
