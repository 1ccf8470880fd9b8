macromodule m; endmodule : m interface i (/* none */); endinterface program p #(/* none */); endprogram
//= ModuleDecl(macromodule m m) ModuleDecl(interface i PortList(Empty dangling=/* none */)) ModuleDecl(program p
//= ParamPortList(dangling=/* none */))

module m import p::*; // a
  #(W = 8 /* b */, // c
    parameter type T = logic [1:0], localparam int A [2] = '{1, 2}) (a, b /* d */); endmodule
//= ModuleDecl(module m HeaderImport(trailing_comment=// a ImportPath(p *)) ParamPortList([ParamPort(W 8 ,)
//= closing_comments=/* b */ trailing_comment=// c ParamPort(parameter is_type T TypeExpr(DataType(logic Dim(1 0))) ,)
//= ParamPort(localparam DataType(int) A Dim(2) Pattern([PatternItem(1) PatternItem(2)]))]) PortList(NonAnsi
//= [NonAnsiPort(a ,) NonAnsiPort(b) trailing_comment=/* d */]))

module m ((* keep *) input wire logic [3:0] a [2], b, output var int c = 0, bus_if.master d); endmodule
//= ModuleDecl(module m PortList(Ansi [AnsiPort(input wire DataType(logic Dim(3 0)) a Dim(2) ,) <<(* keep *)>>
//= AnsiPort(b ,) AnsiPort(output var DataType(int) c 0 ,) AnsiPort(DataType(bus_if.master) d)]))

//# The first port decides whether the list declares its ports.
module a (my_t x); endmodule module b (bus_if.master x); endmodule module c (wire x); endmodule
//= ModuleDecl(module a PortList(Ansi AnsiPort(DataType(my_t) x))) ModuleDecl(module b PortList(Ansi
//= AnsiPort(DataType(bus_if.master) x))) ModuleDecl(module c PortList(Ansi AnsiPort(wire x)))

module m (
`ifdef A
  input a,
`endif
  `PORTS
  input b
  // last
); endmodule
//= ModuleDecl(module m PortList(Ansi [AnsiPort(input a ,) AnsiPort(input b)] [ListDirective(<<`ifdef A>> index=0)
//= ListDirective(<<`endif>> index=1) ListDirective(<<`PORTS>> index=1)] dangling=// last))

//# A broken port costs only itself.
module m #(parameter 3, B) (input a, input 3, input c input d); endmodule
//= ModuleDecl(module m ParamPortList([<<parameter 3>> ParamPort(B)]) PortList(Ansi [AnsiPort(input a ,) <<input 3>>
//= AnsiPort(input c) AnsiPort(input d)]))
//! 1:22: expected identifier (found "3")
//! 1:44: expected identifier (found "3")
//! 1:55: expected `,` or `)` (found "input")

//# One diagnostic, not one each for the `)` and the `;` too.
module m (input a, input
endmodule
//= ModuleDecl(module m PortList(Ansi [AnsiPort(input a ,) <<input>>]))
//! 2:1: expected identifier (found "endmodule")

module m (a, b,); endmodule
//= ModuleDecl(module m PortList(NonAnsi [NonAnsiPort(a ,) NonAnsiPort(b ,)]))
//strict! 1:16: expected identifier (found ")")

//# Where no element may be left empty, both readings read the one that the last comma promises.
module m #(parameter int W = 1,) (input a,); endmodule
//= ModuleDecl(module m ParamPortList([ParamPort(parameter DataType(int) W 1 ,) <<>>]) PortList(Ansi [AnsiPort(input a ,) <<>>]))
//! 1:32: expected identifier (found ")")
//! 1:43: expected identifier (found ")")

//# A block that lost its `end` is told so by both.
module m; always_comb begin a = 1; endmodule
//= ModuleDecl(module m Always(always_comb Block(Assign(a = 1))))
//! 1:36: expected `end` (found "endmodule")

module m #5; endmodule
//! 1:11: expected `(` (found "5")
//! 1:14: unsupported construct starting with keyword `endmodule` (found "endmodule")

//# In an editor a second `module` more likely means a missing `endmodule`, unless both units end.
module a; module b; endmodule
//= ModuleDecl(module a) ModuleDecl(module b)
//! 1:11: expected `endmodule` (found "module")
//strict! 1:30: expected `endmodule` (found "<eof>")

module a; module b; endmodule endmodule
//= ModuleDecl(module a ModuleDecl(module b))

//# A virtual interface declaration begins no unit, so it takes no `endinterface`.
interface a; virtual interface x v; interface b; endinterface endinterface
//= ModuleDecl(interface a [DataDecl([virtual interface] DataType(x) Declarator(v)) ModuleDecl(interface b)])

//# Rival headers with one body.
`ifdef A
module m (a);
`else
module m (b);
`endif
endmodule
//= Directive(<<`ifdef A>>) Verbatim(<<module m (a);\n`else\nmodule m (b);\n`endif\nendmodule>>)

`ifdef A
module m; endmodule
`else
module m; endmodule
`endif
//= Directive(<<`ifdef A>>) ModuleDecl(module m) Directive(<<`else>>) ModuleDecl(module m) Directive(<<`endif>>)

interface i;
  modport a (input x /* a */, /* b */ y, // c
    import f, export task t(int n), clocking cb), b ();
endinterface
//= ModuleDecl(interface i Modport([ModportDecl(a [ModportPort(trailing_comment=// c input [x y] before=/* a */
//= after=/* b */ ,) ModportPort(import f ,) ModportPort(export TfPrototype(is_task t TfPorts(has_parens
//= TfArg(DataType(int) n))) ,) ModportPort(clocking cb)] ,) ModportDecl(b)]))

interface i; modport a (.x(y)); modport b (input .x(y)); endinterface
//! 1:25: expected a modport port direction (found ".")
//! 1:50: expected identifier (found ".")

default clocking cb @(posedge clk);
  default input #1step output negedge #(d);
  input #2 a, /* a */ b = top.b; // b
  inout c;
endclocking : cb
default clocking cb;
//= ClockingDecl(is_default cb SensItems(SensItem(posedge clk))
//= [ClockingDefaults(ClockingDefault(ClockingSkew(ClockingDelay(1step))) ClockingDefault(ClockingSkew(negedge
//= ClockingDelay(Paren(d))))) ClockingSignals(input ClockingSkew(ClockingDelay(2)) [ClockingSignal(a)
//= ClockingSignal(b Member(top b))] after=/* a */) trailing_comment=// b ClockingSignals(inout ClockingSignal(c))]
//= cb) ClockingDecl(is_default cb)

clocking @c; default; endclocking
//! 1:21: expected `input` or `output` after `default` (found ";")
//! 1:23: unsupported construct starting with keyword `endclocking` (found "endclocking")

clocking @c; default input; endclocking
//! 1:27: expected a clocking skew (found ";")
//! 1:29: unsupported construct starting with keyword `endclocking` (found "endclocking")

clocking @c; input #; endclocking
//! 1:21: expected a clocking skew delay (found ";")
//! 1:23: unsupported construct starting with keyword `endclocking` (found "endclocking")

clocking @c; wire w; endclocking
//! 1:14: expected a clocking item (found "wire")
//! 1:22: unsupported construct starting with keyword `endclocking` (found "endclocking")

module m; clocking @c; input a; endmodule
//= ModuleDecl(module m ClockingDecl(SensBare(c) ClockingSignals(input ClockingSignal(a))))
//! 1:33: expected `endclocking` (found "endmodule")
