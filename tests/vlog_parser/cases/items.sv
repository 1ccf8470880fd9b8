// only
/* comments */
//= trailing_comments=// only trailing_comments=/* comments */

(* a *) (* b *) wire w; // c
;;
//= DataDecl(wire Declarator(w)) <<(* a *)>> <<(* b *)>> trailing_comment=// c Empty Empty

timeunit 1ns/1ps; genvar i, j; defparam u.W = 8, u.D = 2; $error("no", 1);
//= TimeUnit(timeunit 1ns / 1ps) Genvar([i j]) Defparam([DefparamPair(Member(u W) 8) DefparamPair(Member(u D) 2)])
//= ElabTask(Call($error ["no" 1]))

always_ff @* ; initial ; final ;
//= Always(always_ff Timed(SensStar)) Initial(Empty) Final(Empty)

assign (strong0, weak1) #(1:2:3) {c, s} = a + b /* a */, // b
  d = e /* c */;
//= ContAssign(DriveStrength(strong0 weak1) Paren(MinTypMax(1 2 3)) [AssignPair(closing_comments=/* a */
//= trailing_comment=// b Concat([c s]) Binary(a + b)) AssignPair(closing_comments=/* c */ d e)])

//# A declaration or an instantiation?
T a; p::T #(8) b [2]; T [3:0] c; m u [3:0] (); p::m #(8) v (); bind w ();
//= DataDecl(DataType(T) Declarator(a)) DataDecl(DataType(p::T <<#(8)>>) Declarator(b Dim(2))) DataDecl(DataType(T
//= Dim(3 0)) Declarator(c)) Instantiation(m Instance(u Dim(3 0) ordered)) Instantiation(p::m
//= ParamAssignments(Connection(8)) Instance(v ordered)) Instantiation(bind Instance(w ordered))

virtual my_if v; static task t; endtask virtual class c; endclass
//= DataDecl(virtual DataType(my_if) Declarator(v)) TaskDecl(static TfPrototype(is_task t)) ClassDecl(virtual c)

//# Each broken item costs one diagnostic, and what follows it is read.
wire a;
wire b = ; $display(1); x = 1; endmodule default x; assert (x); assign a + b = c;
wire c;
//= DataDecl(wire Declarator(a)) ErrorText(<<wire b = ;>>) ErrorText(<<$display(1);>>) ErrorText(<<x = 1;>>)
//= ErrorText(<<endmodule default x;>>) ErrorText(<<assert (x);>>) ErrorText(<<assign a + b = c;>>) DataDecl(wire
//= Declarator(c))
//! 2:10: expected expression (found ";")
//! 2:12: expected item (found "$display")
//! 2:25: expected declaration or instantiation (found "x")
//! 2:32: unsupported construct starting with keyword `endmodule` (found "endmodule")
//! 2:53: unsupported construct starting with keyword `assert` (found "assert")
//! 2:74: expected `=` (found "+")

wire a; timeunit 1ns
//! 1:21: expected `;` (found "<eof>")

//# A directive takes its whole line: a string that closes on it hides comment openers, and a block comment with
//# more of the macro after it stays in the body.
`define U "http://x/*" // 1
`include "d/*.svh"
`define D /* 2 */ wire x; /* 3 */
`define E /* 4 */ \
  wire y;
wire z;
//= Directive(<<`define U "http://x/*">>) trailing_comment=// 1 Directive(<<`include "d/*.svh">>)
//= Directive(<<`define D /* 2 */ wire x;>>) trailing_comment=/* 3 */ Directive(<<`define E /* 4 */ \\n  wire y;>>)
//= DataDecl(wire Declarator(z))

//# A block is no item, but an editor should still see what it declares.
module m; begin : b wire w; end endmodule
//= ModuleDecl(module m GenBlock(has_begin b DataDecl(wire Declarator(w))))
//! 1:11: `begin`/`end` block is not a module item (found "begin")

//# A file that is included in the middle of something else.
`include "a.svh"
`M(x);
begin x <= 1; end
//= StmtsFragment([Directive(<<`include "a.svh">>) MacroCall(<<`M(x)>> has_semi) Block(Assign(x <= 1))])

cp : coverpoint a;
cross cp, b;
//= CoverItemsFragment([CoverpointDecl(cp a) CrossDecl([cp b])])

//# The first real item decides that this is no fragment.
wire a; x <= 1;
//! 1:9: expected declaration or instantiation (found "x")

package p; import q::*, r::x; export *::*, q::y; endpackage : p
//= PackageDecl(p [Import([ImportPath(q *) ImportPath(r x)]) Export([ImportPath(* *) ImportPath(q y)])] p)

package p; import *::x; import q; export "DPI-C" f; endpackage
//! 1:19: expected identifier (found "*")
//! 1:33: expected `::` (found ";")
//! 1:50: expected `function` or `task` in a DPI export (found "f")

//# `interface` stops the recovery of a body, but `interface class` is a member like any other.
package p; interface class i; endclass endpackage
//= PackageDecl(p ClassDecl(interface i))

package p; wire w; module m; endmodule
//= PackageDecl(p DataDecl(wire Declarator(w))) ModuleDecl(module m)
//! 1:20: expected `endpackage` (found "module")
//strict! 1:39: expected `endpackage` (found "<eof>")

import "DPI-C" context c_f = function void f(int, output int);
import "DPI-C" context = task t;
import "DPI-C" pure function int g();
export "DPI-C" c_h = function h;
//= FunctionDecl(DpiImport("DPI-C" context c_f) TfPrototype(DataType(void) f TfPorts(has_parens [TfArg(DataType(int) ,)
//= TfArg(output DataType(int))])) is_prototype) TaskDecl(DpiImport("DPI-C" context) TfPrototype(is_task t)
//= is_prototype) FunctionDecl(DpiImport("DPI-C" pure) TfPrototype(DataType(int) g TfPorts(has_parens)) is_prototype)
//= DpiExport("DPI-C" c_h function h)

//# An item that begins in the branches of a region and ends after it.
`ifdef A
m u (.a(a),
`else
n u (.b(b),
`endif
  .c(c));
wire w;
//= Directive(<<`ifdef A>>) Verbatim(<<m u (.a(a),\n`else\nn u (.b(b),\n`endif\n  .c(c));>>) DataDecl(wire
//= Declarator(w))
