#include "vlog_refactor/extract/boundary.hpp"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "vlog_refactor/inline/source.hpp"
#include "vlog_refactor/ports/merge.hpp"
#include "vlog_semantic/syntax.hpp"

namespace vlog_refactor::extract::boundary {

using vlog_parser::Kw;
using vlog_semantic::Reference;
using vlog_semantic::Role;
using vlog_semantic::SymbolId;
using vlog_semantic::SymbolKind;

namespace {

std::string_view piece(std::string_view text, TextRange range) {
  if (range.start > range.end || range.end > text.size()) return {};
  return text.substr(range.start, range.end - range.start);
}

std::string lost(std::string_view name) {
  return fmt::format("tarvex lost track of the declaration of `{}`, so it made no edits.", name);
}

std::string unmovable(std::string_view name, std::string_view module, SymbolKind kind) {
  const std::string_view phrase = [&] {
    switch (kind) {
      case SymbolKind::Modport:
        return "a modport";
      case SymbolKind::Clocking:
        return "a clocking block";
      case SymbolKind::Genvar:
        return "a `genvar`";
      case SymbolKind::Typedef:
        return "a type";
      case SymbolKind::EnumVariant:
        return "an enumeration member";
      case SymbolKind::Function:
        return "a function";
      case SymbolKind::Task:
        return "a task";
      case SymbolKind::Instance:
        return "an instance";
      case SymbolKind::Block:
        return "a named block";
      case SymbolKind::Class:
        return "a class";
      default:
        return "a declaration";
    }
  }();
  return fmt::format(
      "the selection uses `{}`, {} `{}` declares outside it; tarvex makes ports out of signals and parameters and "
      "nothing else, so it made no edits.",
      name, phrase, module);
}

std::size_t skip_blanks_back(std::string_view text, std::size_t at) {
  while (at > 0 && base::is_space(text[at - 1])) --at;
  return at;
}

// The dotted word that ends before the offset: its start and text.
std::optional<std::pair<std::size_t, std::string_view>> dotted_word_before(std::string_view text, std::size_t offset) {
  std::size_t at = skip_blanks_back(text, std::min(offset, text.size()));
  if (at == 0 || text[at - 1] != '.') return std::nullopt;
  const std::size_t end = skip_blanks_back(text, at - 1);
  std::size_t start = end;
  while (start > 0 && base::is_word_char(text[start - 1])) --start;
  if (start == end) return std::nullopt;
  return std::pair(start, text.substr(start, end - start));
}

// A type written as a keyword or name, its signing and packed dimensions; for the body port the two declarations
// merged as the conversion to ANSI style merges them.
struct Typed {
  Kw net = Kw::None;
  std::string type;
};

std::string compose(std::string_view name, Kw signing, std::string_view dims) {
  std::string out(name);
  if (signing != Kw::None) {
    if (!out.empty()) out += ' ';
    out += vlog_parser::spelling(signing);
  }
  if (!dims.empty()) {
    if (!out.empty()) out += ' ';
    out += dims;
  }
  return out;
}

std::string_view name_of(const ast::DataType& type) {
  if (!type.name.text.empty()) return type.name.text;
  return type.keyword != Kw::None ? vlog_parser::spelling(type.keyword) : std::string_view();
}

std::string qualifier(std::string_view module, std::string_view name) {
  return fmt::format(
      "`{}` declares `{}` with a qualifier (`var`, `const`, `automatic`), and tarvex does not move a qualifier into "
      "a port list.",
      module, name);
}
std::string delay(std::string_view module, std::string_view name) {
  return fmt::format("`{}` declares `{}` with a net delay, and tarvex does not move a delay into a port list.", module,
                     name);
}
std::string unpacked(std::string_view name, std::string_view module) {
  return fmt::format(
      "`{}` crosses the selection's boundary and `{}` declares it with an unpacked dimension; tarvex does not turn "
      "one into a port this round.",
      name, module);
}

class Reader {
 public:
  Reader(std::string_view text, const vlog_semantic::Semantics& semantics, const region::Region& region,
         const flow::Flow& flow, const std::vector<Package>& packages, bool new_file, Languages languages,
         const vlog_semantic::workspace::WorkspaceIndex* index)
      : text_(text),
        semantics_(semantics),
        region_(region),
        flow_(flow),
        packages_(packages),
        new_file_(new_file),
        languages_(languages),
        index_(index),
        module_(region.unit->name.text) {}

