=== functions of packages, units and the file
package p;
  function int «f»(); return 0; endfunction
//! function `f` states no lifetime; write `automatic` or `static`
  function automatic int g(); return 0; endfunction
  function static int h(); return 0; endfunction
endpackage
module m;
  function void «f»(); endfunction
  if (1) begin : gen
    function void «g»(); endfunction
  end
  task t; endtask
endmodule
function void «top»(); endfunction
=== methods, prototypes, imports and macro names
class c;
  function void m(); endfunction
  extern function void e();
endclass
function void c::e(); endfunction
import "DPI-C" function int dpi_f(int a);
virtual function void v(); endfunction
function new(); endfunction
function void `NAME(); endfunction
=== a file that did not parse
--- broken
function void f(); endfunction
module m; assign = ; endmodule
=== the top level of a file that the project includes inside a class body
--- path my_seq_tasks.svh
function int get_n();
  return n;
endfunction
--- other
class my_seq;
  int n;
  `include "my_seq_tasks.svh"
endclass
