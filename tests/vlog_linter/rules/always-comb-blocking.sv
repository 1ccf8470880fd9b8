=== at any depth
module m;
  always_comb begin
    if (a) «y <= 1;»
//! non-blocking assignment `<=` in `always_comb`; use `=`
    for (int i = 0; i < 2; i++) «z[i] <= 0;»
  end
endmodule
=== other procedures, comparisons and shifts
module m;
  always @* y <= 1;
  always_latch if (en) z <= 1;
  always_comb begin
    y = a <= b;
    y <<= 1;
  end
endmodule
