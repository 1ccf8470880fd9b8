=== any kind of unit
module «Top»; endmodule
//! module `Top` is not lower_snake_case
interface «Bus_if»; endinterface
//! module `Bus_if` is not lower_snake_case
=== fitting, escaped and macro names
module top_2; endmodule
module \Top ; endmodule
module `NAME; endmodule