  base::Result<Crossing> read() {
    TRY(implicit_nets());
    TRY(symbols());
    names();
    for (const render::Port& port : crossing_.ports) {
      for (const std::string& word : port.words) TRY(depends(port.name, word));
    }
    TRY(parameters());
    const auto by_start = [](const auto& entry) { return entry.declared.start; };
    std::ranges::stable_sort(crossing_.ports, {}, by_start);
    std::ranges::stable_sort(crossing_.params, {}, by_start);
    if (new_file_) TRY(same_file_names());
    const std::vector<vlog_semantic::Import> imports = visible_imports();
    TRY(package_uses(imports));
    carry_imports(imports);
    return std::move(crossing_);
  }

 private:
  // An undeclared net has no declaration to move: spelled on both sides, it would become two nets.
  base::Result<void> implicit_nets() {
    std::set<std::string_view> in, out;
    for (const Reference& reference : semantics_.references) {
      if (!reference.implicit_net || !region_.unit_range.contains(reference.range)) continue;
      (region_.range.contains(reference.range) ? in : out).insert(reference.name);
    }
    for (const std::string_view name : in) {
      if (out.contains(name)) return base::fail(lost(name));
    }
    return {};
  }

  bool in_package(TextRange range, std::string* package = nullptr) const {
    for (const auto& [name, at] : packages_) {
      if (at.contains(range)) {
        if (package) *package = name;
        return true;
      }
    }
    return false;
  }

  base::Result<void> symbols() {
    for (const SymbolId id : semantics_.symbols.ids()) {
      const vlog_semantic::Symbol& symbol = semantics_.symbols[id];
      const flow::Sides& sides = flow_.sides[std::to_underlying(id)];
      if (region_.range.contains(symbol.range)) {
        if (sides.any_outside()) {
          return base::fail(fmt::format(
              "`{0}` is declared inside the selection and used outside it; move the declaration of `{0}` out of the "
              "selection first.",
              symbol.name));
        }
        continue;
      }
      if (!sides.any_inside()) continue;
      if (vlog_semantic::is_any_of(symbol.kind, SymbolKind::Module, SymbolKind::Interface, SymbolKind::Package)) {
        continue;
      }
      if (!region_.unit_range.contains(symbol.range)) {
        std::string package;
        if (in_package(symbol.range, &package)) package_uses_.emplace_back(package, std::string(symbol.name));
        continue;
      }
      if (vlog_semantic::is_any_of(symbol.kind, SymbolKind::Port, SymbolKind::Net, SymbolKind::Var)) {
        TRY(port(symbol, sides));
      } else if (vlog_semantic::is_any_of(symbol.kind, SymbolKind::Param, SymbolKind::Localparam)) {
        needed_.emplace_back(symbol.name);
      } else {
        return base::fail(unmovable(symbol.name, module_, symbol.kind));
      }
    }
    return {};
  }

