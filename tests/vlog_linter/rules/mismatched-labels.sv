=== end labels that name something else
module m;
  always begin : a
  end : «b»
//! end label `b` does not match `a`
  initial blk : begin
  end : «other»
//! end label `other` does not match `blk`
  initial fork : f join : «g»
  if (A) begin : g_a end : «g_b»
  else begin : g_else end : g_else
  for (genvar i = 0; i < 2; i++) begin : g_i end : «g_j»
  case (W) default: begin : g_d end : «g_e» endcase
  always begin : \a+b end : «c»
endmodule : «n»
//! end label `n` does not match `m`
class C;
  function void f(); endfunction : «g»
  task t(); endtask : «u»
endclass : «D»
function void C::h(); endfunction : «C»
//! end label `C` does not match `h`
package p; endpackage : «q»
interface bus_if(input clk);
  property p_a; 1; endproperty : «p_b»
  sequence s_a; 1; endsequence : «s_b»
  covergroup cg; endgroup : «cg2»
  clocking cb @(posedge clk); endclocking : «cc»
endinterface : bus_if
--- fixed
module m;
  always begin : a
  end : a
  initial blk : begin
  end : blk
  initial fork : f join : f
  if (A) begin : g_a end : g_a
  else begin : g_else end : g_else
  for (genvar i = 0; i < 2; i++) begin : g_i end : g_i
  case (W) default: begin : g_d end : g_d endcase
  always begin : \a+b end : \a+b·
endmodule : m
class C;
  function void f(); endfunction : f
  task t(); endtask : t
endclass : C
function void C::h(); endfunction : h
package p; endpackage : p
interface bus_if(input clk);
  property p_a; 1; endproperty : p_a
  sequence s_a; 1; endsequence : s_a
  covergroup cg; endgroup : cg
  clocking cb @(posedge clk); endclocking : cb
endinterface : bus_if
=== an end label on a block that has no name
module m;
  initial begin
  end : «done»
//! end label `done` closes a block that has no name
endmodule
--- fixed
module m;
  initial begin
  end : done
endmodule
=== labels that match, missing end labels, and names from macros
module m;
  always begin : a end : a
  always begin : \a end : a
  initial begin : b end
  initial begin : `NAME end : c
  initial begin : d end : `NAME
endmodule : m
class C;
  function new(); endfunction : new
endclass
function void C::m(); endfunction : m
=== a file that did not parse cleanly
--- broken
module m;
  always begin : a end : b
  always @(posedge clk begin end
endmodule
