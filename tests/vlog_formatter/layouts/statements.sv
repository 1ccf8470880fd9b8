module statements;
  always_ff @(posedge clk iff en or negedge rst_n)
    if (!rst_n) q <= '0;
    else if (en) q <= #1 d;
    else ;

  always @(*) begin : comb
    int local_copy = 0;
    unique case (op) inside
      ADD, [1:3]: y = a + b;
      MUL: begin
        y *= b;
      end

      SHIFT:
        if (left) y = a << b;
        else y = a >> b;
      ROTATE: if (RV32B != RV32BNone) adder_op_a_shift1 = 1'b1;
      ROTATE_WITH_A_NAME_THAT_IS_LONG:
        if (rotation_is_enabled_for_this_core) rotated_result_of_the_operands = a >>> b;
      default ;
    endcase
    if (upstream_request_is_valid_and_granted &&
        !downstream_fifo_is_almost_full &&
        remaining_credit_count != 0) begin
      send = 1'b1;
    end else begin
    end
    if (upstream_request_is_valid_and_granted && !downstream_fifo_is_almost_full)
      remaining_credit_count = 0;
  end : comb

  always @* y = a;
  always @(a, b) @top.ready y = a;

  initial begin
    forever #5 clk = ~clk;
    for (int i = 0, j = 1; i < N; i++, j += 2) continue;
    for (;;) break;
    for (int index_into_the_table = 0;
        index_into_the_table < number_of_table_entries;
        index_into_the_table++) begin
      (* full_case *)
      randcase
        1: x = 0;
      endcase
    end
    foreach (memory[i, , k]) memory[i][0][k] = 0;
    while (busy) @(posedge clk);
    do begin
      #1;
    end while (busy);
    do n--;
    while (n > 0);
    fork : workers
      wait (done);
      wait (ready) -> started;
      ->> #1 stopped;
    join_any
    wait fork;
    disable fork;
    disable top.workers;
    last: force a = 1;
    release a;
    `uvm_info("ID", "text", UVM_LOW)
    `CHECK(a);
  end

  initial
    randsequence (main)
      main : setup body done;
      body : read := 3 | write := 1 { writes++; };
      read : if (empty) fill else pop(2);
      int pick(int n) : repeat (n) read | rand join (0.5) read write;
      mode : case (kind)
          0, 1: read;
          default: write;
        endcase;
      the_longest_production : the_first_of_the_long_rules
        | the_second_of_the_long_rules
        | the_third_of_the_long_rules {};
    endsequence
endmodule
