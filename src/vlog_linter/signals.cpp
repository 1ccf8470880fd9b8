#include "vlog_linter/signals.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "vlog_linter/tokens.hpp"
#include "vlog_parser/walk.hpp"
#include "vlog_semantic/semantics.hpp"

namespace vlog_linter {
namespace {

using vlog_semantic::Reference;
using vlog_semantic::Role;
using vlog_semantic::Semantics;
using vlog_semantic::SymbolId;

// Ranges that are first gathered in any order, then merged, and then asked about.
class RangeSet {
 public:
  void add(TextRange range) { ranges_.push_back(range); }

  void merge() {
    std::ranges::sort(ranges_);
    std::vector<TextRange> merged;
    for (const TextRange range : ranges_) {
      if (merged.empty() || merged.back().end < range.start) merged.push_back(range);
      merged.back().end = std::max(merged.back().end, range.end);
    }
    ranges_ = std::move(merged);
  }

  bool contains(std::uint32_t offset) const {
    const auto next = std::ranges::upper_bound(ranges_, offset, {}, &TextRange::end);
    return next != ranges_.end() && next->contains(offset);
  }

  auto begin() const { return ranges_.begin(); }
  auto end() const { return ranges_.end(); }

 private:
  std::vector<TextRange> ranges_;
};

bool takes_only_inputs(const ast::Subroutine& function) {
  const auto is_input = [](const ast::ListElem<ast::TfArg>& arg) {
    return !arg.raw() && (arg.value.direction == Kw::None || arg.value.direction == Kw::Input || arg.value.const_ref);
  };
  const auto declares_output = [](const ast::Stmt& stmt) {
    const auto* port = stmt.get_if<ast::PortDecl>();
    return port && port->direction != Kw::Input;
  };
  return std::ranges::all_of(function.header.ports.args, is_input) &&
         std::ranges::none_of(function.body, declares_output);
}

// One walk of the tree finds the signals, their drivers, and the places where a name may be either read or written.
// The references of the model then tell what is left: the reads. It walks the tree itself rather than the flat
// lists, since what a write is depends on where it stands: in which module, procedure, loop header and generate
// construct.
class Scanner final : ast::Visitor {
 public:
  explicit Scanner(const LintContext& context) : context_(context), model_(context.semantics()) {}

  Signals scan() && {
    find_pure_functions();
    for (const ast::Item& top : context_.tree().items) {
      const auto* unit = top.get_if<ast::ModuleDecl>();
      if (unit && unit->keyword != Kw::Interface) {
        scan_module(top);
      } else {
        item(top);  // it may still write a module's signal by its path
      }
    }
    if (signals_.empty()) return {};
    read_references();
    return judgeable_signals();
  }

 private:
  struct Usage {
    std::vector<Driver> drivers;
    bool is_read = false;
    bool is_connected = false;
    bool is_pure_function = false;  // it cannot write its arguments
  };

  // Where the walk stands.
  struct Place {
    bool in_module = false;
    bool declares_signals = false;  // not in a nested unit or class
    bool in_plain_always = false;
    Driver driver;  // what a write would be
  };

  void find_pure_functions() {
    for (const ast::Item& node : context_.items()) {
      const auto* function = node.get_if<ast::FunctionDecl>();
      const auto symbol = function ? model_.symbol_at(function->header.name.range.start) : std::nullopt;
      if (symbol) usage_[*symbol].is_pure_function = takes_only_inputs(*function);
    }
  }

  void scan_module(const ast::Item& module) {
    const std::size_t signals_before = signals_.size();
    place_ = {.in_module = true, .declares_signals = true};
    module_is_opaque_ = false;
    walk_children(module, *this);
    if (module_is_opaque_) signals_.resize(signals_before);
    place_ = {};
  }

  void item(const ast::Item& node) override {
    const Place outer = place_;
    place_.driver.at = node.range.start;
    place_.driver.kind = driver_kind_of(node);
    place_.driver.in_generate |= node.is<ast::GenerateRegion, ast::GenIf, ast::GenFor, ast::GenCase, ast::GenBlock>();
    place_.declares_signals &= !node.is<ast::ModuleDecl, ast::ClassDecl, ast::PropSeqDecl>();
    place_.in_plain_always = always_with(Kw::Always, node);
    scan_item(node);
    walk_children(node, *this);
    place_ = outer;
  }

