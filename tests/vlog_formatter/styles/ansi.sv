module top #(parameter Width = 8) (input logic clk, output logic [Width-1:0] q);
    fifo #(.Width(8)) u_fifo (.clk(clk), .rst_n(rst_n));
    always @(posedge clk)
    begin
        if (a)
        begin : reset
            q <= 0;
        end : reset
        else if (b)
        begin
            q <= 1;
        end
        else
        begin
            q <= d;
        end
    end
endmodule
