=== each in its wrong place
localparam «L» = 1;
//! `localparam` belongs in a module, interface, program or class body
package p; parameter «A» = 1, B = 2; endpackage
//! `parameter` belongs in a formal parameter list; write `localparam` for a body constant
module m; if (X) begin parameter «P» = 1; end endmodule
class c; parameter «P» = 1; endclass
=== the options for packages
--- option package_allow_parameter = true
--- option package_allow_localparam = false
package p;
  parameter A = 1;
  localparam «B» = 1;
//! `localparam` is not accepted in a package body by this project's settings
  class c; localparam C = 1; endclass
endpackage
=== each in its place
package p; localparam L = 1; endpackage
module m #(parameter W = 8);
  localparam L = 1;
  function f(); parameter P = 1; endfunction
endmodule
