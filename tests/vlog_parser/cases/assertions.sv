//# ---- Assertions
l /*1*/ : /*2*/ assert /*3*/ property (@(posedge c) disable iff (r) a) x; /*4*/ else /*5*/ y;
//= AssertionDecl(l before=/*1*/ after=/*2*/ assert kind_comments=/*3*/ property
//= PropSpec(SensItems(SensItem(posedge c)) DisableIff(r parens) a)
//= ActionBlock(ExprStmt(x) trailing_comment=/*4*/ else_after=/*5*/ ExprStmt(y))) assertions_structured=1

restrict property (p) /*1*/ ; cover sequence (s) else y;
//= AssertionDecl(restrict property PropSpec(p) ActionBlock(semi_comments=/*1*/))
//= AssertionDecl(cover sequence PropSpec(s) ActionBlock(ExprStmt(y))) assertions_structured=2

//# Only something of a property makes `expect` more than a task.
initial begin expect (a ##1 b); expect (a); expect (##); end
//= Initial(Block([AssertionDecl(expect PropSpec(PropBinary(a CycleDelay(1) b))) ExprStmt(Call(expect a))
//= Verbatim(<<expect (##);>>)])) assertions_structured=1 assertions_verbatim=1

initial begin assert (a); assume (a) /*1*/ else y; cover (a) x; else y; end
//= Initial(Block([ImmediateAssert(assert a) ImmediateAssert(assume a else_before=/*1*/ ExprStmt(y))
//= ImmediateAssert(cover a ExprStmt(x) ExprStmt(y))]))

//# The `else` belongs to the `if`, because the `;` ended the assertion.
initial if (c) assert (a); else y;
//= Initial(If(c ImmediateAssert(assert a) ExprStmt(y)))

//# ---- An assertion beyond the grammar is text up to the end of its action.
l: assert property (? /*1*/) begin disable fork; end : b else `M(1) // 2
wire w;
//= Verbatim(<<l: assert property (? /*1*/) begin disable fork; end : b else `M(1)>>) trailing_comment=// 2
//= DataDecl(wire Declarator(w)) assertions_verbatim=1

