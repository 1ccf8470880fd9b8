virtual class automatic c #(type T = int) extends p::b #(.W(8)) implements i, p::j;
  rand local int x;
  extern static function T get(const ref int a, output b [2] = 1);
  pure virtual task run;
endclass : c
//= ClassDecl(virtual automatic c ParamPortList(ParamPort(is_type T TypeExpr(DataType(int)))) ClassExtends(p::b
//= ParamAssignments(Connection(W 8))) [i p::j] [DataDecl([rand local] DataType(int) Declarator(x))
//= FunctionDecl([extern static] TfPrototype(DataType(T) get TfPorts(has_parens [TfArg(ref const_ref DataType(int) a ,)
//= TfArg(output b Dim(2) 1)])) is_prototype) TaskDecl([pure virtual] TfPrototype(is_task run) is_prototype)] c)

//# What is a return type, and what is the name?
function new(); endfunction
function c::new(); endfunction : new;
function automatic [7:0] f; input a; f = a; endfunction
function p::T c::g(/* none */); endfunction
//= FunctionDecl(TfPrototype(new TfPorts(has_parens))) FunctionDecl(TfPrototype(ScopeSeg(c) new TfPorts(has_parens))
//= new end_semi) FunctionDecl(TfPrototype(automatic DataType(Dim(7 0)) f) [PortDecl(input Declarator(a)) Assign(f =
//= a)]) FunctionDecl(TfPrototype(DataType(p::T) ScopeSeg(c) g TfPorts(has_parens empty_comments=/* none */)))

task t(int a /* a */, // b
  int b // c
); endtask
//= TaskDecl(TfPrototype(is_task t TfPorts(has_parens [TfArg(DataType(int) a ,) closing_comments=/* a */
//= trailing_comment=// b TfArg(DataType(int) b) closing_comments=// c])))

package p; class c; int 3; function f(int 3, int b); endpackage
//= PackageDecl(p ClassDecl(c [ErrorText(<<int 3;>>) FunctionDecl(TfPrototype(f TfPorts(has_parens [<<int 3>>
//= TfArg(DataType(int) b)])))]))
//! 1:25: expected identifier (found "3")
//! 1:43: expected identifier (found "3")
//! 1:54: expected `endfunction` (found "endpackage")
//! 1:54: expected `endclass` (found "endpackage")

function f(int); endfunction
//! 1:15: expected identifier (found ")")

let max(a, b = 1) = a > b ? a : b; let f(/* none */) = 1; let en = a;
//= LetDecl(max TfPorts(has_parens [TfArg(a ,) TfArg(b 1)]) Conditional(Binary(a > b) a b)) LetDecl(f TfPorts(has_parens
//= empty_comments=/* none */) 1) LetDecl(en a)

extern constraint c; static constraint C::d { ; };
//= ConstraintDecl(extern c has_semi) ConstraintDecl(static ScopeSeg(C) d ConstraintSet(Empty braced) has_semi)

constraint c {
  soft a == 2; soft - b == 1;
  a -> b <-> c <-> d;
  if (m) z; else if (n) { y; } else x;
  foreach (q[i]) q[i] < 10;
`undef X
  unique {a, [0:3]}; disable soft a; solve a, b before c;
  a dist {0 := 1, [1:9] :/ 4, 10};
}
//= ConstraintDecl(c ConstraintSet([ConstraintExpr(soft Binary(a == 2)) ConstraintExpr(Binary(Binary(soft - b) == 1))
//= ConstraintImplies(a ConstraintSet(ConstraintExpr(Binary(Binary(b <-> c) <-> d)))) ConstraintIf(m
//= ConstraintSet(ConstraintExpr(z)) ConstraintSet(ConstraintIf(n ConstraintSet(ConstraintExpr(y) braced)
//= ConstraintSet(ConstraintExpr(x))))) ConstraintForeach(ForeachTarget(q ForeachVar(i))
//= ConstraintSet(ConstraintExpr(Binary(Index(q i) < 10)))) Directive(<<`undef X>>) ConstraintUnique([a ValueRange(0
//= 3)]) DisableSoft(a) SolveBefore([a b] c) ConstraintExpr(Dist(a [DistItem(0 := 1) DistItem(ValueRange(1 9) :/ 4)
//= DistItem(10)]))] braced))

//# What the grammar does not cover is kept as text, up to its own `}`.
static constraint c { q == '{1, 2}; soft x -> y; /* a */ }; constraint d { x dist {0 : = 1}; } constraint e { solve a b; }
//= Verbatim(<<static constraint c { q == '{1, 2}; soft x -> y; /* a */ };>>) Verbatim(<<constraint d { x dist {0 : =
//= 1}; }>>) Verbatim(<<constraint e { solve a b; }>>) constraints_verbatim=3

constraint c { x;
//! 1:18: expected `}` (found "<eof>")

constraint c x;
//! 1:14: expected `{` (found "x")
