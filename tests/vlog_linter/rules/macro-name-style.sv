=== definitions, not uses
`define «busWidth» 8
//! macro `busWidth` is not ALL_CAPS
`define BUS_W(n) n
`define «Twice»(lowerArg) (2 * lowerArg)
`undef busWidth
module m; assign w = `busWidth + `Twice(1) + `lower_use; endmodule
=== a pattern of the project's
--- option style_regex = "[A-Z]+_M"
`define ONE_M 1
`define «TWO» 2
//! macro `TWO` does not match `[A-Z]+_M`
=== names that fit, escaped names and formal arguments
`define BUS_W(lowerArg) lowerArg
`define \escaped 1
`define _X_1
