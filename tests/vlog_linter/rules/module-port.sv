=== connections by position
module top;
  fifo #(8, 4) «u» (clk, d);
//! instance `u` connects 2 ports by position; connect them by name
  sub «v» (a, , b), «w» (c, d);
//! instance `v` connects 3 ports by position; connect them by name
  if (A) begin : g_a
    sub «x» (a, b);
  end
endmodule
bind sub checker_m «c» (clk, rst);
=== one port, named ports, gates, primitives, and lists a macro or a directive may complete
primitive udp_and(output y, input a, b);
  table
    1 1 : 1;
  endtable
endprimitive
module top;
  sync #(8) u (clk);
  sub v (.a(a), .b(b));
  sub w ();
  and g (y, a, b);
  udp_and p (y, a, b);
  sub m (`CLOCKS, d);
  sub n (a,
`ifdef WITH_B
    b
`endif
  );
endmodule
