=== uses of the macro
module m;
  initial begin
    «`uvm_warning»("ID", "text")
//! macro `uvm_warning` is forbidden by this project's settings
    if (a) «`uvm_warning»("ID", $sformatf("%0d", a));
  end
endmodule
=== defining and testing it, other macros, and uses that are no tokens
`define uvm_warning(ID, MSG) $display(ID, MSG);
`ifdef uvm_warning
`endif
`define WARN(MSG) `uvm_warning("W", MSG)
module m;
  initial `uvm_error("ID", "text")
  initial `uvm_info("ID", "see `uvm_warning", UVM_LOW)
  initial `uvm_warnings("ID", "text")
endmodule
=== a list of the user's, with or without the backtick
--- option macros = ["`FOO", "bar"]
module m;
  initial begin
    «`FOO»;
//! macro `FOO` is forbidden by this project's settings
    «`bar»(1)
//! macro `bar` is forbidden by this project's settings
    `uvm_warning("ID", "text")
    `foo;
  end
endmodule
=== an empty list
--- option macros = []
module m;
  initial `uvm_warning("ID", "text")
endmodule
