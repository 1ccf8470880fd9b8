=== declarations of every kind, and the first pattern that fits
--- option patterns = ["tmp.*", "t.*"]
module «tmp_m» #(parameter «tmp_p» = 1) (input «tmp_i»);
//! `tmp_m` matches the banned pattern `tmp.*`
  logic «tmp_a», a_tmp;
  logic «top»;
//! `top` matches the banned pattern `t.*`
  typedef enum {«tmp_e»} «tmp_t»;
  function void «tmp_f»(int «tmp_arg»); endfunction
  sub «tmp_u» ();
  initial begin : «tmp_blk» end
  assign a_tmp = tmp_a;
endmodule
=== names that the language chooses, macros and escaped names
--- option patterns = ["new", "sample", "tmp.*"]
`define tmp_macro 1
class c;
  function new(); endfunction
  covergroup cg with function sample(int v);
  endgroup
endclass
logic \tmp_x ;
=== nothing is banned by default
logic tmp;
