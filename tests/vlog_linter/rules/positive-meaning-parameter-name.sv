=== a parameter named for what it disables
module m #(parameter «DisableCache» = 0, «disable_x» = 1) ();
//! parameter `DisableCache` is named for what it disables; name it for what it enables
  parameter bit «DISABLE_ECC» = 0;
  function void f();
    parameter «DisableIt» = 1;
  endfunction
endmodule
=== local parameters, type parameters and other first words
module m #(localparam DisableA = 1, DisableB = 2, parameter type DisableT = int, DisableU = int) ();
  localparam DISABLE_CMD = 2;
  parameter ENABLE_ECC = 1;
  parameter DISABLED_STATE = 0;
  parameter DISABLE = 0;
  parameter Disable_ = 0;
  parameter DISABLEX = 1, Disable2 = 2;
  parameter \DISABLE_ESC = 1;
endmodule
