=== arguments of a header
function void f(input «a», b, output signed «c», input int d, e, [3:0] «g»);
//! argument `a` of `f` has no storage type
endfunction
task t(«x»); endtask
=== types that are named
function void f(input logic [7:0] a, b, output word_t c, ref int d, input enum {X, Y} e);
endfunction
task t(int a, b, input bit [1:0] c); endtask
=== arguments declared in the body
function integer f;
  input [7:0] «a»;
//! argument `a` of `f` has no storage type
  input integer b;
  input c;
  integer c;
  f = a;
endfunction
task t;
  output signed «q»;
  inout bit r;
endtask
=== methods, prototypes and imports
class k;
  extern function void m(input [1:0] «a», b);
  pure virtual function void p(word_t, input other_t, output e);
  function void n(int a, b); endfunction
endclass
function void k::m(input [1:0] «a», b);
endfunction
import "DPI-C" function void d(input int a, my_t);
function void `NAME(input a); endfunction
function void p(input `ARG); endfunction
