#include "vlog_refactor/extract/flow.hpp"

#include <algorithm>
#include <set>
#include <span>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "vlog_linter/lvalues.hpp"
#include "vlog_parser/walk.hpp"
#include "vlog_refactor/cover.hpp"
#include "vlog_refactor/extract/render.hpp"
#include "vlog_refactor/instantiate.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/rename/sites.hpp"

namespace vlog_refactor::extract::flow {

using vlog_semantic::SymbolKind;

namespace {

void lvalue_targets(const ast::Expr& expr, Marks& marks) {
  vlog_linter::lvalue_targets(
      expr, [&](const ast::Expr& ident, vlog_linter::Extent) { marks.targets.push_back(ident.range); });
}

// The system functions and tasks that only read their arguments: sampled values, bit and type queries, casts,
// arithmetic and the display family. Any other, `$sscanf`, `$fread`, `$value$plusargs` and `$random` among them,
// may write what it is given.
constexpr std::string_view ReadOnlySystemCalls[] = {
    "$bits",        "$bitstoreal",  "$bitstoshortreal",
    "$ceil",        "$changed",     "$changed_gclk",
    "$clog2",       "$countbits",   "$countones",
    "$dimensions",  "$display",     "$displayb",
    "$displayh",    "$displayo",    "$error",
    "$exp",         "$fatal",       "$fdisplay",
    "$fdisplayb",   "$fdisplayh",   "$fdisplayo",
    "$fell",        "$fell_gclk",   "$floor",
    "$fmonitor",    "$fmonitorb",   "$fmonitorh",
    "$fmonitoro",   "$fstrobe",     "$fstrobeb",
    "$fstrobeh",    "$fstrobeo",    "$fwrite",
    "$fwriteb",     "$fwriteh",     "$fwriteo",
    "$high",        "$increment",   "$info",
    "$isunbounded", "$isunknown",   "$itor",
    "$left",        "$ln",          "$log10",
    "$low",         "$monitor",     "$monitorb",
    "$monitorh",    "$monitoro",    "$onehot",
    "$onehot0",     "$past",        "$past_gclk",
    "$pow",         "$realtobits",  "$right",
    "$rose",        "$rose_gclk",   "$rtoi",
    "$sampled",     "$sformatf",    "$shortrealtobits",
    "$signed",      "$size",        "$sqrt",
    "$stable",      "$stable_gclk", "$strobe",
    "$strobeb",     "$strobeh",     "$strobeo",
    "$typename",    "$unsigned",    "$warning",
    "$write",       "$writeb",      "$writeh",
    "$writeo",
};
static_assert(std::ranges::is_sorted(ReadOnlySystemCalls), "a table that is searched by halves");

bool only_reads_its_arguments(const ast::Call& call) {
  const auto ident = call.callee ? call.callee->get_if<ast::Ident>() : std::nullopt;
  return ident && std::ranges::binary_search(ReadOnlySystemCalls, ident->name);
}

// Every argument of every subroutine call in the expression that may write it, nested calls included.
void walk_expr(const ast::Expr& expr, std::vector<TextRange>& passed) {
  if (const auto* call = expr.get_if<ast::Call>(); call && !only_reads_its_arguments(*call)) {
    for (const ast::ExprItem& arg : call->args) passed.push_back(arg.expr ? arg.expr->range : arg.range);
  }
  ast::for_each_operand(expr, [&](const ast::Expr& operand) { walk_expr(operand, passed); });
}

// The expressions a statement holds itself, not those of the statements nested in it.
class DirectExpressions final : public ast::Visitor {
 public:
  explicit DirectExpressions(std::vector<TextRange>& passed) : passed_(passed) {}
  void expr(const ast::Expr& node) override { walk_expr(node, passed_); }
  void stmt(const ast::Stmt&) override {}
  void item(const ast::Item&) override {}

