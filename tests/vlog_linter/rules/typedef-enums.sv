=== ports, variables and members, each once
module m(input enum logic {X, Y} «p»);
//! `p` is declared with an anonymous enum; name it with `typedef`
  enum {A, B} «s», «t»;
  struct { enum {C} «e»; } x, y;
  typedef struct { enum {D} «f»; } s_t;
  initial begin enum {E} «v»; end
endmodule
=== a named type
typedef enum {A} state_t;
state_t s;
