=== at the keyword
module m;
  (* keep *) «generate» if (W > 1) assign y = a; endgenerate
//! `generate … endgenerate` region is not needed in SystemVerilog
endmodule
=== a construct without a region
module m;
  if (W > 1) assign y = a;
endmodule
