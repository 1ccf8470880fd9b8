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
module m(output y);
  «import p::*;»
  import q::*;
  assign y = b;
endmodule
--- other
package p; int a; endpackage
package q; int b; endpackage
--- fixed
module m(output y);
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
=== uses the scope's own references do not show
package p; typedef int word_t; int b; endpackage
class box #(type T = int); endclass
module in_a_type_list;
  import p::*;
  box #(word_t) boxed;
endmodule
module in_verbatim_text;
  import p::*;
  specify
    specparam T = b;
  endspecify
endmodule
package passes_it_on;
  import p::*;
  export p::*;
endpackage
=== a header that imports for the files that include it
import p::*;
typedef int word_t;
--- other
package p; int a; endpackage
=== a name that nothing explains may come from a package of another file
module m;
  import p::*;
  assign y = b;
endmodule
--- other
package p; int a; endpackage
=== the last line of a file without a final line break
package p; int a; endpackage
module m; endmodule
«import p::*;»∎
--- fixed
package p; int a; endpackage
module m; endmodule