 private:
  std::vector<TextRange>& passed_;
};

void target_rule(const ast::Stmt& stmt, Marks& marks) {
  if (const auto* assign = stmt.get_if<ast::Assign>()) {
    lvalue_targets(*assign->lhs, marks);
  } else if (const auto* trigger = stmt.get_if<ast::EventTrigger>()) {
    lvalue_targets(*trigger->target, marks);
  } else if (const auto* proc = stmt.get_if<ast::ProcAssign>()) {
    if (proc->lhs) lvalue_targets(*proc->lhs, marks);
  } else if (const auto* loop = stmt.get_if<ast::For>()) {
    for (const ast::ForInit& init : loop->inits) {
      if (init.assign.lhs) lvalue_targets(*init.assign.lhs, marks);
    }
    for (const ast::ForStep& step : loop->steps) {
      if (const auto* assign = step.get_if<ast::SimpleAssign>()) {
        if (assign->lhs) lvalue_targets(*assign->lhs, marks);
      } else if (const auto* expr = step.get_if<ast::Expr>()) {
        if (const ast::Expr* operand = vlog_linter::increment_target(*expr)) {
          lvalue_targets(*operand, marks);
        } else {
          marks.passed.push_back(expr->range);
        }
      }
    }
  } else if (const auto* statement = stmt.get_if<ast::ExprStmt>()) {
    if (const ast::Expr* operand = vlog_linter::increment_target(*statement->expr)) {
      lvalue_targets(*operand, marks);
    } else if (const auto* call = statement->expr->get_if<ast::Call>(); !call || !only_reads_its_arguments(*call)) {
      marks.passed.push_back(stmt.range);
    }
  }
}

void walk(const ast::Stmt& stmt, Marks& marks) {
  target_rule(stmt, marks);
  DirectExpressions direct(marks.passed);
  ast::walk_children(stmt, direct);
  ast::for_each_child_stmt(stmt, [&](const ast::Stmt& child) { walk(child, marks); });
}

// "`chk`'s output `y`", "`chk`'s port `p`" for a port declared with no direction or as `ref`.
std::string port_phrase(std::string_view module, std::string_view port, std::string_view direction) {
  const bool drives = direction == "output" || direction == "inout";
  return fmt::format("`{}`'s {} `{}`", module, drives ? direction : "port", port);
}

// How many of a gate's terminals, from the first, it may drive; the others it reads. `and g(y, a, b)` drives `y`;
// `buf` and `not` drive every terminal but the last; a switch's two channel terminals carry current both ways;
// a pull drives its terminals, and so does a kind not named here, to be safe.
std::size_t driving_terminals(vlog_parser::Kw gate, std::size_t terminals) {
  using vlog_parser::Kw;
  switch (gate) {
    case Kw::And:
    case Kw::Nand:
    case Kw::Or:
    case Kw::Nor:
    case Kw::Xor:
    case Kw::Xnor:
    case Kw::Bufif0:
    case Kw::Bufif1:
    case Kw::Notif0:
    case Kw::Notif1:
    case Kw::Nmos:
    case Kw::Pmos:
    case Kw::Rnmos:
    case Kw::Rpmos:
    case Kw::Cmos:
    case Kw::Rcmos:
      return std::min<std::size_t>(terminals, 1);
    case Kw::Buf:
    case Kw::Not:
      return terminals == 0 ? 0 : terminals - 1;
    case Kw::Tran:
    case Kw::Rtran:
    case Kw::Tranif0:
    case Kw::Tranif1:
    case Kw::Rtranif0:
    case Kw::Rtranif1:
      return std::min<std::size_t>(terminals, 2);
    default:
      return terminals;
  }
}

// A terminal a gate may drive, outside the region, is a connection the refusal names the gate for; one it only
// reads is read as an expression.
void gate_terminals(const ast::GateInstantiation& gates, const ast::GateInstance& gate, TextRange region,
                    Marks& marks) {
  const std::string by =
      gate.name ? fmt::format("the `{}` gate `{}` connects it", vlog_parser::spelling(gates.keyword), gate.name->text)
                : fmt::format("a `{}` gate connects it", vlog_parser::spelling(gates.keyword));
  const std::size_t drives = driving_terminals(gates.keyword, gate.terminals.size());
  std::size_t at = 0;
  for (const ast::ExprItem& terminal : gate.terminals) {
    if (region.contains(terminal.range)) {
      marks.passed.push_back(terminal.range);
    } else if (at < drives) {
      marks.connected.push_back({terminal.range, by});
    } else if (terminal.expr) {
      walk_expr(*terminal.expr, marks.passed);  // a call in what it reads may still write its arguments
    }
    ++at;
  }
}

std::string no_declaration(std::string_view module) {
  return fmt::format(
      "the selection instantiates `{}`, and tarvex has no single indexed declaration of it, so it cannot tell which "
      "of its connections are outputs.",
      module);
}

bool path_char(char c) { return c == '.' || c == ':' || c == '[' || c == ']' || base::is_word_char(c); }

// Text the model does not read, where it stands.
class Hidden final : public ast::Visitor {
 public:
  std::vector<TextRange> ranges;
  std::vector<std::string_view> texts;

