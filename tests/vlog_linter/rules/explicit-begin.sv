=== procedures, branches and loops
module m;
  always_ff @(posedge clk) «q <= d;»
//! `always_ff` body is not a `begin ... end` block
  final «$display;»
//! `final` body is not a `begin ... end` block
  initial begin
    if (a) «x = 1;» else if (b) «x = 2;» else «x = 3;»
//! `if` body is not a `begin ... end` block
//! `if` body is not a `begin ... end` block
//! `else` body is not a `begin ... end` block
    for (;;) «while (a) «x++;»»
//! `for` body is not a `begin ... end` block
//! `while` body is not a `begin ... end` block
  end
endmodule
--- fixed
module m;
  always_ff @(posedge clk) begin q <= d; end
  final begin $display; end
  initial begin
    if (a) begin x = 1; end else if (b) begin x = 2; end else begin x = 3; end
    for (;;) begin while (a) begin x++; end end
  end
endmodule
=== words stay apart
module m;
  initial begin
    if(a)«x=1;»else «y=2;»
    forever«#5 c=~c;»
  end
endmodule
--- fixed
module m;
  initial begin
    if(a)begin x=1; end else begin y=2; end
    forever begin #5 c=~c; end
  end
endmodule
=== no fix where the end of the body is not certain
--- option if_enable = false
module m;
  initial «`SETUP(a)»
  always @* «if (a) `CHECK(a);»
  initial «for (;;) x = f(a,
`ifdef A
    b
`else
    c
`endif
  );»
endmodule
=== what needs no block
module m;
  always @(posedge clk) begin
    if (a) ;
    if (a) fork join
    repeat (3) x = x + 1;
    foreach (a[i]) a[i] = 0;
    if (a)
`ifdef A
      x = 1;
`endif
  end
  initial #5;
  always @* if (a) x = 1;
`ifdef B
    else begin x = 2; end
`endif
endmodule
