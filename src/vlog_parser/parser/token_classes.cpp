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

RegionStep region_step(const Token& token) {
  if (!token.is(TokenKind::Directive)) return RegionStep::None;
  const std::string_view word = directive_word(token.text());
  if (word == "ifdef" || word == "ifndef") return RegionStep::Opens;
  if (word == "else" || word == "elsif") return RegionStep::Continues;
  return word == "endif" ? RegionStep::Closes : RegionStep::None;
}

}  // namespace vlog_parser::parser