  static DriverKind driver_kind_of(const ast::Item& node) {
    if (node.is<ast::ContAssign>()) return DriverKind::ContinuousAssign;
    return node.is<ast::Always>() ? DriverKind::Always : DriverKind::Other;
  }

  void scan_item(const ast::Item& node) {
    if (const auto* data = node.get_if<ast::DataDecl>()) {
      if (place_.declares_signals) declare(*data);
    } else if (const auto* assign = node.get_if<ast::ContAssign>()) {
      for (const ast::AssignPair& pair : assign->assigns) write(*pair.lhs, DriverKind::ContinuousAssign);
    } else if (const ast::Instantiation* instantiation = visit::instantiation_of(node)) {
      for (const ast::Instance& instance : instantiation->instances) connect(instance);
    } else if (const auto* gate = node.get_if<ast::GateInstantiation>()) {
      for (const ast::GateInstance& instance : gate->instances) connections_.add(instance.range);
    } else if (node.is<ast::Alias>()) {
      connections_.add(node.range);
    } else if (const auto* clocking = node.get_if<ast::ClockingDecl>()) {
      for (const ast::ClockingItem& member : clocking->items) {
        if (member.is<ast::ClockingSignals>()) hide(member.range);
      }
    } else {
      hide_if_unread(node);
    }
  }

  void stmt(const ast::Stmt& node) override {
    if (const auto* assign = node.get_if<ast::Assign>()) {
      write(*assign->lhs, place_.driver.kind);
    } else if (const auto* loop = node.get_if<ast::For>()) {
      return scan_loop(*loop);
    } else if (const auto* call = node.get_if<ast::ExprStmt>()) {
      if (!increment_target(*call->expr)) connections_.add(node.range);
    } else if (const auto* forced = node.get_if<ast::ProcAssign>()) {
      write(*forced->lhs, forced->keyword == Kw::Force ? DriverKind::Other : DriverKind::Release);
    } else if (const auto* trigger = node.get_if<ast::EventTrigger>()) {
      write(*trigger->target, DriverKind::Other);
    } else {
      hide_if_unread(node);
    }
    walk_children(node, *this);
  }

  void scan_loop(const ast::For& loop) {
    const DriverKind body_kind = place_.driver.kind;
    if (place_.in_plain_always) place_.driver.kind = DriverKind::LoopIndex;
    for (const ast::ForInit& init : loop.inits) {
      write(*init.assign.lhs, place_.driver.kind);
      expr(*init.assign.rhs);
    }
    for (const ast::ForStep& step : loop.steps) {
      if (const auto* assign = step.get_if<ast::SimpleAssign>()) write(*assign->lhs, place_.driver.kind);
      walk_children(step, *this);
    }
    place_.driver.kind = body_kind;
    if (loop.cond) expr(*loop.cond);
    stmt(*loop.body);
  }

  void expr(const ast::Expr& node) override {
    if (const ast::Expr* target = increment_target(node)) {
      write(*target, place_.driver.kind);
    } else if (const auto* call = node.get_if<ast::Call>()) {
      if (!is_pure_function(*call->callee)) connections_.add(node.range);
    } else if (node.is<ast::Verbatim, ast::ErrorText>()) {
      hide(node.range);
    }
    walk_children(node, *this);
  }

  void declare(const ast::DataDecl& decl) {
    for (const ast::Declarator& declarator : decl.declarators) {
      // The `reg q;` after `output q;` makes no symbol, nor does a repeat in the other branch of an `ifdef`.
      const std::optional<SymbolId> symbol = model_.symbol_at(declarator.name.range.start);
      if (symbol) signals_.push_back({.name = declarator.name, .symbol = *symbol, .decl = &decl});
      if (!declarator.init) continue;
      if (const auto driven = symbol ? symbol : local_symbol_at(model_, declarator.name.range.start)) {
        usage_[*driven].drivers.push_back({.at = declarator.range.start, .kind = DriverKind::Other});
      }
    }
  }

  void write(const ast::Expr& target, DriverKind kind) {
    if (!target.is<ast::Ident>()) compound_targets_.add(target.range);
    lvalue_targets(target, [&](const ast::Expr& ident, Extent extent) {
      const auto id = model_.reference_id_at(ident.range.start);
      if (!id || !model_.references[*id].resolution.is_local()) return;
      is_written_[std::to_underlying(*id)] = true;
      usage_[model_.references[*id].resolution.symbol].drivers.push_back(
          {place_.driver.at, kind, extent, place_.driver.in_generate});
    });
  }

