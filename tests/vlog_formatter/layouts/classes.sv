virtual class packet #(type T = int, int N = 4) extends base #(T, .N(N)) implements a, b;
  rand bit [7:0] length;
  extern protected function void check(output int errors);
  pure virtual task send();
  extern constraint legal;
  constraint none {}
  constraint sizes {
    soft length inside {[1:64]};
    length dist {1 := 2, [2:8] :/ 1, 9};

    short_packet -> length < 8;
    long_packet -> {
      length > 32;
    }
    if (a) length == 1;
    else if (b) {
      length == 2;
    } else {
      disable soft length;
    }
    foreach (data[i]) data[i] != 0;
    unique {a, b};
    solve kind, mode before length;
  }

  function new();
    ok = randomize() with {length < 5;};
    ok = randomize() with {
      length < 5;
      kind == READ;
    };
  endfunction

  covergroup cg(ref int len) @(posedge clk);
    option.per_instance = 1;
    coverpoint op;
    cp_len: coverpoint len iff (valid) {
      wildcard bins low[4] = {[0:15]} with (item % 2) iff (on);
      bins walk = (0 => 1, 2 => 3), (3[*2:4] => 0);
      illegal_bins rest = default;
      bins others = default sequence;
    }
    x_len_op: cross cp_len, op {
      option.weight = 0;
      ignore_bins idle = binsof(cp_len.low) && (!binsof(op) intersect {NOP} || binsof(op.wr));
    }
  endgroup : cg

  covergroup sampled with function sample(int value);
    coverpoint value {}
  endgroup
endclass : packet

function void packet::check(output int errors);
endfunction