  void item(const ast::Item& node) override {
    if (const auto* raw = node.get_if<ast::Verbatim>()) return add(raw->text);
    if (const auto* raw = node.get_if<ast::MacroCall>()) return add(raw->text);
    if (const auto* raw = node.get_if<ast::ErrorText>()) return add(raw->text);
    ast::walk_children(node, *this);
  }
  void stmt(const ast::Stmt& node) override {
    if (const auto* raw = node.get_if<ast::Verbatim>()) return add(raw->text);
    if (const auto* raw = node.get_if<ast::MacroCall>()) return add(raw->text);
    if (const auto* raw = node.get_if<ast::ErrorText>()) return add(raw->text);
    ast::walk_children(node, *this);
  }
  void expr(const ast::Expr& node) override {
    if (const auto ident = node.get_if<ast::Ident>(); ident && ident->name.starts_with('`')) {
      ranges.push_back(node.range);
      texts.push_back(ident->name);
      return;
    }
    if (const auto* raw = node.get_if<ast::Verbatim>()) return add(raw->text);
    if (const auto* raw = node.get_if<ast::ErrorText>()) return add(raw->text);
    ast::walk_children(node, *this);
  }

 private:
  void add(const ast::RawText& raw) {
    ranges.push_back(raw.range);
    texts.push_back(raw.text);
  }
};

}  // namespace

const base::Result<instantiate::InstantiationPlan>& Marks::ports_of(scope::Scope& scope, std::string_view module) {
  if (const auto found = plans.find(module); found != plans.end()) return found->second;
  const auto plan = [&]() -> base::Result<instantiate::InstantiationPlan> {
    const auto path = instantiate::module_definition(scope.index(), module);
    if (!path) return base::fail(no_declaration(module));
    const auto file = scope.index_of(*path);
    if (!file) return base::fail(no_declaration(module));
    // The scope parses each file once, however many of its modules are looked up.
    const auto found = ports::find::find_module(scope.tree(*file).file->items, module);
    if (!found) return base::fail(no_declaration(module));
    return instantiate::instantiation_plan(module, scope.text(*file), *found->declaration);
  }();
  return plans.emplace(std::string(module), plan).first->second;
}

// The local signals that `.name` and `.*` bind at an instance, though no reference says so.
void Marks::implicit_uses(scope::Scope& scope, const ast::Instantiation& inst, const ast::Instance& instance,
                          bool in_region) {
  const std::uint32_t at = instance.name.range.start;
  const std::string_view module = inst.module_name.text;
  bool wildcard = false;
  std::set<std::string_view> named;
  std::vector<std::string_view> bare;
  for (const ast::Connection& connection : ast::parsed(instance.connections)) {
    if (connection.is_wildcard()) {
      wildcard = true;
    } else if (!connection.is_positional()) {
      named.insert(connection.name.text);
      if (!connection.value()) bare.push_back(connection.name.text);
    }
  }
  if (bare.empty() && !wildcard) return;
  const auto& plan = ports_of(scope, module);
  // `how` is how the instance binds the port: "`.b`", "`.*`".
  const auto use = [&](std::string_view name, std::string_view how) {
    const auto symbol = rename::sites::nearest(*semantics, at, name);
    if (!symbol) return;
    std::string by;
    const auto port = plan ? std::ranges::find(plan->ports, name, &instantiate::PlanPort::name)
                           : std::vector<instantiate::PlanPort>::const_iterator();
    if (!plan) {
      by = fmt::format("`{}` binds it with {} to `{}`, a module tarvex cannot read", instance.name.text, how, module);
    } else if (port == plan->ports.end()) {
      by = fmt::format("`{}` binds it with {} to a port `{}` does not declare", instance.name.text, how, module);
    } else if (port->direction != "input") {
      by = fmt::format("`{}` binds it with {} to {}", instance.name.text, how,
                       port_phrase(module, name, port->direction));
    }
    implicit.push_back({*symbol, in_region, std::move(by)});
  };
  for (const std::string_view name : bare) use(name, fmt::format("`.{}`", name));
  if (!wildcard) return;
  if (plan) {
    for (const instantiate::PlanPort& port : plan->ports) {
      if (!named.contains(port.name)) use(port.name, "`.*`");
    }
    return;
  }
  // A module tarvex cannot read may have a port of any name the instance sees.
  const auto place = semantics->scope_at(at);
  if (!place) return;
  auto found = visible.find(*place);
  if (found == visible.end()) {
    std::vector<SymbolId> seen;
    for (const vlog_semantic::Symbol& symbol : semantics->symbols) {
      if (!vlog_semantic::is_any_of(symbol.kind, SymbolKind::Port, SymbolKind::Net, SymbolKind::Var)) continue;
      const SymbolId id = semantics->symbols.id_of(symbol);
      if (rename::sites::nearest(*semantics, at, symbol.name) == id) seen.push_back(id);
    }
    found = visible.emplace(*place, std::move(seen)).first;
  }
  for (const SymbolId id : found->second) {
    if (named.contains(semantics->symbols[id].name)) continue;
    implicit.push_back(
        {id, in_region,
         fmt::format("`{}` may bind it with `.*` to `{}`, a module tarvex cannot read", instance.name.text, module)});
  }
}

// An instance the region leaves alone: what it drives is decided by the directions its module declares, and a
// connection it cannot decide may drive anything it names.
void Marks::connections_outside(scope::Scope& scope, const ast::Instantiation& inst, const ast::Instance& instance) {
  const std::string_view module = inst.module_name.text;
  const std::string_view name = instance.name.text;
  const auto& plan = ports_of(scope, module);
  for (const auto& element : instance.connections) {
    const TextRange range = rename::sites::element_range(element);
    if (element.raw()) {
      connected.push_back({range, fmt::format("`{}` connects it to `{}` in text tarvex cannot read", name, module)});
      continue;
    }
    const ast::Connection& connection = element.value;
    if (instance.ordered || connection.is_positional()) {
      connected.push_back({range, fmt::format("`{}` connects it to `{}` by position", name, module)});
      continue;
    }
    if (connection.is_wildcard() || !connection.value()) continue;  // bound without a reference: `implicit_uses`
    const std::string_view port_name = connection.name.text;
    if (!plan) {
      connected.push_back({range, fmt::format("`{}` connects it to `.{}` of `{}`, a module tarvex cannot read", name,
                                              port_name, module)});
      continue;
    }
    const auto port = std::ranges::find(plan->ports, port_name, &instantiate::PlanPort::name);
    if (port == plan->ports.end()) {
      connected.push_back(
          {range, fmt::format("`{}` connects it to `.{}`, a port `{}` does not declare", name, port_name, module)});
    } else if (port->direction == "input") {
      // An input reads what it is given; a call in the expression may still write its arguments.
      walk_expr(*connection.value(), passed);
    } else {
      connected.push_back(
          {range, fmt::format("`{}` connects it to {}", name, port_phrase(module, port_name, port->direction))});
    }
  }
}

base::Result<void> Marks::items(scope::Scope& scope, std::uint32_t start, std::uint32_t end,
                                ast::List<ast::Item> items) {
  const TextRange region{start, end};
  for (const ast::Item& item : items) {
    if (const auto* data = item.get_if<ast::DataDecl>()) {
      for (const ast::Declarator& declarator : data->declarators) {
        if (declarator.init) initialised.emplace_back(declarator.range, region.contains(declarator.range));
      }
    } else if (const auto* assign = item.get_if<ast::ContAssign>()) {
      for (const ast::AssignPair& pair : assign->assigns) {
        if (pair.lhs) lvalue_targets(*pair.lhs, *this);
      }
    } else if (const ast::Stmt* body = item.procedure_body()) {
      walk(*body, *this);
    } else if (const ast::Subroutine* routine = item.subroutine()) {
      for (const ast::Stmt& stmt : routine->body) walk(stmt, *this);
    } else if (const auto* inst = item.get_if<ast::Instantiation>()) {
      TRY(instantiation(scope, start, end, *inst));
    } else if (const auto* gates = item.get_if<ast::GateInstantiation>()) {
      for (const ast::GateInstance& gate : gates->instances) gate_terminals(*gates, gate, region, *this);
    } else if (item.is<ast::GenerateRegion, ast::GenIf, ast::GenFor, ast::GenBlock, ast::GenCase>()) {
      base::Result<void> nested;
      ast::for_each_child_item(item, [&](const ast::Item& child) {
        if (nested) nested = items_one(scope, start, end, child);
      });
      TRY(nested);
    }
  }
  return {};
}

base::Result<void> Marks::instantiation(scope::Scope& scope, std::uint32_t start, std::uint32_t end,
                                        const ast::Instantiation& inst) {
  const TextRange region{start, end};
  const std::string_view module = inst.module_name.text;
  bool touched = false;
  for (const ast::Instance& instance : inst.instances) touched = touched || region.contains(instance.range);
  std::optional<instantiate::InstantiationPlan> plan;
  for (const ast::Instance& instance : inst.instances) {
    implicit_uses(scope, inst, instance, touched);
    if (instance.ordered) {
      if (touched && !instance.connections.empty()) {
        return base::fail(fmt::format(
            "`{}` connects `{}` by position, so tarvex cannot tell which of its connections are outputs; convert it "
            "to named connections first.",
            instance.name.text, module));
      }
      connections_outside(scope, inst, instance);
      continue;
    }
    if (!touched) {
      connections_outside(scope, inst, instance);
      continue;
    }
    if (!plan) {
      const auto& read = ports_of(scope, module);
      if (!read) return base::fail(read.error());
      plan = *read;
    }
    for (const auto& element : instance.connections) {
      if (element.raw()) {
        return base::fail(fmt::format(
            "tarvex could not read one of `{}`'s connections to `{}`, so it cannot tell what the selection drives.",
            instance.name.text, module));
      }
      const ast::Connection& connection = element.value;
      if (connection.is_wildcard()) {
        return base::fail(fmt::format(
            "`{}` connects `{}` with `.*`, which names no signals; expand the `.*` first (tarvex offers that as its "
            "own refactoring).",
            instance.name.text, module));
      }
      if (connection.is_positional()) {
        return base::fail(fmt::format(
            "`{}` connects `{}` by position, so tarvex cannot tell which of its connections are outputs; convert it "
            "to named connections first.",
            instance.name.text, module));
      }
      const auto port = std::ranges::find(plan->ports, connection.name.text, &instantiate::PlanPort::name);
      if (port == plan->ports.end()) {
        return base::fail(fmt::format(
            "the selection connects `.{}`, which `{}`'s declaration does not name, so tarvex cannot tell whether it "
            "is driven.",
            connection.name.text, module));
      }
      if (!connection.value()) {
        return base::fail(fmt::format(
            "`{0}` connects `{1}`'s `{2}` implicitly (`.{2}`), which names no expression for tarvex to move; write "
            "the signal out first.",
            instance.name.text, module, connection.name.text));
      }
      if (port->direction == "output" || port->direction == "inout") {
        lvalue_targets(*connection.value(), *this);
      } else if (port->direction != "input") {
        return base::fail(fmt::format(
            "`{}` declares `{}` without a direction, so tarvex cannot tell whether the selection drives it.", module,
            port->name));
      }
    }
  }
  return {};
}

base::Result<void> Marks::items_one(scope::Scope& scope, std::uint32_t start, std::uint32_t end,
                                    const ast::Item& item) {
  return items(scope, start, end, ast::List<ast::Item>(&item, 1));
}

namespace {

// The connection that holds the range, among connections that never overlap, sorted by start.
const Connected* connection_holding(std::span<const Connected> connected, TextRange range) {
  const auto after =
      std::ranges::upper_bound(connected, range.start, {}, [](const Connected& c) { return c.range.start; });
  if (after == connected.begin()) return nullptr;
  const Connected& before = *std::prev(after);
  return before.range.contains(range) ? &before : nullptr;
}

void connect_outside(Sides& sides, std::string_view by) {
  if (!sides.connected_outside) sides.connected_by = by;
  sides.connected_outside = true;
}

base::Result<Flow> read_in(scope::Scope& scope, const vlog_semantic::Semantics& semantics, const ast::ModuleDecl& unit,
                           TextRange region) {
  Marks marks{.semantics = &semantics, .unit = &unit};
  TRY(marks.items(scope, region.start, region.end, unit.items));
  const Cover passed(std::move(marks.passed));
  std::vector<TextRange> targets = std::move(marks.targets);
  const auto key = [](TextRange r) { return std::pair(r.start, r.end); };
  std::ranges::sort(targets, {}, key);
  std::ranges::sort(marks.connected, {}, [&](const Connected& c) { return key(c.range); });

  Flow flow;
  flow.sides.resize(semantics.symbols.size());
  std::uint32_t index = 0;
  for (const vlog_semantic::Reference& reference : semantics.references) {
    const bool in = region.contains(reference.range);
    if (in) flow.inside.push_back(index);
    ++index;
    if (!reference.resolution.is_local() || !semantics.symbols.contains(reference.resolution.symbol)) continue;
    Sides& sides = flow.sides[std::to_underlying(reference.resolution.symbol)];
    if (passed.holds(reference.range)) {
      (in ? sides.passed_inside : sides.passed_outside) = true;
    } else if (const Connected* connection = connection_holding(marks.connected, reference.range)) {
      connect_outside(sides, connection->by);
    } else if (std::ranges::binary_search(targets, key(reference.range), {}, key)) {
      (in ? sides.written_inside : sides.written_outside) = true;
    } else {
      (in ? sides.read_inside : sides.read_outside) = true;
    }
  }
  for (const auto& [range, in] : marks.initialised) {
    const auto symbol = semantics.symbol_at(range.start);
    if (!symbol) continue;
    Sides& sides = flow.sides[std::to_underlying(*symbol)];
    (in ? sides.written_inside : sides.written_outside) = true;
  }
  for (const Bound& bound : marks.implicit) {
    if (std::to_underlying(bound.symbol) >= flow.sides.size()) continue;
    Sides& sides = flow.sides[std::to_underlying(bound.symbol)];
    if (bound.in_region) {
      sides.passed_inside = true;
    } else if (bound.by.empty()) {
      sides.read_outside = true;
    } else {
      connect_outside(sides, bound.by);
    }
  }
  return flow;
}

}  // namespace

base::Result<Flow> read(scope::Scope& scope, const vlog_semantic::Semantics& semantics, const region::Region& region) {
  return read_in(scope, semantics, *region.unit, region.range);
}

base::Result<Flow> read_module(scope::Scope& scope, const vlog_semantic::Semantics& semantics,
                               const ast::ModuleDecl& unit) {
  // An empty region at the start holds none of the module's items.
  return read_in(scope, semantics, unit, TextRange{0, 0});
}

std::optional<std::string> hierarchical_escape(std::string_view text, const vlog_semantic::Semantics& semantics,
                                               std::uint32_t start, std::uint32_t end) {
  const TextRange region{start, end};
  // The references that name an instance of this file, ascending by end as by start.
  std::vector<const vlog_semantic::Reference*> instances;
  for (const vlog_semantic::Reference& reference : semantics.references) {
    if (reference.resolution.is_local() && semantics.symbols.contains(reference.resolution.symbol) &&
        semantics.symbols[reference.resolution.symbol].kind == SymbolKind::Instance) {
      instances.push_back(&reference);
    }
  }
  for (const vlog_semantic::Reference& reference : semantics.references) {
    if (!region.contains(reference.range) || reference.role != vlog_semantic::Role::Member || !reference.hierarchical) {
      continue;
    }
    const auto after = std::ranges::upper_bound(instances, reference.range.start, {},
                                                [](const vlog_semantic::Reference* r) { return r->range.end; });
    const vlog_semantic::Reference* head = after == instances.begin() ? nullptr : *std::prev(after);
    bool plain = head != nullptr;
    if (head) {
      for (std::uint32_t at = head->range.end; at < reference.range.start && at < text.size(); ++at) {
        plain = plain && path_char(text[at]);
      }
    }
    if (!plain) return fmt::format("….{}", reference.name);
    const vlog_semantic::Symbol& instance = semantics.symbols[head->resolution.symbol];
    if (region.contains(instance.range)) continue;
    return fmt::format("{}.{}", head->name, reference.name);
  }
  return std::nullopt;
}

std::optional<std::string> hidden_crossing(const vlog_semantic::Semantics& semantics, const region::Region& region) {
  Hidden hidden;
  for (const ast::Item& item : region.unit->items) hidden.item(item);
  for (std::size_t k = 0; k < hidden.ranges.size(); ++k) {
    const TextRange at = hidden.ranges[k];
    const bool in = region.range.contains(at);
    if (!in && !region.unit_range.contains(at)) continue;
    for (const std::string& word : render::words(hidden.texts[k])) {
      const auto symbol = rename::sites::nearest(semantics, at.start, word);
      if (!symbol) continue;
      const vlog_semantic::Symbol& declared = semantics.symbols[*symbol];
      if (!region.unit_range.contains(declared.range) || region.range.contains(declared.range) == in) continue;
      if (!vlog_semantic::is_any_of(declared.kind, SymbolKind::Port, SymbolKind::Net, SymbolKind::Var,
                                    SymbolKind::Param, SymbolKind::Localparam, SymbolKind::Typedef,
                                    SymbolKind::Function, SymbolKind::Task, SymbolKind::Instance, SymbolKind::Genvar)) {
        continue;
      }
      return fmt::format(
          "the selection's boundary runs between `{}` and a macro invocation or text tarvex does not read that "
          "spells it, so tarvex cannot tell whether it must cross; no edits were made.",
          word);
    }
  }
  return std::nullopt;
}

}  // namespace vlog_refactor::extract::flow