  void connect(const ast::Instance& instance) {
    connections_.add(instance.range);
    for (const ast::ListElem<ast::Connection>& element : instance.connections) {
      const ast::Connection& connection = element.value;
      if (element.raw()) {
        hide(element.raw()->range);
      } else if (connection.is_wildcard()) {
        module_is_opaque_ = true;
      } else if (!connection.value() && !connection.is_positional()) {
        shorthand_names_.push_back(connection.name.text);
      }
    }
  }

  // `Node` is an item or a statement.
  template <class Node>
  void hide_if_unread(const Node& node) {
    const auto* directive = node.template get_if<ast::Directive>();
    module_is_opaque_ |= directive && preproc::is_include(*directive);
    if (node.template is<ast::Verbatim, ast::ErrorText>()) hide(node.range);
  }

  void hide(TextRange range) {
    if (place_.in_module) unread_.add(range);
  }

  bool is_pure_function(const ast::Expr& callee) const {
    const auto symbol =
        callee.is<ast::Ident, ast::Scoped>() ? local_symbol_at(model_, callee.range.end - 1) : std::nullopt;
    return symbol && usage_[*symbol].is_pure_function;
  }

  void read_references() {
    connections_.merge();
    compound_targets_.merge();
    for (const vlog_semantic::ReferenceId id : model_.references.ids()) {
      const Reference& reference = model_.references[id];
      if (!reference.resolution.is_local() || reference.role == Role::Declaration) continue;
      if (is_written_[std::to_underlying(id)]) continue;
      // In `assign g.w = 1;` only `g` counts as written, yet `w` is not read.
      const bool in_target = reference.role == Role::Member && compound_targets_.contains(reference.range.start);
      Usage& usage = usage_[reference.resolution.symbol];
      (in_target || connections_.contains(reference.range.start) ? usage.is_connected : usage.is_read) = true;
    }
  }

  // The names in directives, macro uses, attributes and unread text, ascending.
  std::vector<std::string_view> hidden_names() {
    const std::span<const std::string_view> raw = context_.raw_words();
    std::vector<std::string_view> names(raw.begin(), raw.end());
    unread_.merge();
    for (const TextRange range : unread_) {
      for (const Token& token : tokens_in(context_, range)) {
        if (token.is(TokenKind::Ident)) names.push_back(context_.tokens().text(token));
      }
    }
    std::ranges::sort(names);
    return names;
  }

  Signals judgeable_signals() {
    const std::vector<std::string_view> hidden = hidden_names();
    std::erase_if(signals_, [&](const Signal& signal) { return std::ranges::binary_search(hidden, signal.name.text); });
    std::ranges::sort(shorthand_names_);
    for (Signal& signal : signals_) {
      Usage& usage = usage_[signal.symbol];
      signal.drivers = std::move(usage.drivers);
      signal.is_read = usage.is_read;
      signal.is_connected = usage.is_connected || std::ranges::binary_search(shorthand_names_, signal.name.text);
    }
    return {std::move(signals_)};
  }

  const LintContext& context_;
  const Semantics& model_;
  Place place_;
  bool module_is_opaque_ = false;

  std::vector<Signal> signals_;
  base::Table<SymbolId, Usage> usage_{model_.symbols.size()};
  std::vector<bool> is_written_ = std::vector<bool>(model_.references.size());  // by ReferenceId
  RangeSet connections_;
  RangeSet compound_targets_;
  RangeSet unread_;
  std::vector<std::string_view> shorthand_names_;  // the `a` of `.a`
};

}  // namespace

Signals Signals::of(const LintContext& context) { return Scanner(context).scan(); }

std::optional<SymbolId> local_symbol_at(const Semantics& model, std::uint32_t offset) {
  const Reference* reference = model.reference_at(offset);
  if (!reference || !reference->resolution.is_local()) return std::nullopt;
  return reference->resolution.symbol;
}

bool is_signal(const Semantics& model, SymbolId symbol) {
  using enum vlog_semantic::SymbolKind;
  return is_any_of(model.symbols[symbol].kind, Port, Net, Var);
}

bool intentionally_unused(std::string_view name) {
  return name.starts_with('_') || !std::ranges::search(name, std::string_view("unused"), {}, base::to_lower).empty();
}

}  // namespace vlog_linter