assert property (?) `M.f('{a; b}); else y; ;
//= Verbatim(<<assert property (?) `M.f('{a; b}); else y;>>) Empty assertions_verbatim=1

//# The diagnostics of the attempt go with it.
assert property (a) begin x = ; end : ; wire w;
//! 1:39: expected identifier (found ";")

module m; assert property (?) end endmodule
//! 1:31: expected `;` (found "end")
//! 1:31: expected `endmodule` (found "end")
//! 1:31: unsupported construct starting with keyword `end` (found "end")
//! 1:35: unsupported construct starting with keyword `endmodule` (found "endmodule")

cover sequence (?);
//! 1:7: expected `property` (found "sequence")

//# ---- Declarations
property p(x, sequence s); int n; t v; a; endproperty : p
sequence s; a endsequence
//= PropSeqDecl(property p TfPorts(has_parens [TfArg(x ,) TfArg(DataType(sequence) s)])
//= [DataDecl(DataType(int) Declarator(n)) DataDecl(DataType(t) Declarator(v))] PropSpec(a) body_semi p)
//= PropSeqDecl(sequence s PropSpec(a)) prop_seq_structured=2

//# Formals beyond the grammar, a sequence as a default or a local variable, keep the declaration as text, with no
//# diagnostic.
property p(x, sequence s = a ##1 b); x |-> s; endproperty
sequence s(local input int n); a; endsequence
//= Verbatim(<<property p(x, sequence s = a ##1 b); x |-> s; endproperty>>)
//= Verbatim(<<sequence s(local input int n); a; endsequence>>) prop_seq_verbatim=2

sequence s; endproperty endsequence : s
property p; a;
//= Verbatim(<<sequence s; endproperty endsequence : s>>) Verbatim(<<property p; a;>>) prop_seq_verbatim=2
//! 2:15: expected `endproperty` (found "<eof>")

default disable iff r /*1*/ ; default disable iff (r dist {1}); default disable iff (a) || b;
//= DisableIff(r before_semi=/*1*/) DisableIff(Dist(r DistItem(1)) parens) Verbatim(<<default disable iff (a) || b;>>)

//# ---- Precedence
property p; a ##1 b ##2 c throughout d throughout e within f within g intersect h and i or j iff k endproperty
//= PropSeqDecl(property p PropSpec(PropBinary(PropBinary(PropBinary(PropBinary(PropBinary(PropBinary(PropBinary(PropBinary(PropBinary(a
//= CycleDelay(1) b) CycleDelay(2) c) throughout PropBinary(d throughout e)) within f) within g) intersect h) and i) or j)
//= iff k))) prop_seq_structured=1

property p; 1 until b |-> c |=> d #-# e #=# f implies g or h and i endproperty
//= PropSeqDecl(property p PropSpec(PropBinary(1 until PropBinary(b |-> PropBinary(c |=> PropBinary(d #-# PropBinary(e #=#
//= PropBinary(f implies PropBinary(g or PropBinary(h and i)))))))))) prop_seq_structured=1

property p; not a intersect b and nexttime [2] c or always [1:$] d or e endproperty
//= PropSeqDecl(property p PropSpec(PropBinary(PropBinary(PropUnary(not PropBinary(a intersect b)) and
//= PropUnary(nexttime SvaRange(2) c)) or PropUnary(always SvaRange(1 $) PropBinary(d or e))))) prop_seq_structured=1

property p; ##p::N a ##[*] b /*1*/ ## /*2*/ (N) /*3*/ c and d | e endproperty
//= PropSeqDecl(property p PropSpec(PropBinary(PropDelay(CycleDelay(Scoped(p N))
//= PropBinary(PropBinary(a CycleDelay(SvaRange(*)) b) CycleDelay(after_hashes=/*2*/ Paren(N)) before=/*1*/ after=/*3*/ c))
//= and Binary(d | e)))) prop_seq_structured=1

//# Neither a `not` that binds too loosely nor an operator with a blank in it is understood.
assert property (a ##1 not b); assert property (a |= > b);
//= Verbatim(<<assert property (a ##1 not b);>>) Verbatim(<<assert property (a |= > b);>>) assertions_verbatim=2

//# ---- Operands
sequence s; a[1][*2][=1:3][->1][+][*] endsequence
//= PropSeqDecl(sequence s PropSpec(SvaRepeat(SvaRepeat(SvaRepeat(SvaRepeat(SvaRepeat(Index(a 1) * SvaRange(2))
//= = SvaRange(1 3)) -> SvaRange(1)) SvaRange(+)) *))) prop_seq_structured=1

//# Parentheses hold a property only when something directly inside them says so.
property p; (f(a, b)) && c or ((a ##1 b)) or (a, x += 1, y++) or (@c a) or strong(a) or weak endproperty
//= PropSeqDecl(property p PropSpec(PropBinary(PropBinary(PropBinary(PropBinary(PropBinary(Binary(Paren(Call(f [a b])) && c)
//= or ParenProp(ParenProp(PropBinary(a CycleDelay(1) b))))
//= or ParenProp(a [MatchItem(SimpleAssign(x += 1)) MatchItem(Postfix(y ++))]))
//= or ParenProp(PropSpec(SensBare(c) a))) or PropCall(strong ParenProp(a))) or weak))) prop_seq_structured=1

property p; if (a) /*1*/ if (b) c |-> d else accept_on (r) e or f endproperty
//= PropSeqDecl(property p PropSpec(PropIf(after_close=/*1*/ a PropIf(b PropBinary(c |-> d)
//= PropAbort(accept_on r PropBinary(e or f)))))) prop_seq_structured=1

property p; case (s) /*1*/ 1, 2 /*2*/ : /*3*/ a; default b; /*4*/ endcase endproperty
//= PropSeqDecl(property p PropSpec(PropCase(s [PropCaseItem(leading_comments=/*1*/ [1 closing_comments=/*2*/ 2]
//= after_colon=/*3*/ a) PropCaseItem(is_default b)] before_endcase=/*4*/))) prop_seq_structured=1