  base::Result<void> port(const vlog_semantic::Symbol& symbol, const flow::Sides& sides) {
    const std::string_view name = symbol.name;
    std::string_view direction = "input";
    if (sides.passed_inside) {
      return base::fail(fmt::format(
          "the selection passes `{}` to a task or function, and only that routine's declaration says whether it is "
          "an argument in or out; tarvex will not guess a port direction from it.",
          name));
    }
    if (sides.written_inside) {
      if (sides.written_outside) return base::fail(fmt::format("`{}` is driven on both sides of the selection.", name));
      if (sides.passed_outside) {
        return base::fail(fmt::format(
            "the selection drives `{}`, and something outside it passes the same name to a task or function, which "
            "may drive it too; tarvex will not make it an output over that.",
            name));
      }
      if (sides.connected_outside) {
        return base::fail(fmt::format(
            "the selection drives `{}`, and outside it {}; that may drive it too, so tarvex will not make it an "
            "output.",
            name, sides.connected_by));
      }
      direction = "output";
    }
    const auto site = render::site_of(*region_.unit, name);
    if (!site) return base::fail(lost(name));
    Typed typed = TRY(std::visit([&](const auto& form) { return typed_of(form, name); }, *site));
    if (direction == "input") {
      typed.type = TRY(input_type(name, typed));
    } else if (languages_.verilog_source) {
      TRY(std::visit([&](const auto& form) { return driven_as_net(form, name); }, *site));
    }
    std::string head = fmt::format("{} ", direction);
    if (typed.net != Kw::None) head += fmt::format("{} ", vlog_parser::spelling(typed.net));
    if (!typed.type.empty()) head += typed.type + " ";
    crossing_.ports.push_back(
        {.name = std::string(name), .head = head, .words = render::words(head), .declared = declared_at(*site)});
    carried_.push_back(carried_range(*site));
    return {};
  }

  // An input port is a net: a `reg` becomes one of the new module's language, and a variable type no net of that
  // language can have refuses.
  base::Result<std::string> input_type(std::string_view name, const Typed& typed) const {
    if (typed.net != Kw::None) return typed.type;
    const std::string_view word = std::string_view(typed.type).substr(0, typed.type.find(' '));
    if (word == "reg") return (languages_.verilog_module ? "wire" : "logic") + typed.type.substr(word.size());
    const bool net_type_less = word == "integer" || word == "time";
    if (net_type_less || (languages_.verilog_module && (word == "real" || word == "realtime"))) {
      return base::fail(fmt::format(
          "`{}` would be an input of the new module, and `{}` declares it with the variable type `{}`, which an "
          "input port cannot have; tarvex made no edits.",
          name, module_, word));
    }
    return typed.type;
  }

  std::string not_a_net(std::string_view name) const {
    return fmt::format(
        "the new module would drive `{}`, which `{}` declares as a variable, and in a Verilog file an instance can "
        "drive only a net; tarvex turns a `reg` into a `wire` only where it is declared alone and without an initial "
        "value, so it made no edits.",
        name, module_);
  }

  // The `reg` keyword that begins the type, respelled `wire`; a variable of any other type refuses.
  base::Result<void> respell(const ast::DataType& type, std::string_view name) {
    const TextRange keyword{type.range.start, type.range.start + 3};
    if (type.keyword != Kw::Reg || piece(text_, keyword) != "reg") return base::fail(not_a_net(name));
    crossing_.nets.push_back({keyword, "wire"});
    return {};
  }

  base::Result<void> driven_as_net(const render::HeaderPort& form, std::string_view name) {
    const ast::AnsiPort& typed = *form.typed;
    if (!inlining::source::declares_variable(typed.net_type, typed.data_type)) return {};
    if (form.typed != form.port || form.port->default_value || shares_head(*form.port)) {
      return base::fail(not_a_net(name));
    }
    return respell(typed.data_type, name);
  }

  base::Result<void> driven_as_net(const render::BodyPort& form, std::string_view name) {
    if (inlining::source::declares_variable(form.decl->net_type, form.decl->ty)) {
      if (form.decl->declarators.size() != 1 || form.declarator->init || form.data) return base::fail(not_a_net(name));
      return respell(form.decl->ty, name);
    }
    if (!form.data || !inlining::source::declares_variable(form.data->net_type, form.data->ty)) return {};
    return driven_as_net(render::BodyDecl{form.data_item, form.data, form.data_declarator}, name);
  }

  base::Result<void> driven_as_net(const render::BodyDecl& form, std::string_view name) {
    if (!inlining::source::declares_variable(form.data->net_type, form.data->ty)) return {};
    if (form.data->declarators.size() != 1 || form.declarator->init || !form.data->qualifiers().empty()) {
      return base::fail(not_a_net(name));
    }
    return respell(form.data->ty, name);
  }

