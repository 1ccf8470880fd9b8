//# ---- Blocks and what every statement has
initial begin : a ; l: x++; end : a
//= Initial(Block(a [Empty Labeled(l ExprStmt(Postfix(x ++)))] a))

initial fork /*1*/ : /*2*/ f
  // 3
join_any : f
//= Initial(Fork(Block(f before=/*1*/ after=/*2*/ end_comments=// 3 f) join_any))

initial begin
  // 1
  (* a *) /*2*/ (* b *) x = 1 /*3*/ ; // 4

  y = 2;
end
//= Initial(Block([Assign(x = 1) leading_comments=// 1 leading_comments=/*2*/ <<(* a *)>> <<(* b *)>>
//= trailing_comment=// 4 semi_comments=/*3*/ Assign(y = 2) blank_before]))

initial begin
  t [1:0] a; automatic int b; void'(f()); localparam P = 1; typedef int u; import p::*; let l = 1; input i; a[1] = 0;
end
//= Initial(Block([DataDecl(DataType(t Dim(1 0)) Declarator(a)) DataDecl(automatic DataType(int) Declarator(b))
//= ExprStmt(Cast(void Call(f))) ParamDecl(localparam Declarator(P 1)) Typedef(DataType(int) u) Import(ImportPath(p *))
//= LetDecl(l 1) PortDecl(input Declarator(i)) Assign(Index(a 1) = 0)]))

initial assign a = b;
//! 1:9: unsupported statement starting with keyword `assign` (found "assign")

//# ---- Macros: a statement of their own, or part of one
initial begin
  `A(1) `B; `C (x, y)
  `D
  `E a.b = 1;
  `T v; `F = 1; `G(1).x();
