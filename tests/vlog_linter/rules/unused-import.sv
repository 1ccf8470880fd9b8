=== only a declaration with no used path
package p; int a, b, c; endpackage
package q; int d; endpackage
module m;
  «import p::*;»
//! `p::*` is imported but nothing in this scope uses it
endmodule
module n;
  «import p::a, p::b,
    p::c;»␍
  import q::d, p::c;
  assign y = d;
endmodule
--- fixed
package p; int a, b, c; endpackage
package q; int d; endpackage
module m;
endmodule
module n;
  import q::d, p::c;
  assign y = d;
endmodule
=== no fix that would take a comment or code along
package p; int a, b, c; endpackage
module m;
  «import p::a;» // keep
  «import p::b;» wire w;
endmodule
module n;
  «import p::a, // why
//! `p::a`, `p::b` and `p::c` is imported but nothing in this scope uses it
    p::b, p::c;»
endmodule
=== a package of another file
module m;
  «import p::*;»
  import q::*;
  assign y = b;
endmodule
--- other
package p; int a; endpackage
package q; int b; endpackage
--- fixed
module m;
  import q::*;
  assign y = b;
endmodule
=== scopes that cannot be judged
package p; int a; endpackage
module unknown_package;
  import p::*;
  import elsewhere::*;
endmodule
module with_macro;
  import p::*;
  `USE
endmodule
package with_include;
  import p::*;
`include "classes.svh"
endpackage
