// The transmitter behind a queue, so that a short burst is taken at once.
module uart #(parameter int ClocksPerBit=4)(input logic clk,input logic rst_n,input logic valid,output logic ready,input logic [7:0] data,output logic tx);

logic queued_valid,queued_ready;
logic [7:0] queued_data;


byte_fifo #(.AddrBits(2)) u_queue(.clk(clk),.rst_n(rst_n),.in_valid(valid),.in_ready(ready),.in_data(data),
  .out_valid(queued_valid),.out_ready(queued_ready),.out_data(queued_data));

uart_tx #(.ClocksPerBit(ClocksPerBit)) u_tx (
.clk, .rst_n,
.valid(queued_valid),
.ready(queued_ready),
.data(queued_data), // held until the frame is loaded
.tx
);
endmodule