`undef A
end
//= Initial(Block([MacroCall(<<`A(1)>>) MacroCall(<<`B>> has_semi) MacroCall(<<`C (x, y)>>) MacroCall(<<`D>>)
//= MacroCall(<<`E>>) Assign(Member(a b) = 1) DataDecl(DataType(`T) Declarator(v)) Assign(`F = 1)
//= ExprStmt(Call(Member(`G(1) x))) Directive(<<`undef A>>)]))

//# ---- Assignments and timing
initial begin a /*1*/ <= /*2*/ b <= c; {a, b} >>>= #1 c; a = @(e) b; force a = 1; release a; end
//= Initial(Block([Assign(a <= before=/*1*/ after=/*2*/ Binary(b <= c)) Assign(Concat([a b]) >>>= DelayControl(1) c)
//= Assign(a = SensItems(SensItem(e)) b) ProcAssign(force a 1) ProcAssign(release a)]))

initial a == b;
//! 1:11: expected `;` (found "==")

//# The blank does not join an unbased `'0` to the delay before it; a based one it would.
initial begin q <= #1 '0; q <= #1 'b0; end
//= Initial(Block([Assign(q <= DelayControl(1) '0) ErrorText(<<q <= #1 'b0;>>)]))
//! 1:38: expected expression (found ";")

initial begin #1; @* a(); @( /*1*/ * /*2*/ ); @t.e[1] (b) = 1; end
//= Initial(Block([Timed(DelayControl(1)) Timed(SensStar ExprStmt(Call(a)))
//= Timed(SensStar(before_star=/*1*/ after_star=/*2*/ parens)) Timed(SensBare(Index(Member(t e) 1)) Assign(Paren(b) = 1))]))

always @(posedge /*1*/ a iff b /*2*/ or edge c, d /*3*/ );
//= Always(always Timed(SensItems([SensItem(closing_comments=/*2*/ posedge after_edge=/*1*/ a b) SensItem(Or edge c)
//= SensItem(closing_comments=/*3*/ Comma d)])))

always @ 5;
//! 1:10: expected `(` (found "5")

initial begin -> e; ->> /*1*/ #1 /*2*/ t.e; wait (a); wait (a) b(); wait fork; end
//= Initial(Block([EventTrigger(-> e) EventTrigger(->> after_op=/*1*/ DelayControl(1) after_timing=/*2*/ Member(t e))
//= Wait(a) Wait(a ExprStmt(Call(b))) WaitFork]))

//# ---- Branches
initial priority if /*1*/ ( /*2*/ a /*3*/ ) if (b) x; else y;
//= Initial(If(priority before_open=/*1*/ after_open=/*2*/ before_close=/*3*/ a If(b ExprStmt(x) ExprStmt(y))))

initial if (a) x;
`ifdef A
`endif
// 1
else y;
//= Initial(If(a ExprStmt(x) [ListDirective(<<`ifdef A>> index=0) ListDirective(<<`endif>> index=0)] else_comments=// 1
//= ExprStmt(y)))

initial unique casez (s) inside
  1, [2:3]: a;
  default /*1*/ : ;
  default b;
  // 2
endcase
//= Initial(Case(unique casez inside s [CaseItem([1 ValueRange(2 3)] ExprStmt(a)) CaseItem(colon_comments=/*1*/ Empty)
//= CaseItem(ExprStmt(b))] end_comments=// 2))

initial randcase 1: a; endcase
//= Initial(RandCase(CaseItem(1 ExprStmt(a))))

initial unique foo (x);
//! 1:16: expected `case` (found "foo")

//# ---- Loops and jumps
initial for (int i = 0, j = 1, t k = 2; i < 4; i++, j += 2) for (;;) ;
//= Initial(For([ForInit(DataType(int) SimpleAssign(i = 0)) ForInit(SimpleAssign(j = 1))
//= ForInit(DataType(t) SimpleAssign(k = 2))] Binary(i < 4) [Postfix(i ++) SimpleAssign(j += 2)] For(Empty)))

initial for /*1*/ ( /*2*/ i = 0 /*3*/ ; /*4*/ c /*5*/ ; /*6*/ s /*7*/ ) ;
//= Initial(For(ForInit(SimpleAssign(i = 0)) c s before_open=/*1*/ after_open=/*2*/ before_first_semi=/*3*/
//= after_first_semi=/*4*/ before_second_semi=/*5*/ after_second_semi=/*6*/ before_close=/*7*/ Empty))

initial foreach (p::a[0].b[i /*1*/ , /*2*/ , k]) foreach (a[ /*3*/ ]) ;
//= Initial(Foreach(ForeachTarget(Member(Index(Scoped(p a) 0) b) [ForeachVar(i comments_after=/*1*/)
//= ForeachVar(comments_before=/*2*/) ForeachVar(k)]) Foreach(ForeachTarget(a before_close=/*3*/) Empty)))

initial forever while (a) repeat (2) do break; while (b);
//= Initial(Forever(While(a Repeat(2 DoWhile(Break b)))))

initial begin continue; return; return /*1*/ a; disable fork; disable t . b; end
//= Initial(Block([Continue Return Return(comments=/*1*/ a) Disable(fork) Disable(t.b)]))

//# ---- randsequence
initial randsequence (main)
  main : a b(1, , 3) /*1*/ | c() := w.x { n++; } | { } ; // 2
  int p(int n) : if (c) a else repeat (2) b;
  t q() : case (s) 0, 1: a; default rand join (0.5) a b; endcase;
endsequence
//= Initial(RandSequence(main [Production(trailing_comment=// 2 main [Alternative([ProdCall(a)
//= ProdCall(b [1 EmptyExpr 3] has_parens)])
//= Alternative(before_bar=/*1*/ ProdCall(c has_parens) Weight(Member(w x) CodeBlock(ExprStmt(Postfix(n ++)))))
//= Alternative(CodeBlock)])
//= Production(DataType(int) p TfPorts(has_parens TfArg(DataType(int) n))
//= Alternative(ProdIf(c ProdCall(a) ProdRepeat(2 ProdCall(b)))))
//= Production(DataType(t) q TfPorts(has_parens) Alternative(ProdCase(s [ProdCaseItem([0 1] ProdCall(a))
//= ProdCaseItem(RandJoin(0.5 [ProdCall(a) ProdCall(b)]) is_default)])))]))

initial randsequence () p( /*1*/ ) : a; endsequence
//= Initial(RandSequence(Production(p TfPorts(has_parens empty_comments=/*1*/) Alternative(ProdCall(a)))))

initial randsequence () x : a : = 5
//! 1:31: expected `;` (found ":")

initial randsequence () x : case (s) 0 a
//! 1:40: expected `:` in a randsequence case arm (found "a")