  base::Result<void> driven_as_net(const render::BodyParam&, std::string_view name) { return base::fail(lost(name)); }
  base::Result<void> driven_as_net(const render::HeaderParam&, std::string_view name) { return base::fail(lost(name)); }

  // Whether a later port of the header writes nothing before its name and so takes this one's head too.
  bool shares_head(const ast::AnsiPort& port) const {
    bool after = false;
    for (const auto& element : region_.unit->ports.ansi) {
      if (element.raw()) {
        if (after) return false;
        continue;
      }
      const ast::AnsiPort& other = element.value;
      if (after) return vlog_semantic::continues_previous(other);
      after = &other == &port;
    }
    return false;
  }

  static TextRange declared_at(const render::Site& site) {
    if (const auto* form = std::get_if<render::HeaderPort>(&site)) return form->port->range;
    if (const auto* form = std::get_if<render::BodyPort>(&site)) return form->item->range;
    if (const auto* form = std::get_if<render::BodyDecl>(&site)) return form->item->range;
    if (const auto* form = std::get_if<render::BodyParam>(&site)) return form->declarator->range;
    return std::get<render::HeaderParam>(site).param->range;
  }

  // Where the type that a carried declaration writes stands, for the imports it needs.
  static TextRange carried_range(const render::Site& site) {
    if (const auto* form = std::get_if<render::HeaderPort>(&site)) return form->typed->data_type.range;
    if (const auto* form = std::get_if<render::BodyPort>(&site)) {
      return form->data ? TextRange{std::min(form->item->range.start, form->data_item->range.start),
                                    std::max(form->item->range.end, form->data_item->range.end)}
                        : form->item->range;
    }
    if (const auto* form = std::get_if<render::BodyDecl>(&site)) return form->data->ty.range;
    if (const auto* form = std::get_if<render::BodyParam>(&site)) return form->item->range;
    return std::get<render::HeaderParam>(site).param->range;
  }

  bool is_interface_type(const ast::DataType& type) const {
    if (type.keyword == Kw::Interface || type.name.text.contains('.')) return true;
    if (!index_ || type.name.segments.size() != 1) return false;
    for (const auto& def : index_->units(type.name.text)) {
      if (def.kind == SymbolKind::Interface) return true;
    }
    return false;
  }

  base::Result<Typed> typed_of(const render::HeaderPort& form, std::string_view name) const {
    if (form.typed->net_type == Kw::Interface || is_interface_type(form.typed->data_type)) {
      return base::fail(fmt::format(
          "`{}`'s port `{}` is an interface, and tarvex makes ports only of signals it can give a direction, so it "
          "made no edits.",
          module_, name));
    }
    if (!form.port->dims.empty()) return base::fail(unpacked(name, module_));
    return Typed{form.typed->net_type, TRY(render::type_text(module_, name, text_, form.typed->data_type))};
  }

  base::Result<Typed> typed_of(const render::BodyDecl& form, std::string_view name) const {
    if (!form.data->qualifiers().empty()) return base::fail(qualifier(module_, name));
    if (form.data->delay()) return base::fail(delay(module_, name));
    if (!form.declarator->dims().empty()) return base::fail(unpacked(name, module_));
    if (is_interface_type(form.data->ty)) return base::fail(unmovable(name, module_, SymbolKind::Instance));
    return Typed{form.data->net_type, TRY(render::type_text(module_, name, text_, form.data->ty))};
  }

