=== each after the first
module a; endmodule
module «b»; endmodule
module «c»; endmodule
//! module `c` is the file's second declaration; `a` is the first
=== other units do not count
interface i; endinterface
module a; endmodule
program p; endprogram
macromodule mm; endmodule
package q; endpackage
=== a file with a syntax error
--- broken
module a; assign = ; endmodule
module b; endmodule
