module expressions;
  assign a = -b + ~&c * (d - - -e) ** 2;
  assign a = x[i+1] + x[W-1:0] + x[2*(n+1)+:8] + x[i == 0 ? j : k] + x[a<<2 & mask] + x[i- -1];
  assign a = sel ? {b, c[3:0]} : {4{1'b0}};
  assign a = {<<8{data}} ^ {>>{b, c with [0+:n]}};
  assign a = pkg::value + top.u[1].x + $bits(logic [7:0]) + int'(x) + 8'(y) + `WIDTH + 8'h`ONES;
  assign a = t'{1, 2} == '{a: 1, default: '0} || '{2{x}} inside {1, [2:5]};
  assign a = f() + g(1, , 3) + h(.x(1), .y()) + `CALL(a,b) + `BARE (c);
  assign a = \bus[0] [1] + (1:2:3);
  assign request_is_granted =
    upstream_request_is_valid && !downstream_fifo_is_almost_full && credit_count != 0;
  assign next_state_of_the_arbiter =
    (upstream_request_is_valid_and_granted && !downstream_fifo_is_almost_full) ||
      (remaining_credit_count != 0 && downstream_link_is_trained);
  assign selected_payload_of_the_channel =
    channel_select_is_the_primary_one
      ? payload_of_the_primary_channel
      : payload_of_the_secondary_channel;
  assign packed_header_of_the_request =
    {
      request_address_in_the_target_space,
      request_length_in_bytes,
      request_identifier,
      request_is_posted
    };
  initial begin
    copy = new original;
    q = items.find(x) with (x > 0);
    db#(int)::set(null, "*", "width", 8);
    count++;
    --count;
    report_a_long_list_of_arguments(
      the_first_of_the_arguments,
      the_second_of_the_arguments,
      .third(the_last_of_the_arguments)
    );
  end
endmodule
