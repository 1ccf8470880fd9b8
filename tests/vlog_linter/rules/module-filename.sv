=== any kind of unit, letter for letter
--- path rtl/Top.sv
interface «top»; endinterface
//! interface `top` does not match file name `Top.sv`
=== also in a file with a syntax error
--- path top.gen.sv
--- broken
module «top»; assign = ; endmodule
=== a match
--- path rtl/top.v
package p; endpackage
module top; module inner; endmodule endmodule
=== two units
--- path top.sv
module a; endmodule
interface b; endinterface
=== a name that a macro supplies
--- path top.sv
module `NAME; endmodule
=== no path
module a; endmodule
