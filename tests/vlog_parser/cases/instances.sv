m #(8, int, .W(4)) u ((* keep *) .a(x), .b(), .c, .*), // a
  v (a, , b);
//= Instantiation(m ParamAssignments([Connection(8 ,) Connection(TypeExpr(DataType(int)) ,) Connection(W 4)])
//= [Instance(trailing_comment=// a u [Connection(a x ,) <<(* keep *)>> Connection(b EmptyExpr ,) Connection(c ,)
//= Connection(*)]) Instance(v ordered [Connection(a ,) Connection(,) Connection(b)])])

m #(/* a */) u (/* b */), v (.x(/* c */), . /* d */ y /* e */ (/* f */ z /* g */) /* h */, // i
  .w(w) // j
) /* k */;
//= Instantiation(m ParamAssignments(empty_comments=/* a */) [Instance(u ordered empty_comments=/* b */) Instance(v
//= [Connection(x EmptyExpr(comments=/* c */) ,) Connection(y after_dot=/* d */ before_open=/* e */ after_open=/* f */
//= before_close=/* g */ z ,) closing_comments=/* h */ trailing_comment=// i Connection(w w) closing_comments=// j])]
//= before_semi=/* k */)

m u (
`ifdef A
  .a(a),
`endif
  // last
);
//= Instantiation(m Instance(u Connection(a a ,) [ListDirective(<<`ifdef A>> index=0) ListDirective(<<`endif>>
//= closing_comments=// last index=1)]))

m u (.d(
`ifdef A
  a
`else
  b // inside
`endif
));
//= Instantiation(m Instance(u Connection(d Verbatim(<<`ifdef A\n  a\n`else\n  b // inside\n`endif>>))))

m u (a, );
//= Instantiation(m Instance(u ordered Connection(a ,)))
//strict= Instantiation(m Instance(u ordered [Connection(a ,) Connection]))

m u (.a(x), );
//= Instantiation(m Instance(u Connection(a x ,)))
//! 1:11: expected a connection after `,`

m u (.a(x) .b(y), .3
  .c(z));
//= Instantiation(m Instance(u [Connection(a x) Connection(b y ,) <<.3>> Connection(c z)]))
//! 1:12: expected `,` or `)` (found ".")
//! 1:20: expected identifier (found "3")

module top;
  m u (.a(x), .
endmodule
//= ModuleDecl(module top Instantiation(m Instance(u [Connection(a x ,) <<.>>])))
//! 2:15: expected a name after `.`

m u (.a(x
     .b(y)
);
//= Instantiation(m Instance(u [<<.a(x>> Connection(b y)]))
//! 1:8: unclosed `(` in a port or parameter connection (found "(")

//# A connection that is still open must not swallow the next instance.
m u (.a(x
v (.b(y));
wire w;
//= Instantiation(m Instance(u <<.a(x>>)) ErrorText(<<v (.b(y));>>) DataDecl(wire Declarator(w))
//! 1:8: unclosed `(` in a port or parameter connection (found "(")
//! 2:1: expected declaration or instantiation (found "v")

m #5 u (a); m u (a), v;
//! 1:4: expected `(` (found "5")
//! 1:23: expected `(` (found ";")

bind top.u[2] chk c (.*); bind cpu : top.c0, \c+1 .x chk c ();
//= BindDirective([PathSegment(top) PathSegment(u 2)] Instantiation(chk Instance(c Connection(*))))
//= BindDirective(PathSegment(cpu) [top.c0 \c+1 .x] Instantiation(chk Instance(c ordered)))

bufif1 (strong0, weak1) #(1, 2:3:4) b (o, , en), (p, q, r); pullup (pull1) (w); not #(/* a */ 1 /* b */) (y, a); buf #d (y, a);
//= GateInstantiation(bufif1 DriveStrength(strong0 weak1) [DelayValue(1) DelayValue(MinTypMax(2 3 4))] [GateInstance(b
//= [o EmptyExpr en]) GateInstance([p q r])]) GateInstantiation(pullup DriveStrength(pull1) GateInstance(w))
//= GateInstantiation(not DelayValue(Paren(1 open_comments=/* a */ close_comments=/* b */)) GateInstance([y a]))
//= GateInstantiation(buf DelayValue(d) GateInstance([y a]))

wire w; assign (strong0, 1) a = b; assign #(1, 2) a = b; assign #(1:2) a = b; and g[1:0] (y, a);
//! 1:26: expected a drive strength (found "1")
//! 1:51: a multi-value delay list is only allowed on a gate instantiation (found "a")
//! 1:70: expected `:` (found ")")
//! 1:84: expected `(` (found "[")
