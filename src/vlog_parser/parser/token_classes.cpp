#include "vlog_parser/parser/token_classes.hpp"

#include "vlog_parser/defines.hpp"

namespace vlog_parser::parser {

bool is_sync_stop(const Token& token) {
  using enum Kw;
  // An interface class is an ordinary member of a package or module.
  if (token.is(Interface)) return !next_of(token).is(Class);
  return is_any(token, End, Join, JoinAny, JoinNone, Endcase, Endtask, Endfunction, Endclass, Endgenerate, Endclocking,
                Endtable, Endspecify, Endchecker, Endconfig, Endprimitive, Module, Macromodule, Endmodule, Program,
                Endprogram, Package, Endpackage, Endinterface);
}

}  // namespace vlog_parser::parser
