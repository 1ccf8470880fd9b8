//# ---- An `else` inside a region
initial begin
  // 1
  if (c) a; // 2
`ifdef A
  else b;
`else
  else (;
`endif // 3
  d;
end
//= Initial(Block([Verbatim(<<if (c) a; // 2\n`ifdef A\n  else b;\n`else\n  else (;\n`endif>>) leading_comments=// 1
//= trailing_comment=// 3 ExprStmt(d)]))

//# The first branch is empty, and the block ends after the region.
initial unique if (c) a;
`ifdef A
`elsif B
  else begin
`else
  else begin
`endif
  wait fork; end : b
;
//= Initial(Verbatim(<<unique if (c) a;\n`ifdef A\n`elsif B\n  else begin\n`else\n  else begin\n`endif\n  wait fork; end : b>>))
//= Empty

//# The chain goes on after the region, up to the first `else` without an `if`.
initial if (x) if (c) a;
`ifdef A
  else if (d) b;
`endif
  else if (e) f; else g; else h;
//= Initial(If(x Verbatim(<<if (c) a;\n`ifdef A\n  else if (d) b;\n`endif\n  else if (e) f; else g;>>) ExprStmt(h)))

initial if (c) a;
`ifdef A
  else b
//! 2:1: conditional `else` after `if` (found "`ifdef A")

//# ---- A region that opens inside a construct
initial begin
  x =
`ifdef A
  '{a, b};
`else
  c;
`endif
  y = 1 +
`ifdef A
  a
`endif
  ;
end
//= Initial(Block([Verbatim(<<x =\n`ifdef A\n  '{a, b};\n`else\n  c;\n`endif>>)
//= Verbatim(<<y = 1 +\n`ifdef A\n  a\n`endif\n  ;>>)]))

static function f
`ifdef A
  (a);
`else
  (b);
`endif
  x; endfunction : f
;
//= Verbatim(<<static function f\n`ifdef A\n  (a);\n`else\n  (b);\n`endif\n  x; endfunction : f>>) Empty

//# The end of a loop cannot be told from its semicolons.
initial forever while
`ifdef A
`endif
//! 2:1: expected `(` (found "`ifdef A")

//# ---- Files that are part of something else
`include "a"
a <= 1; // 1
if (b) c();
// 2
//= StmtsFragment([Directive(<<`include "a">>) Assign(a <= 1) trailing_comment=// 1 If(b ExprStmt(Call(c)))])
//= trailing_comments=// 2

A, B = 2,
`MORE
//= EnumMembersFragment([EnumMember(A ,) EnumMember(B 2 ,)] ListDirective(<<`MORE>> index=2))

c: coverpoint x;
//= CoverItemsFragment(CoverpointDecl(c x))

wire w; a <= 1;
//! 1:9: expected declaration or instantiation (found "a")
