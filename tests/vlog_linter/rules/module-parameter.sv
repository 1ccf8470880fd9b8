=== overrides by position
module top;
  «fifo» #(8, 4) u (clk, d);
//! instantiation of `fifo` overrides 2 parameters by position; override them by name
  «sub» #(1, 2, 3) a (), b ();
//! instantiation of `sub` overrides 3 parameters by position; override them by name
  if (A) begin : g_a
    «sub» #(1, 2) c ();
  end
endmodule
bind sub «checker_m» #(1, 2) c (.*);
=== one override, named overrides, delays, and lists a macro or a directive may complete
primitive udp_and(output y, input a, b);
  table
    1 1 : 1;
  endtable
endprimitive
module top;
  sync #(8) u (clk);
  sub #(.W(8), .D(4)) v ();
  and #(1, 2) g (y, a, b);
  udp_and #(1, 2) p (y, a, b);
  sub #(`SIZES, 4) m ();
  sub #(8
`ifdef WITH_D
    , 4
`endif
  ) n ();
endmodule
