=== blocks, prototypes and definitions outside the class
class c;
  constraint «AddrRange» { a < 4; }
//! constraint `AddrRange` is not lower_snake_case ending in `_c`
  constraint «c»;
endclass
constraint c::«later» { a > 0; }
=== the wording follows whether the option is set, not its value
--- option pattern = "([a-z0-9]+_)+c"
class c;
  constraint «addr_c1» { a < 4; }
//! constraint `addr_c1` does not match `([a-z0-9]+_)+c`
endclass
=== fitting and escaped names
class c;
  constraint addr_range_c { a < 4; }
  constraint \AddrRange ;
endclass
