//# An alias is the shortest item that holds a row of expressions.

//# ---- Operators
alias a || b && c | d ^ e & f == g < h << i + j * k ** l;
//= Alias(Binary(a || Binary(b && Binary(c | Binary(d ^ Binary(e & Binary(f == Binary(g < Binary(h <<
//= Binary(i + Binary(j * Binary(k ** l))))))))))))

alias a ** b % c - d >>> e >= f !=? g & h ~^ i | j && k || l;
//= Alias(Binary(Binary(Binary(Binary(Binary(Binary(Binary(Binary(Binary(Binary(Binary(a ** b) % c) - d) >>> e)
//= >= f) !=? g) & h) ~^ i) | j) && k) || l))

alias a - b - c = a ** b ** c = a -> b <-> c = -a ** ~&b = a | -b;
//= Alias([Binary(Binary(a - b) - c) Binary(Binary(a ** b) ** c) Binary(a -> Binary(b <-> c))
//= Binary(Unary(- a) ** Unary(~& b)) Binary(a | Unary(- b))])

alias a ? b : c ? d : e = c ? a -> b : d = c ? x : y -> z;
//= Alias([Conditional(a b Conditional(c d e)) Conditional(c Binary(a -> b) d) Binary(Conditional(c x y) -> z)])

alias a == b inside {1, [2:$]} = a + b inside `SET && c;
//= Alias([Binary(a == Inside(b [1 ValueRange(2 $)])) Binary(InsideMacro(Binary(a + b) `SET) && c)])

alias a /*1*/ + /*2*/ ! /*3*/ b /*4*/ ? /*5*/ c /*6*/ : /*7*/ d;
//= Alias(Conditional(Binary(a + Unary(! op_comments=/*3*/ b) before=/*1*/ after=/*2*/) c d
//= first=/*4*/ second=/*5*/ third=/*6*/ fourth=/*7*/))

//# A comment that was pending before the expression is not the operator's.
alias /*1*/ a + b;
//= Alias(Binary(a + b)) trailing_comment=/*1*/

alias a ? b;
//! 1:12: expected `:` (found ";")

alias a inside {1,};
//! 1:19: expected expression (found "}")

alias a inside {[1+:4]};
//! 1:19: expected `:` (found "+:")

alias a inside b;
//! 1:16: expected `{` (found "b")

//# ---- Postfixes
alias a.b[3][7:0].c = m[i +: 4][j -: 1] = p::c#(8, f(1))::t = i++ = --j;
//= Alias([Member(PartSelect(Index(Member(a b) 3) : 7 0) c) PartSelect(PartSelect(m +: i 4) -: j 1)
//= Scoped(Specialize(Scoped(p c) <<#(8, f(1))>>) t) Postfix(i ++) Unary(-- j)])

alias a /*1*/ [ /*2*/ b /*3*/ : /*4*/ c /*5*/ ] /*6*/ . /*7*/ d /*8*/ ++;
//= Alias(Postfix(Member(PartSelect(a : b c before_open=/*1*/ after_open=/*2*/ before_sep=/*3*/ after_sep=/*4*/
//= before_close=/*5*/) d before=/*6*/ after=/*7*/) ++ op_comments=/*8*/))

alias f() = f(,b) = f(a,,) = f(.a(1), .b()) = $bits(logic [3:0]) = f(struct {int a;});
//= Alias([Call(f) Call(f [EmptyExpr b]) Call(f [a EmptyExpr EmptyExpr]) Call(f [NamedArg(a 1) NamedArg(b EmptyExpr)])
//= Call($bits TypeExpr(DataType(logic Dim(3 0))))
//= Call(f TypeExpr(DataType(StructType(struct StructMember(DataType(int) Declarator(a))))))])

alias f /*1*/ ( /*2*/ ) = f(. /*3*/ a /*4*/ ( /*5*/ v /*6*/ ), .b( /*7*/ ));
//= Alias([Call(f before=/*1*/ after=/*2*/) Call(f [NamedArg(a v first=/*3*/ second=/*4*/ third=/*5*/ fourth=/*6*/)
//= NamedArg(b EmptyExpr(comments=/*7*/))])])

alias f( /*1*/ a /*2*/ , // 3
  b /*4*/ );
//= Alias(Call(f [leading_comments=/*1*/ closing_comments=/*2*/ trailing_comment=// 3 a closing_comments=/*4*/ b]))

alias f(.a(1), );
//! 1:16: expected expression (found ")")

alias f(.a);
//! 1:11: expected `(` (found ")")

alias a.b#(1);
//! 1:10: expected `;` (found "#")

alias 8'(x) = p::t'(x) = (a)'(x) = $bits(x)'(y) = signed'(x) = t'{a} = int'{a};
//= Alias([Cast(8 x) Cast(Scoped(p t) x) Cast(Paren(a) x) Cast(Call($bits x) y) Cast(signed x)
//= Cast(t Pattern(PatternItem(a)) braced) Cast(TypeExpr(DataType(int)) Pattern(PatternItem(a)) braced)])

alias int /*1*/ ' /*2*/ ( /*3*/ x /*4*/ );
//= Alias(Cast(int first=/*1*/ second=/*2*/ third=/*3*/ fourth=/*4*/ x))

alias f(x)'(y);
//! 1:11: unsupported cast base expression (found "'")

alias q.find /*1*/ with /*2*/ (item) = r() with { x < 1; };
//= Alias([WithExpr(Member(q find) Paren(item) before=/*1*/ after=/*2*/)
//= WithConstraints(Call(r) ConstraintSet(ConstraintExpr(Binary(x < 1)) braced))])

//# The `}` of a pattern does not end constraints that are kept as text.
alias r() with { q == '{1}; /*1*/ ? } = b;
//= Alias([WithConstraints(Call(r) Verbatim(<<{ q == '{1}; /*1*/ ? }>>)) b]) constraints_verbatim=1

//# ---- Primaries
alias 8 'h`V = 4'sb`V = "s" = new other.x = new[2] = (1:2:3);
//= Alias([8'h`V 4'sb`V "s" New(Member(other x)) Index(new 2) Paren(MinTypMax(1 2 3))])

alias new
other;
//! 2:1: expected `;` (found "other")

alias signed;
//! 1:7: unexpected keyword `signed` in expression (found "signed")

alias ( /*1*/ a /*2*/ );
//= Alias(Paren(a open_comments=/*1*/ close_comments=/*2*/))

alias {} = {a, b} = { /*1*/ 4{a, b}} = '{ /*2*/ f(x){y}};
//= Alias([Concat Concat([a b]) Replicate(before_count=/*1*/ 4 [a b]) PatternReplicate(before_count=/*2*/ Call(f x) y)])

alias '{} = '{{a, b}, c} = '{x: {1}, int: 2, default: 0} = '{f({a})};
//= Alias([Pattern Pattern([PatternItem(Concat([a b])) PatternItem(c)])
//= Pattern([PatternItem(x Concat(1)) PatternItem(TypeExpr(DataType(int)) 2) PatternItem(default 0)])
//= Pattern(PatternItem(Call(f Concat(a))))])

alias {>> {a, b}} = { /*1*/ << byte /*2*/ {d with [0 +: n]} /*3*/ };
//= Alias([Stream(>> [a b]) Stream(<< TypeExpr(DataType(byte)) StreamWith(d StreamRange(0 +: n))
//= before_op=/*1*/ before_open=/*2*/ before_close=/*3*/)])

alias {4{}};
//! 1:10: expected expression (found "}")

alias '{a b};
//! 1:11: expected `}` (found "b")
