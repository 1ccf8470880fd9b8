=== headers, bodies and subroutines
module m #(int «w» = 8, localparam A = 1, «b» = 2);
//! `parameter` `w` is neither CamelCase nor ALL_CAPS
//! `localparam` `b` is neither CamelCase nor ALL_CAPS
  parameter Good = 1, «Data_w» = 2;
  function f();
    localparam «_X» = 1;
  endfunction
endmodule
=== presets for one keyword, a pattern for the other
--- option localparam_style = "CamelCase"
--- option parameter_style_regex = "p_\w+"
localparam DataW = 1, «DATA_W» = 2, FOO = 3;
//! `localparam` `DATA_W` is not CamelCase
parameter p_width = 1, «FOO» = 2;
//! `parameter` `FOO` does not match `p_\w+`
=== both presets, types, escaped and macro names
module m #(type word_t = int, half_t = byte, int Width = 8);
  localparam int FOO_BAR2 = 1, \odd = 2;
  localparam int `NAME = 1;
  parameter type byte_t = byte;
endmodule
