=== each name
module m;
  genvar «i», «j»;
//! genvar `i` is declared outside a `for` header; write `for (genvar i = …)`
endmodule
=== in the header
module m;
  for (genvar i = 0; i < 2; i++) assign y[i] = a;
endmodule
