=== a listed port that the body gives no direction
module m(a, «b»);
//! port `b` is listed in the header but given no direction in the body
  input a;
  wire b;
endmodule
=== a type that the file defines is no interface
typedef logic [1:0] pair_t;
module m(a, «p», «q», «r», «s»);
  typedef logic [3:0] quad_t;
  input a;
  pair_t p;
  quad_t q;
  pkg::bus_t r;
  logic s;
  specify endspecify
endmodule
=== directions, interfaces and escaped names
module m(a, bus, \c , d, e);
  input a;
  bus_if bus;
  output c;
  if (1) begin : g
    other_if d;
  end
  `define DECLARE_E input e;
endmodule
=== what the file cannot see
module m(a, b);
  `include "ports.svh"
endmodule
module n(a, b);
  `PORTS
endmodule
module o(a, b); input `B; endmodule
module q(a,
`ifdef B
  b
`endif
); endmodule
module r(a, `B); input a; endmodule
=== a header that was not read whole
--- broken
module p(.a(x), b); endmodule
=== a file that did not parse
--- broken
module m(a, b); input a; assign = ; endmodule
