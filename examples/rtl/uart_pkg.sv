// What the transmitter and its test bench agree on.
package uart_pkg;
localparam int DataBits=8;
localparam int FrameBits = DataBits+3; // start, data, parity, stop

typedef logic [DataBits-1:0] data_t;

function automatic logic even_parity(input logic[DataBits-1:0] data);
return ^data;
endfunction
endpackage
