=== blocks, generate blocks and subroutines that hide what is around them
module m;
  logic a;
  parameter P = 1;
  always_comb begin
    logic «a»;
//! `a` hides the declaration of the same name on line 2
  end
  if (P) begin : g
    wire «P»;
//! `P` hides the declaration of the same name on line 3
  end
  function void f(int x);
    begin
      int «x»;
    end
  endfunction
endmodule
class k;
  int n;
  extern function void e();
endclass
function void k::e();
  int «n»;
endfunction
=== what is never hidden, or does not hide
parameter W = 1;
function automatic void top_level();
  int W;
endfunction
module m;
  logic name;
  initial begin logic later; end
  logic later;
  for (genvar i = 0; i < 2; i++) begin : a end
  for (genvar i = 0; i < 2; i++) begin : b end
  genvar j;
  for (j = 0; j < 2; j++) begin : c end
  typedef struct { logic name; } s_t;
  task t(input int name); endtask
endmodule
package p; int y; endpackage
module n;
  import p::*;
  initial begin int y; end
endmodule
class base; int x; endclass
class derived extends base;
  function void f(); int x; endfunction
endclass
=== rival branches of a conditional
module m;
`ifdef A
  logic b;
`else
  initial begin logic b; end
`endif
endmodule
=== a file that did not parse
--- broken
module m;
  logic a;
  initial begin logic a; end
  assign = ;
endmodule