  // `input signed [7:0] a; wire [7:0] a;` is one port, `input wire signed [7:0] a`.
  base::Result<Typed> typed_of(const render::BodyPort& form, std::string_view name) const {
    if (!form.declarator->dims().empty()) return base::fail(unpacked(name, module_));
    const ast::DataType& own = form.decl->ty;
    if (!form.data) {
      return Typed{form.decl->net_type, TRY(render::type_text(module_, name, text_, own))};
    }
    if (!form.data->qualifiers().empty()) return base::fail(qualifier(module_, name));
    if (form.data->delay()) return base::fail(delay(module_, name));
    if (!form.data_declarator->dims().empty()) return base::fail(unpacked(name, module_));
    const ast::DataType& other = form.data->ty;
    TRY(render::type_text(module_, name, text_, own));
    TRY(render::type_text(module_, name, text_, other));
    if (own.signing != Kw::None && other.signing != Kw::None && own.signing != other.signing) {
      return base::fail(fmt::format(
          "`{}` declares `{}` `{}` in its port declaration and `{}` where it completes it, so tarvex cannot tell "
          "which one the port has; it made no edits.",
          module_, name, vlog_parser::spelling(own.signing), vlog_parser::spelling(other.signing)));
    }
    const std::string dims =
        TRY(ports::merge::dims(text_, module_, name, "packed range", own.packed_dims, other.packed_dims));
    const std::string_view type_name = !name_of(own).empty() ? name_of(own) : name_of(other);
    const Kw net = form.decl->net_type != Kw::None ? form.decl->net_type : form.data->net_type;
    return Typed{net, compose(type_name, own.signing != Kw::None ? own.signing : other.signing, dims)};
  }

  base::Result<Typed> typed_of(const render::BodyParam&, std::string_view name) const { return base::fail(lost(name)); }
  base::Result<Typed> typed_of(const render::HeaderParam&, std::string_view name) const {
    return base::fail(lost(name));
  }

  void names() {
    for (const vlog_semantic::Symbol& symbol : semantics_.symbols) {
      if (region_.unit_range.contains(symbol.range) && !symbol.name.empty() && symbol.kind != SymbolKind::Module) {
        table_[symbol.name] = symbol.kind;
      }
    }
  }

  base::Result<void> depends(std::string_view declared, std::string_view word) {
    const auto found = table_.find(word);
    if (found == table_.end()) return {};
    if (vlog_semantic::is_any_of(found->second, SymbolKind::Param, SymbolKind::Localparam)) {
      needed_.emplace_back(word);
      return {};
    }
    return base::fail(fmt::format(
        "`{}` declares `{}` with something that names `{}`, which is neither a parameter nor a name a module in "
        "another file could reach; tarvex made no edits.",
        module_, declared, word));
  }

  base::Result<void> parameters() {
    std::set<std::string, std::less<>> done;
    while (!needed_.empty()) {
      const std::string name = std::move(needed_.back());
      needed_.pop_back();
      if (!done.insert(name).second) continue;
      const auto site = render::site_of(*region_.unit, name);
      const auto* body = site ? std::get_if<render::BodyParam>(&*site) : nullptr;
      const auto* header = site ? std::get_if<render::HeaderParam>(&*site) : nullptr;
      if (!body && !header) return base::fail(lost(name));
      const bool is_type = body ? body->decl->is_type : header->typed->is_type || header->param->is_type;
      if (is_type) {
        return base::fail(
            fmt::format("`{}`'s `{}` is a type parameter, and tarvex does not carry one into a new module this round.",
                        module_, name));
      }
      const ast::List<ast::Dim> dims = body ? body->declarator->dims() : header->param->dims;
      if (!dims.empty()) {
        return base::fail(fmt::format(
            "`{}`'s `{}` has an unpacked dimension, and tarvex does not carry one into a new module's header this "
            "round.",
            module_, name));
      }
      const ast::DataType& type = body ? body->decl->ty : header->typed->data_type;
      const std::string type_text = TRY(render::type_text(module_, name, text_, type));
      const std::string head = type_text.empty() ? std::string("parameter ") : "parameter " + type_text + " ";
      const ast::Expr* value = body ? body->declarator->init : header->param->default_value;
      const std::string default_value = value ? std::string(base::trim(piece(text_, value->range))) : std::string();
      if (default_value.contains('\n')) {
        return base::fail(fmt::format(
            "`{}` writes `{}`'s default across several lines, and tarvex does not re-flow one into a new module's "
            "header.",
            module_, name));
      }
      std::vector<std::string> words = render::words(head);
      for (std::string& word : render::words(default_value)) words.push_back(std::move(word));
      for (const std::string& word : words) TRY(depends(name, word));
      crossing_.params.push_back({.name = name,
                                  .head = head,
                                  .default_value = default_value,
                                  .words = std::move(words),
                                  .declared = declared_at(*site)});
      carried_.push_back(carried_range(*site));
    }
    return {};
  }

