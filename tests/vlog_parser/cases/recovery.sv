//# ---- Items and statements
//# A `;` inside brackets does not end what is skipped, and the `}` of a pattern closes only the pattern.
module m; wire w = ? ('{a}; b) ; wire v; endmodule
//= ModuleDecl(module m [ErrorText(<<wire w = ? ('{a}; b) ;>>) DataDecl(wire Declarator(v))])
//! 1:20: expected expression (found "?")

module m; initial begin x = ; y = 1; z = end endmodule
//= ModuleDecl(module m Initial(Block([ErrorText(<<x = ;>>) Assign(y = 1) ErrorText(<<z =>>)])))
//! 1:29: expected expression (found ";")
//! 1:42: unexpected keyword `end` in expression (found "end")

//# A missing closer costs one diagnostic, and what encloses it still finds its own.
module m; initial begin fork case (s) 1: x = ; 2: y; end endmodule
//= ModuleDecl(module m Initial(Block(Fork(Block(Case(case s [CaseItem(1 ErrorText(<<x = ;>>)) CaseItem(2 ExprStmt(y))]))
//= join))))
//! 1:46: expected expression (found ";")
//! 1:54: expected `endcase` (found "end")
//! 1:54: expected `join` (found "end")

task t; randsequence () p : { x = ; y; }; endtask
//= TaskDecl(TfPrototype(is_task t) RandSequence(Production(p Alternative(CodeBlock([ErrorText(<<x = ;>>) ExprStmt(y)])))))
//! 1:35: expected expression (found ";")
//! 1:43: expected `endsequence` (found "endtask")
//strict! 1:35: expected expression (found ";")

package p; interface class i; endclass endpackage
//= PackageDecl(p ClassDecl(interface i))

//# ---- Conditions
initial if (a + ) b = 1;
//= Initial(If(ErrorText(<<a +>>) Assign(b = 1)))
//! 1:17: expected expression (found ")")

initial while (a b; (c
  d)) x;
//= Initial(While(ErrorText(<<a b; (c\n  d)>>) ExprStmt(x)))
//! 1:18: expected `)` (found "b")

//# The rest of the line is all that a half-typed condition takes.
initial begin
  if (a +
end
//= Initial(Block(If(ErrorText(<<a +>>) ErrorText(<<>>))))
//! 3:1: unexpected keyword `end` in expression (found "end")

initial begin
  repeat (a
  x = 1;
end
//= Initial(Block(Repeat(ErrorText(<<a>>) Assign(x = 1))))
//! 3:3: expected `)` (found "x")

initial for (i = 0; i < ; i++) x;
//= Initial(For(ForInit(SimpleAssign(i = 0)) ErrorText(<<i = 0; i < ; i++>>) ExprStmt(x)))
//! 1:25: expected expression (found ";")

//# ---- What a message shows of the token
//# Of the characters that cannot be seen, only the code is shown: controls, combining marks, invisible ones.
alias a "b\"	é­́​ ﻿Ω";
//! 1:9: expected `;` (found "\"b\\\"\té\u{ad}\u{301}\u{200b}\u{2029}\u{feff}\u{85}\u{7f}\u{1}Ω\"")
