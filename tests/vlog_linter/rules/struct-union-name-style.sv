=== struct and union typedefs
typedef struct { int a; } «Pkt»;
//! struct `Pkt` is not lower_snake_case ending in `_t`
package p;
  typedef union packed { logic [1:0] a; } «Word»;
//! union `Word` is not lower_snake_case ending in `_t`
endpackage
class c; typedef struct { int a; } «Inner»; endclass
=== names that fit, other typedefs, and typedefs of procedural code
typedef struct packed { logic a; } pkt_t;
typedef pkt_t Pkt;
typedef enum {A} State;
module m;
  initial begin
    typedef struct { int a; } Local;
  end
endmodule
typedef struct { int a; } \Escaped ;
=== a pattern of the project's
--- option style_regex = "t_\w+"
typedef struct { int a; } t_pkt;
typedef struct { int a; } «pkt_t»;
//! struct `pkt_t` does not match `t_\w+`
