// The dispatch on the kinds of items, and the items that take one line.
#include "vlog_formatter/format/fmt.hpp"

namespace vlog_formatter {

Doc Fmt::item_kind(const ast::Item& item, Level level) const {
  return item.visit([&](const auto& node) {
    if constexpr (requires { layout(node, level); }) {
      return layout(node, level);
    } else if constexpr (requires { declaration(node); }) {
      return concat(declaration(node), ";");
    } else {
      return layout(node);
    }
  });
}

Doc Fmt::layout(const ast::MacroCall& call) const { return concat(stored(call.text), call.has_semi ? ";" : None); }

Doc Fmt::layout(const ast::ElabTask& task) const { return concat(expr(task.call), ";"); }

Doc Fmt::layout(const ast::Import& import) const { return concat("import ", join_paths(import.paths), ";"); }

Doc Fmt::layout(const ast::Export& exported) const { return concat("export ", join_paths(exported.paths), ";"); }

Doc Fmt::layout(const ast::TimeUnit& unit) const { return concat(Doc::text(unit.text), ";"); }

Doc Fmt::layout(const ast::Always& always) const { return body_after(always.keyword, *always.stmt); }

Doc Fmt::layout(const ast::Initial& initial) const { return body_after("initial", *initial.stmt); }

Doc Fmt::layout(const ast::Final& final) const { return body_after("final", *final.stmt); }

Doc Fmt::layout(const ast::Genvar& genvar) const { return concat("genvar ", join_names(genvar.names), ";"); }

Doc Fmt::layout(const ast::Defparam& defparam) const {
  const auto assignment = [&](const ast::DefparamPair& pair) {
    return concat(indent(gap(pair.before, " ")), expr(pair.target), " = ", expr(pair.value), gap(pair.after, None));
  };
  return concat("defparam", join(defparam.pairs, ",", assignment), ";");
}

Doc Fmt::layout(const ast::Alias& alias) const {
  return concat("alias ", join(alias.nets, " = ", [&](const ast::Expr* net) { return expr(net); }), ";");
}

}  // namespace vlog_formatter
