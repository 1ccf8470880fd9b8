=== a direction is inherited
module m(input logic clk_i, rst_ni, «d_o», output logic «q», inout «pad»);
//! input port `d_o` does not end in `_i` or `_ni`
//! output port `q` does not end in `_o` or `_no`
endmodule
module n(q);
  output [7:0] «q»;
endmodule
=== a suffix of the project's suits every direction
--- option suffixes = ["_i", "_sig", "_x"]
module m(input a_sig, «rst_ni», output «q»);
//! input port `rst_ni` does not end in `_i`, `_sig` or `_x`
//! output port `q` does not end in `_sig` or `_x`
endmodule
=== no direction, or none with a suffix
--- option suffixes = ["_i"]
module m(logic first, input a_i, bus_if.mp b, c, inout pad);
  logic signal;
  task t(input x); endtask
endmodule
