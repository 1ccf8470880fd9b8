=== tasks of packages, units and the file
package p;
  task «t»; endtask
//! task `t` states no lifetime; write `automatic` or `static`
  task automatic t2; endtask
  task static t3; endtask
endpackage
module m;
  task «t»(); endtask
  if (1) begin : gen
    task «t2»; endtask
  end
  function void f(); endfunction
endmodule
task «top»; endtask
=== methods, prototypes, imports and macro names
class c;
  task m(); endtask
  extern task e();
endclass
task c::e(); endtask
import "DPI-C" task dpi_t(int a);
virtual task v(); endtask
static task s(); endtask
task `NAME; endtask
=== a file that did not parse
--- broken
task t; endtask
module m; assign = ; endmodule
=== the top level of a file that the project includes inside a class body
--- path my_seq_tasks.svh
task run_all(int k);
  n = k;
endtask
--- other
typedef class my_seq;
class my_seq;
  int n;
  `include "my_seq_tasks.svh"
endclass
=== the top level of a file that the project includes outside a class
--- path tasks.svh
task «run_all»(int k);
//! task `run_all` states no lifetime; write `automatic` or `static`
endtask
--- other
typedef class my_seq;
module m;
  `include "tasks.svh"
endmodule
class my_seq;
endclass
