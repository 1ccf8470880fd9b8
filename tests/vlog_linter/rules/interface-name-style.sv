=== interfaces, and only they
interface «bus»; endinterface
//! interface `bus` is not lower_snake_case ending in `_if`
interface bus_if; endinterface
interface class Shape; endclass
module Top; endmodule
program Prog; endprogram
=== a pattern of the project's
--- option style_regex = "I[A-Z]\w*"
interface IBus; endinterface
interface «bus_if»; endinterface
//! interface `bus_if` does not match `I[A-Z]\w*`
=== escaped names and names that a macro supplies
interface \Bus ; endinterface
interface `NAME; endinterface
