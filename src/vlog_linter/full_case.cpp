#include "vlog_linter/full_case.hpp"

#include <algorithm>
#include <bitset>
#include <limits>

#include "base/text.hpp"
#include "vlog_linter/decls.hpp"
#include "vlog_linter/literal.hpp"
#include "vlog_linter/signals.hpp"
#include "vlog_semantic/semantics.hpp"

namespace vlog_linter {
namespace {

using Width = std::optional<std::uint64_t>;

constexpr std::uint32_t MaxLabelBits = 8;

// The size of the labels, when they are sized literals of one size that list all its values.
Width enumerated_width(ast::List<ast::CaseItem> items) {
  std::uint32_t size = 0;
  std::bitset<1 << MaxLabelBits> listed;
  for (const ast::CaseItem& item : items) {
    for (const ast::ExprItem& label : item.labels) {
      const auto number = label.expr->get_if<ast::Number>();
      const auto literal = number ? literal::parse(number->text) : std::nullopt;
      if (!literal || literal->size == 0 || literal->size > MaxLabelBits) return std::nullopt;
      if (size != 0 && literal->size != size) return std::nullopt;
      size = literal->size;
      const auto value = base::parse_unsigned(literal->packed_digits(), literal->radix());
      if (!value || *value >> size != 0) return std::nullopt;
      listed.set(*value);
    }
  }
  return listed.count() == std::size_t{1} << size ? Width(size) : std::nullopt;
}

Width declared_width(const ast::DataType& type, ast::List<ast::Dim> unpacked) {
  const bool is_vector = type.name.text.empty() ? !type.enum_type() && !type.struct_type()
                                                : vlog_semantic::is_any_of(type.keyword, Kw::Bit, Kw::Reg, Kw::Logic);
  if (!is_vector || !unpacked.empty() || type.packed_dims.size() > 1) return std::nullopt;
  if (type.packed_dims.empty()) return 1;

  const ast::Dim& dim = type.packed_dims.front();
  if (!dim.right) return std::nullopt;
  const auto left = literal::decimal_value(*dim.left), right = literal::decimal_value(*dim.right);
  if (!left || !right || std::max(*left, *right) > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return std::max(*left, *right) - std::min(*left, *right) + 1;
}

// An ANSI port with neither direction nor type continues the one before, which this does not follow.
bool continues_previous_port(const ast::AnsiPort* port) {
  return port && port->direction == Kw::None && port->net_type == Kw::None && port->data_type.is_implicit();
}

std::map<std::uint32_t, Width> declared_widths(const LintContext& context) {
  std::map<std::uint32_t, Width> widths;
  walk_declared_types(context, [&](const DeclaredType& declared) {
    if (declared.is_member) return;
    widths[declared.name.range.start] = continues_previous_port(declared.ansi_port)
                                            ? std::nullopt
                                            : declared_width(declared.type, declared.unpacked_dims);
  });
  return widths;
}

// `input [1:0] s; wire [1:0] s;` declares one signal twice, and so do the two branches of an `ifdef`.
Width agreed_width(const vlog_semantic::Semantics& model, vlog_semantic::SymbolId symbol,
                   const std::map<std::uint32_t, Width>& declared) {
  std::vector<Width> widths;
  const auto add = [&](TextRange name) {
    if (const auto found = declared.find(name.start); found != declared.end()) widths.push_back(found->second);
  };
  add(model.symbols[symbol].name_range);
  for (const vlog_semantic::ReferenceId id : model.references_of(symbol)) add(model.references[id].range);
  if (widths.empty() || std::ranges::adjacent_find(widths, std::not_equal_to()) != widths.end()) return std::nullopt;
  return widths.front();
}

}  // namespace

bool FullCases::covers_every_path(const ast::Case& choice) {
  if (has_default(choice)) return true;
  if (choice.keyword != Kw::Case || choice.inside) return false;
  const Width width = enumerated_width(choice.items);
  return width && width == width_of(*choice.selector);
}

Width FullCases::width_of(const ast::Expr& selector) {
  if (const auto* concat = selector.get_if<ast::Concat>()) {
    std::uint64_t sum = 0;
    for (const ast::ExprItem& item : concat->items) {
      const Width width = width_of(*item.expr);
      if (!width) return std::nullopt;
      sum += *width;
    }
    return sum;
  }
  if (!plain_name(selector)) return std::nullopt;
  const auto symbol = local_symbol_at(context_.semantics(), selector.range.start);
  return symbol ? width_of(*symbol) : std::nullopt;
}

Width FullCases::width_of(vlog_semantic::SymbolId symbol) {
  const vlog_semantic::Semantics& model = context_.semantics();
  if (!is_signal(model, symbol)) return std::nullopt;
  if (!declared_) declared_ = declared_widths(context_);
  const auto [entry, is_new] = known_.try_emplace(symbol);
  if (is_new) entry->second = agreed_width(model, symbol, *declared_);
  return entry->second;
}

}  // namespace vlog_linter