  base::Result<void> same_file_names() const {
    for (const std::uint32_t index : flow_.inside) {
      const Reference& reference = semantics_.references[vlog_semantic::ReferenceId{index}];
      if (!reference.resolution.is_local() || reference.role == Role::Formal || reference.hierarchical) continue;
      const vlog_semantic::Symbol& symbol = semantics_.symbols[reference.resolution.symbol];
      if (region_.unit_range.contains(symbol.range) || in_package(symbol.range)) continue;
      if (vlog_semantic::is_any_of(symbol.kind, SymbolKind::Module, SymbolKind::Interface, SymbolKind::Package)) {
        continue;
      }
      if (const auto head = access_head(text_, reference.range.start)) {
        return base::fail(fmt::format(
            "the selection uses `{0}.{1}`, and `{0}` is declared with a type written outside `{2}` in the same file; "
            "a module in a file of its own would not see it, so tarvex made no edits.",
            *head, reference.name, module_));
      }
      return base::fail(fmt::format(
          "the selection uses `{}`, which is declared outside `{}` in the same file; a module in a file of its own "
          "would not see it, so tarvex made no edits.",
          reference.name, module_));
    }
    return {};
  }

  // The module's own imports, then, for a module in a file of its own, those of the file before it.
  std::vector<vlog_semantic::Import> visible_imports() const {
    std::vector<vlog_semantic::Import> imports;
    for (const SymbolId id : semantics_.symbols_named(module_)) {
      const vlog_semantic::Symbol& symbol = semantics_.symbols[id];
      if (symbol.kind != SymbolKind::Module || !symbol.body_scope || symbol.range.start != region_.unit_range.start) {
        continue;
      }
      const auto& own = semantics_.scopes[*symbol.body_scope].imports;
      imports.insert(imports.end(), own.begin(), own.end());
      break;
    }
    if (new_file_) {
      for (const vlog_semantic::Import& import : semantics_.scopes[vlog_semantic::RootScope].imports) {
        if (import.package_range.start < region_.unit_range.start) imports.push_back(import);
      }
    }
    return imports;
  }

  static bool after_scope_operator(std::string_view text, std::uint32_t start) {
    return base::trim(text.substr(0, std::min<std::size_t>(start, text.size()))).ends_with("::");
  }

  base::Result<void> package_uses(const std::vector<vlog_semantic::Import>& imports) const {
    for (const auto& [package, name] : package_uses_) {
      for (const std::uint32_t index : flow_.inside) {
        const Reference& reference = semantics_.references[vlog_semantic::ReferenceId{index}];
        if (reference.name != name || reference.role != Role::Name ||
            after_scope_operator(text_, reference.range.start))
          continue;
        const bool imported = std::ranges::any_of(imports, [&](const vlog_semantic::Import& import) {
          return import.package == package && (import.is_wildcard() || import.item == name);
        });
        if (imported) continue;
        return base::fail(fmt::format(
            "the selection uses `{0}`, which `{1}` declares, without writing `{1}::` in front of it and without an "
            "`import` tarvex could carry across; write the package out, or import it where the new module can see "
            "it.",
            name, package));
      }
    }
    return {};
  }

  // Whether the reference means something of the package.
  bool from_package(const Reference& reference, std::string_view package) const {
    if (reference.resolution.is_local()) {
      std::string holder;
      return semantics_.symbols.contains(reference.resolution.symbol) &&
             in_package(semantics_.symbols[reference.resolution.symbol].range, &holder) && holder == package;
    }
    if (reference.resolution.kind != vlog_semantic::ResolutionKind::External) return false;
    for (const std::string_view spelling : reference.resolution.candidates) {
      if (spelling.size() > package.size() + 2 && spelling.starts_with(package) &&
          spelling.substr(package.size(), 2) == "::") {
        return true;
      }
    }
    return false;
  }

