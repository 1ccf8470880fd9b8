=== names that differ from the variable's
class env extends uvm_env;
  my_driver drv;
  function void build_phase(uvm_phase phase);
    drv = my_driver::type_id::create(«"driver"», this);
//! `type_id::create` is given the name "driver" but assigned to `drv`
    this.mon = my_monitor::type_id::create(.parent(this), .name(«"monitor"»));
//! `type_id::create` is given the name "monitor" but assigned to `mon`
    begin
      my_seq seq = my_seq::type_id::create(«"sequence"»);
//! `type_id::create` is given the name "sequence" but assigned to `seq`
    end
  endfunction
  static function env make();
    env e;
    e = type_id::create(«"env"»);
    return e;
  endfunction
endclass
module m;
  cfg_t c = cfg_t::type_id::create(«"config"»);
endmodule
=== names that match, and what is not compared
class env extends uvm_env;
  function void build_phase(uvm_phase phase);
    drv = my_driver::type_id::create("drv", this);
    \mon = my_monitor::type_id::create("monitor", this);
    agents[i] = my_agent::type_id::create("agent", this);
    env.agent = my_agent::type_id::create("agent", this);
    drv = my_driver::type_id::create($sformatf("drv_%0d", i), this);
    drv = my_driver::type_id::create(name, this);
    drv = my_driver::type_id::create("dr\v", this);
    drv = my_driver::type_id::create();
    drv = (my_driver::type_id::create("driver", this));
    drv = factory.create("driver", this);
    drv <= my_driver::type_id::create("driver", this);
    `DRV = my_driver::type_id::create("driver", this);
  endfunction
endclass
