// Modports and clocking blocks.
#include "vlog_formatter/format/fmt.hpp"

namespace vlog_formatter {

Doc Fmt::layout(const ast::Modport& modport) const {
  const auto entry_of = [&](const ast::ModportPort& port) {
    return entry(port.meta, modport_port(port), comma_if(port.comma));
  };
  Doc doc = "modport";
  for (const ast::ModportDecl& decl : modport.decls) {
    const Comment* const trailing = decl.meta->trailing_comment;
    const bool last = &decl == &modport.decls.back();
    const bool own_line = &decl != modport.decls.data() && !decl.meta->leading_comments.empty();
    append(doc, own_line ? Hard : " ", leading_from(*decl.meta), named(decl.name), gap(decl.before_open, " "),
           list(decl.ports, {.dangling = decl.before_close}, entry_of), inline_then(decl.meta->closing_comments, None),
           last ? None : ",", after_code(trailing), trailing && !last ? Hard : None);
  }
  return concat(doc, ";");
}

Doc Fmt::modport_port(const ast::ModportPort& port) const {
  Doc doc = concat(word_then(port.keyword, port.after_keyword), port.prototype ? tf_header(*port.prototype) : None);
  for (std::size_t i = 0; i < port.names.size(); ++i) {
    append(doc, i > 0 ? comma_between(port.comma_comments[i - 1]) : None, named(port.names[i]));
  }
  return doc;
}

Doc Fmt::layout(const ast::ClockingDecl& clocking) const {
  const Doc head =
      concat(clocking.is_default ? "default " : None, "clocking", spaced(clocking.after_keyword), named(clocking.name));
  if (!clocking.has_body()) return concat(head, semi(clocking.before_semi));
  const Doc items = sequence(clocking.items, [&](const ast::ClockingItem& item) {
    return concat(item.visit([&](const auto& node) { return layout(node); }), semi(item.before_semi));
  });
  return concat(head, clocking.name ? spaced(clocking.before_at) : tight(clocking.before_at),
                sens_list(*clocking.event), semi(clocking.before_semi), body(items, clocking.before_end), "endclocking",
                label_tail(clocking.end_label));
}

// `posedge #1`
Doc Fmt::clocking_skew(const ast::ClockingSkew& skew) const {
  if (!skew.delay) return skew.edge;
  const ast::ClockingDelay& delay = *skew.delay;
  return concat(skew.edge, gap(skew.before_hash, skew.edge == Kw::None ? None : " "), "#", gap(delay.after_hash, None),
                delay.value ? expr(delay.value) : named(delay.token));
}

Doc Fmt::clocking_default(Kw direction, const ast::ClockingDefault* part) const {
  if (!part) return None;
  return concat(gap(part->before_keyword, " "), direction, gap(part->after_keyword, " "), clocking_skew(part->skew));
}

Doc Fmt::layout(const ast::ClockingDefaults& defaults) const {
  return concat("default", clocking_default(Kw::Input, defaults.input), clocking_default(Kw::Output, defaults.output));
}

Doc Fmt::layout(const ast::ClockingSignals& signals) const {
  Doc doc = word_then(signals.direction, signals.after_direction);
  if (signals.skew) append(doc, clocking_skew(*signals.skew), spaced(signals.after_skew));
  for (std::size_t i = 0; i < signals.signals.size(); ++i) {
    const ast::ClockingSignal& signal = signals.signals[i];
    append(doc, i > 0 ? comma_between(signals.comma_comments[i - 1]) : None, named(signal.name),
           eq_default({}, signal.value));
  }
  return doc;
}

}  // namespace vlog_formatter
