#include "vlog_parser/parser/token_classes.hpp"

#include <array>
#include <utility>

#include "vlog_parser/defines.hpp"

namespace vlog_parser::parser {

bool is_sync_stop(const Token& token) {
  using enum Kw;
  // By keyword, one read for the long list; `Kw::None`, which every other token gives, is no stop.
  static constexpr std::array<bool, 256> Stops = [] {
    std::array<bool, 256> stops{};
    for (const Kw keyword :
         {End,         Join,        JoinAny,  JoinNone,   Endcase,    Endtask,    Endfunction,  Endclass,
          Endgenerate, Endclocking, Endtable, Endspecify, Endchecker, Endconfig,  Endprimitive, Module,
          Macromodule, Endmodule,   Program,  Endprogram, Package,    Endpackage, Endinterface})
      stops[std::to_underlying(keyword)] = true;
    return stops;
  }();
  // An interface class is an ordinary member of a package or module.
  if (token.is(Interface)) return !next_of(token).is(Class);
  return Stops[std::to_underlying(token.kw())];
}

}  // namespace vlog_parser::parser
