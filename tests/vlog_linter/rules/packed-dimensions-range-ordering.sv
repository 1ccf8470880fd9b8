=== counting upwards
logic «[0:7]» a, a2;
//! packed dimension counts upwards; write it as `[N-1:0]`
logic «[0:N-1]» b;
typedef struct packed { logic «[1:2]» f; } s_t;
module m #(parameter logic «[0:3]» P = 0) (input «[0:1]» i);
  function logic «[0:1]» f(input logic «[0:1]» x); endfunction
  initial begin
    bit «[0:3]» k;
  end
endmodule
=== counting downwards, one bit, values that are not known, and unpacked dimensions
logic [7:0] a;
logic [0:0] b;
logic [1:N] c;
logic [0:-3] d;
logic [+0:7] e;
logic [(0):7] f;
logic m [0:7];
