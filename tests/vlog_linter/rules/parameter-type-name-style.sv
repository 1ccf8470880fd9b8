=== in modules and classes
module m #(parameter type «T» = int, «U» = bit, parameter int W = 8, X = 1);
//! type parameter `T` is not lower_snake_case ending in `_t`
endmodule
class c #(type «REQ» = int); endclass
=== fitting names, and those of a body
module m #(type data_t = int);
  localparam type T = int;
endmodule
