=== a block in the body of a unit
--- broken
module m;
  «begin»
//! bare `begin` block at module scope; write its items directly in the body
    wire w;
  end
  «begin» : named
    wire v;
  end
endmodule
interface bus_if;
  «begin» end
endinterface
=== procedures, the bodies of generate constructs, and blocks nested deeper
--- broken
module m;
  initial begin end
  if (A) begin wire w; end
  for (genvar i = 0; i < 2; i++) begin : g_i
    begin wire v; end
  end
  generate
    if (B) begin end
  endgenerate
endmodule
=== a macro or a directive before the block may supply its header
--- broken
module m;
  `ALWAYS_FF(clk)
  begin
    q <= d;
  end
`ifdef FAST
  begin wire w; end
`endif
endmodule
=== a file that did not parse cleanly
--- broken
module m;
  begin wire w; end
  always @(posedge clk begin end
endmodule
