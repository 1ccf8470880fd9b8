=== blocking writes, as written
module m;
  always_ff @(posedge clk) «q = d;»
//! blocking assignment `=` in `always_ff`; use `<=`
  always_ff @(posedge clk) begin
    if (en) «count += 1;»
//! blocking assignment `+=` in `always_ff`; use `<=`
    «n++;»
//! blocking assignment `++` in `always_ff`; use `<=`
    «--m;»
//! blocking assignment `--` in `always_ff`; use `<=`
    for (int i = 0; i < 4; i++) «mem[i] = 0;»
    «{t, r[1]} = 2'b00;»
  end
endmodule
=== non-blocking writes, the block's own variables and what is not a statement
module m;
  always_ff @(posedge clk) begin logic t; t = a; q <= t; end
  always_ff @(posedge clk) for (int i = 0; i < 4; i++) q[i] <= d[i];
  always_ff @(posedge clk) foreach (v[k]) begin automatic int j; j = k; v[j] <= 0; end
  always_ff @(posedge clk) `SET(q) = d;
  always @(posedge clk) q = d;
  always_latch if (en) q = d;
  initial q = 0;
endmodule
