// A queue of 2**AddrBits bytes, with a valid/ready handshake on both sides.
module byte_fifo #(parameter int AddrBits=2) (
  input logic clk, input logic rst_n,
  input logic in_valid,
  output logic in_ready,
  input logic [7:0] in_data,
  output logic out_valid,
  input logic out_ready,
  output logic [7:0] out_data
);
    logic [7:0] slots[2**AddrBits];
    logic [AddrBits:0] head,tail; // one bit more than an address tells full from empty

    assign in_ready=(head^tail)!={1'b1,{AddrBits{1'b0}}};
    assign out_valid = head!=tail;
    assign out_data  = slots[tail[AddrBits-1:0]];

    always_ff @(posedge clk or negedge rst_n)
    begin
        if(!rst_n) begin head<='0; tail<='0; end
        else begin
            if (in_valid&&in_ready) head<=head+1'b1;
            if (out_valid&&out_ready) tail<=tail+1'b1;
        end
    end

    always_ff @(posedge clk)
        if (in_valid && in_ready) slots[head[AddrBits-1:0]]<=in_data;
endmodule
