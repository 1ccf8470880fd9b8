=== any kind of unit, letter for letter
--- path rtl/Top.sv
interface «top»; endinterface
//! interface `top` does not match file name `Top.sv`
=== also in a file with a syntax error
--- path top.gen.sv
--- broken
macromodule «top»; assign = ; endmodule
//! macromodule `top` does not match file name `top.gen.sv`
=== a match, beside a package and a class
--- path rtl/top.v
package p; endpackage
class c; endclass
module top; endmodule
=== two units
--- path top.sv
module a; endmodule
interface b; endinterface
=== a name that a macro supplies
--- path top.sv
module `NAME; endmodule
=== an escaped name
--- path top.sv
module \top+1 ; endmodule
=== no path
module a; endmodule