  void carry_imports(const std::vector<vlog_semantic::Import>& imports) {
    // The references the new module holds: the moved ones, and those of the declarations it repeats.
    std::vector<const Reference*> held;
    for (const std::uint32_t index : flow_.inside)
      held.push_back(&semantics_.references[vlog_semantic::ReferenceId{index}]);
    for (const TextRange range : carried_) {
      const auto first = std::ranges::lower_bound(semantics_.references, range.start, {},
                                                  [](const Reference& r) { return r.range.start; });
      for (auto at = first; at != semantics_.references.end() && at->range.start < range.end; ++at) {
        if (range.contains(at->range)) held.push_back(&*at);
      }
    }
    for (const vlog_semantic::Import& import : imports) {
      const std::string text = import.is_wildcard() ? fmt::format("{}::*", import.package)
                                                    : fmt::format("{}::{}", import.package, import.item);
      if (std::ranges::find(crossing_.imports, text) != crossing_.imports.end()) continue;
      const bool needed = std::ranges::any_of(held, [&](const Reference* reference) {
        if (!import.is_wildcard() && reference->name != import.item) return false;
        return from_package(*reference, import.package);
      });
      if (needed) crossing_.imports.push_back(text);
    }
  }

  std::string_view text_;
  const vlog_semantic::Semantics& semantics_;
  const region::Region& region_;
  const flow::Flow& flow_;
  const std::vector<Package>& packages_;
  bool new_file_;
  Languages languages_;
  const vlog_semantic::workspace::WorkspaceIndex* index_;
  std::string_view module_;

  Crossing crossing_;
  std::vector<std::pair<std::string, std::string>> package_uses_;
  std::vector<std::string> needed_;
  std::map<std::string_view, SymbolKind, std::less<>> table_;
  std::vector<TextRange> carried_;
};

std::string count(std::size_t n, std::string_view word) {
  return n == 1 ? fmt::format("1 {}", word) : fmt::format("{} {}s", n, word);
}

}  // namespace

std::vector<Package> packages(ast::List<ast::Item> items) {
  std::vector<Package> found;
  for (const ast::Item& item : items) {
    if (const auto* package = item.get_if<ast::PackageDecl>()) found.emplace_back(package->name.text, item.range);
  }
  return found;
}

std::optional<std::string> access_head(std::string_view text, std::uint32_t offset) {
  std::optional<std::string> head;
  std::size_t at = offset;
  while (const auto word = dotted_word_before(text, at)) {
    head = std::string(word->second);
    at = word->first;
  }
  return head;
}

base::Result<Crossing> Crossing::read(std::string_view text, const vlog_semantic::Semantics& semantics,
                                      const region::Region& region, const flow::Flow& flow,
                                      const std::vector<Package>& packages, bool new_file, Languages languages,
                                      const vlog_semantic::workspace::WorkspaceIndex* index) {
  return Reader(text, semantics, region, flow, packages, new_file, languages, index).read();
}

std::vector<std::string> Crossing::warnings(std::string_view new_name, std::optional<std::string_view> new_file_name,
                                            std::string_view source_name) const {
  std::vector<std::string> notes;
  if (new_file_name) {
    notes.push_back(fmt::format("`{}` was written to a new file, `{}`.", new_name, *new_file_name));
  } else {
    notes.push_back(fmt::format(
        "`{}` was written below its neighbour in `{}`: this editor did not say it can create files, so tarvex did not "
        "make one.",
        new_name, source_name));
  }
  notes.push_back(fmt::format(
      "tarvex gave `{}` {} and {} from the names the selection reads and drives; check the directions before you rely "
      "on them.",
      new_name, count(ports.size(), "port"), count(params.size(), "parameter")));
  if (!imports.empty()) {
    std::vector<std::string> quoted;
    for (const std::string& import : imports) quoted.push_back(fmt::format("`{}`", import));
    notes.push_back(fmt::format("`{}` imports {}, which the selection needed.", new_name, base::join(quoted, ", ")));
  }
  return notes;
}

}  // namespace vlog_refactor::extract::boundary
