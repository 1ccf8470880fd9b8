=== a `;` after a macro that stands alone
class c;
  `uvm_object_utils(c)«;»
//! `;` after macro `uvm_object_utils`, which expands to a complete construct
  function void f();
    `uvm_info("ID", "text", UVM_LOW)«;»
//! `;` after macro `uvm_info`, which expands to a complete construct
    if (a) `uvm_error("ID", "text")«;»
  endfunction
endclass
module m;
  initial `uvm_fatal("ID", "text")«;»
endmodule
=== no `;`, other macros, and macros inside a statement
class c;
  `uvm_object_utils(c)
  function void f();
    `uvm_info("ID", "text", UVM_LOW)
    `my_info("ID");
    name = `uvm_file;
    `uvm_info("ID", "text", UVM_LOW) begin end
  endfunction
endclass
