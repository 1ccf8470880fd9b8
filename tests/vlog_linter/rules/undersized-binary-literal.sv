=== binary literals with missing digits
module m;
  localparam logic [3:0] A = «4'b1», B = «4'sb10», C = «4 'b ?1»;
//! binary literal `4'b1` writes 1 of its 4 bits
//! binary literal `4'sb10` writes 2 of its 4 bits
//! binary literal `4'b?1` writes 2 of its 4 bits
  localparam logic [7:0] D = «8'b1_0000», E = «8'BZ0»;
//! binary literal `8'b1_0000` writes 5 of its 8 bits
endmodule
--- fixed
module m;
  localparam logic [3:0] A = 4'b0001, B = 4'sb0010, C = 4 'b ???1;
  localparam logic [7:0] D = 8'b0001_0000, E = 8'BZZZZZZZ0;
endmodule
=== too wide to write out
module m;
  localparam logic [299:0] A = «300'b1»;
endmodule
=== literals that say what every bit is, and other bases
module m;
  localparam logic [3:0] A = 4'b0001, B = 4'b0, C = 4'h1, D = 'b1, E = 8'bz, F = 8'b?;
  localparam logic [3:0] G = 2'b`ONE, H = 4'b_, I = 1'b1, J = 4'b1_0_0_1_1;
endmodule
=== a delay that the lexer joins to the value
--- broken
module m;
  initial q <= #4 'b1;
endmodule
