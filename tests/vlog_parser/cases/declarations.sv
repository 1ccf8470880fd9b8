//# ---- Types and dimensions
int unsigned a; signed [3:0] b; var p::t #(8) [1:0] c; `T d;
//= DataDecl(DataType(int unsigned) Declarator(a)) DataDecl(DataType(Dim(3 0) signed) Declarator(b))
//= DataDecl(var DataType(p::t <<#(8)>> Dim(1 0)) Declarator(c)) DataDecl(DataType(`T) Declarator(d))

//# An escaped name keeps the blank that ends it.
var p :: \a+b  :: t x;
//= DataDecl(var DataType(p::\a+b ::t) Declarator(x))

//# Only a name that another name follows is a type.
wire a [3:0], b = c;
//= DataDecl(wire [Declarator(a Dim(3 0)) Declarator(b c)])

virtual interface i.mp a; virtual i #(4) b; typedef virtual interface i.mp t;
//= DataDecl([virtual interface] DataType(i.mp) Declarator(a)) DataDecl(virtual DataType(i <<#(4)>>) Declarator(b))
//= Typedef(DataType(i.mp VirtualInterface) t)

int a [] [*] [$] [string] [8] [$:3];
//= DataDecl(DataType(int) Declarator(a [Dim(Unsized) Dim(Wildcard) Dim($) Dim(TypeExpr(DataType(string))) Dim(8)
//= Dim($ 3)]))

int a /*1*/ [ /*2*/ 1 /*3*/ : /*4*/ 0 /*5*/ ] [ /*6*/ ];
//= DataDecl(DataType(int) Declarator(a [Dim(1 0 before_open=/*1*/ after_open=/*2*/ before_sep=/*3*/ after_sep=/*4*/
//= before_close=/*5*/) Dim(Unsized before_close=/*6*/)]))

module m; int a [i +: 4]; endmodule
//! 1:20: expected `]` (found "+:")

//# ---- Enumerations and structures
enum word_t {R[4], S[2:5] = 1} e;
//= DataDecl(DataType(EnumType(DataType(word_t) [EnumMember(R Dim(4) ,) EnumMember(S Dim(2 5) 1)])) Declarator(e))

typedef enum /*1*/ bit /*2*/ {
  A /*3*/ , // 4
  B // 5
  // 6
} t;
//= Typedef(DataType(EnumType(after_enum=/*1*/ DataType(bit) before_brace=/*2*/
//= [EnumMember(closing_comments=/*3*/ trailing_comment=// 4 A ,) EnumMember(trailing_comment=// 5 B)] closing=// 6)) t)

typedef enum {
`MORE
  A
`ifdef X
  , B,
`endif
} t;
//= Typedef(DataType(EnumType([EnumMember(A) EnumMember(B ,)] [ListDirective(<<`MORE>> index=0)
//= ListDirective(<<`ifdef X>> index=1 ,) ListDirective(<<`endif>> index=2)])) t)

typedef enum {A,} t;
//! 1:17: expected identifier (found "}")

typedef enum t;
//! 1:15: expected `{` (found ";")

union /*1*/ tagged /*2*/ packed /*3*/ signed /*4*/ { rand int a, b; // 5
  struct {} c;
  // 6
} u;
//= DataDecl(DataType(StructType(union first=/*1*/ second=/*2*/ third=/*3*/ fourth=/*4*/ signed
//= [StructMember(trailing_comment=// 5 rand DataType(int) [Declarator(a) Declarator(b)])
//= StructMember(DataType(StructType(struct)) Declarator(c))] closing=// 6 tagged packed)) Declarator(u))

typedef struct { int a } t;
//! 1:24: expected `;` (found "}")

typedef struct packed {
  logic a;
`ifdef W
  // wide
  logic [1:0] way;
`else
  logic way;
`endif
} t;
//= Typedef(DataType(StructType(struct [StructMember(DataType(logic) Declarator(a))
//= StructMember(leading_comments=// wide DataType(logic Dim(1 0)) Declarator(way)) StructMember(DataType(logic) Declarator(way))]
//= [ListDirective(<<`ifdef W>> index=1) ListDirective(<<`else>> index=2) ListDirective(<<`endif>> index=3)] packed)) t)

// A region that goes on past the `}` splits the declaration.
typedef struct packed {
  logic a;
`ifdef W
  logic b;
} t;
`else
} u;
`endif
//= Verbatim(<<typedef struct packed {\n  logic a;\n`ifdef W\n  logic b;\n} t;\n`else\n} u;\n`endif>>)
//= leading_comments=// A region that goes on past the `}` splits the declaration.

//# ---- Nets, variables, ports, parameters and types
const /*1*/ var static int a /*2*/ = /*3*/ 1 /*4*/ , // 5
  b;
//= DataDecl([const comments=/*1*/ var static] DataType(int)
//= [Declarator(closing_comments=/*4*/ trailing_comment=// 5 a before=/*2*/ after=/*3*/ 1) Declarator(b)])

wire (strong0, weak1) #2 [7:0] a; tri [7:0] #d b;
//= DataDecl(wire DriveStrength(strong0 weak1) NetDelay(2) DataType(Dim(7 0)) Declarator(a))
//= DataDecl(tri NetDelay(d after_type) DataType(Dim(7 0)) Declarator(b))

wire #1 [7:0] #2 w;
//! 1:18: a net delay is written before or after the type, not both (found "w")

int #2 x;
//! 1:5: expected identifier (found "#")

tri wire [1:0] x;
//! 1:5: expected identifier (found "wire")

int a, ;
//! 1:8: expected identifier (found ";")

input a, b; output var int c; inout wire logic d;
//= PortDecl(input [Declarator(a) Declarator(b)]) PortDecl(output var DataType(int) Declarator(c))
//= PortDecl(inout wire DataType(logic) Declarator(d))

parameter /*1*/ int W = 8, D; localparam type T = p::t [1:0];
//= ParamDecl(parameter comments=/*1*/ DataType(int) [Declarator(W 8) Declarator(D)])
//= ParamDecl(localparam Declarator(T TypeExpr(DataType(p::t Dim(1 0)))) is_type)

parameter type T = 5;
//! 1:20: expected identifier (found "5")

typedef class C; typedef t; typedef /*1*/ a /*2*/ b [4] /*3*/ ;
//= Typedef(C forward_class) Typedef(t)
//= Typedef(after_typedef=/*1*/ DataType(a) before_name=/*2*/ b Dim(4) before_semi=/*3*/)

//# ---- What is kept as text
//# The comments inside are part of the text; the one after it is not.
/*1*/ table /*2*/ table endtable endtable : t // 3
library l a, f(b; c);
//= Verbatim(<<table /*2*/ table endtable endtable : t>>) leading_comments=/*1*/ trailing_comment=// 3
//= Verbatim(<<library l a, f(b; c);>>)

specify a
//= Verbatim(<<specify a>>)
//! 1:10: expected `endspecify` (found "<eof>")

specparam [1:0] a = 1, b = 2; specparam c = 1:2:3;
//= ParamDecl(specparam DataType(Dim(1 0)) [Declarator(a 1) Declarator(b 2)]) Verbatim(<<specparam c = 1:2:3;>>)
