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
    cp_napot_addr_modes: coverpoint $clog2(pmp_addr_napot_valid[region_index])
      iff ($onehot(pmp_addr_napot_valid[region_index])) {
      bins napot_addr[] = {[0:31]};
    }
    cp_warl_check_pmpcfg:
      coverpoint g_pmp_fcov_signals.g_pmp_region_fcov[region_index].fcov_warl_check_pmpcfg;
    pmp_iside_priv_bits_cross:
      cross cp_region_priv_bits, cp_req_type_iside, cp_priv_lvl_iside, pmp_iside_req_err
      iff (g_pmp_fcov_signals.g_pmp_region_fcov[region_index].fcov_pmp_region_ichan_access);
  endgroup : cg

  covergroup sampled with function sample(int value);
    coverpoint value {}
  endgroup
endclass : packet

function void packet::check(output int errors);
endfunction
