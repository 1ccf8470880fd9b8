=== literals wider than their size
module m;
  localparam logic [3:0] A = «4'h1F»;
//! literal `4'h1F` needs 5 bits but is 4 wide; the upper bits are lost
  localparam logic [1:0] B = «2'b101»;
//! literal `2'b101` needs 3 bits but is 2 wide; the upper bits are lost
  localparam logic [7:0] C = «8'd256»;
//! literal `8'd256` needs 9 bits but is 8 wide; the upper bits are lost
  localparam logic [2:0] D = «3'o1_7»;
//! literal `3'o1_7` needs 4 bits but is 3 wide; the upper bits are lost
  localparam logic [3:0] E = «4'hx1»;
//! literal `4'hx1` needs 5 bits but is 4 wide; the upper bits are lost
  localparam logic [127:0] F = «128'd340282366920938463463374607431768211456»;
//! literal `128'd340282366920938463463374607431768211456` needs 129 bits but is 128 wide; the upper bits are lost
  localparam logic [3:0] G = «4'SHFF»;
  initial q <= #1 «4'hFF»;
endmodule
=== literals that fit, and what is not judged
module m;
  localparam logic [3:0] A = 4'h0F, B = 5'h1F, C = 3'hx, D = 4'hxx, E = 4'sd15, F = 8'b0000_0001;
  localparam logic [127:0] G = 128'd340282366920938463463374607431768211455;
  localparam logic [7:0] H = 'hFFF, I = 8'dx, J = 8'h_, K = 0'h1, L = 8'd0099, M = 2'bzz1;
  localparam logic [7:0] N = 2'h`DIGITS;
endmodule
=== a delay that the lexer joins to the value, and digits that a macro may continue
--- broken
module m;
  localparam logic [7:0] O = 4'hFF`DIGITS;
  initial q <= #1 'hFFF;
endmodule
