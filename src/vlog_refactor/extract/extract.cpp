#include "vlog_refactor/extract/extract.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/function_ref.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_parser/walk.hpp"
#include "vlog_refactor/check/verify.hpp"
#include "vlog_refactor/extract/boundary.hpp"
#include "vlog_refactor/extract/flow.hpp"
#include "vlog_refactor/extract/region.hpp"
#include "vlog_refactor/extract/render.hpp"
#include "vlog_refactor/inline/site.hpp"
#include "vlog_refactor/instantiate.hpp"

namespace vlog_refactor::extract {

namespace {

using vlog_parser::TextRange;

bool is_plain_identifier(std::string_view name) {
  if (name.empty()) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(name.front())) return false;
  return std::ranges::all_of(name, [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '$'; });
}

bool is_blank(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return base::is_space(c) || c == '\f' || c == '\v'; });
}

std::uint32_t line_of(std::string_view text, std::uint32_t offset) {
  return static_cast<std::uint32_t>(
             std::count(text.begin(), text.begin() + std::min<std::size_t>(offset, text.size()), '\n')) +
         1;
}

base::Result<void> no_directive(ast::List<ast::Item> items, std::string_view text, std::uint32_t limit) {
  for (const ast::Item& item : items) {
    const auto* directive = item.get_if<ast::Directive>();
    if (!directive || item.range.start > limit) continue;
    const auto words = base::split_at_white_space(directive->text.text);
    if (words.empty()) continue;
    const std::string_view word = words.front();
    if (word == "`resetall" || word == "`default_nettype" || word == "`timescale") {
      return base::fail(fmt::format(
          "`line {}` writes `` {} `` before the module the selection is in, and a new file would not inherit it; "
          "extract into the same file, or move the directive into an include both files use.",
          line_of(text, item.range.start), word));
    }
  }
  return {};
}

std::string unnamed(std::string_view description) {
  return fmt::format("tarvex could not name one of the files it edited for {}.", description);
}

base::Result<void> confirm(const scope::Scope& scope, std::span<const PositionEdits> edits, std::string_view name,
                           const boundary::Crossing& crossing, std::string_view description) {
  for (const PositionEdits& entry : edits) {
    if (entry.file >= scope.size()) return base::fail(unnamed(description));
    const std::string text = vlog_refactor::apply(scope.text(entry.file), entry.edits);
    const auto plan = instantiate::instantiation_plan(name, text);
    if (!plan) continue;
    const bool params =
        std::ranges::equal(plan->params, crossing.params, {}, &instantiate::PlanParam::name, &render::Param::name);
    const bool ports =
        std::ranges::equal(plan->ports, crossing.ports, {}, &instantiate::PlanPort::name, &render::Port::name);
    if (params && ports) return {};
    return base::fail(fmt::format("{} would not leave `{}` with the header tarvex intended in {}; no edits were made.",
                                  description, name, scope.name_of(entry.file)));
  }
  return base::fail(unnamed(description));
}

}  // namespace

std::string_view slice(std::string_view text, std::uint32_t start, std::uint32_t end) {
  if (start > end || end > text.size() || !base::is_char_boundary(text, start) || !base::is_char_boundary(text, end)) {
    return {};
  }
  return text.substr(start, end - start);
}

std::string ensure_newline(std::string_view text, std::string_view eol) {
  if (text.ends_with(eol)) return std::string(text);
  if (text.ends_with('\n')) text.remove_suffix(1);
  return std::string(text) + std::string(eol);
}

void collect_instantiated(const ast::Item& item, std::vector<std::string>& names) {
  if (const auto* inst = item.get_if<ast::Instantiation>()) {
    const std::string name(inst->module_name.text);
    if (std::ranges::find(names, name) == names.end()) names.push_back(name);
    return;
  }
  if (item.is<ast::GenerateRegion, ast::GenIf, ast::GenFor, ast::GenBlock, ast::GenCase>()) {
    ast::for_each_child_item(item, [&](const ast::Item& child) { collect_instantiated(child, names); });
  }
}

namespace {

// The packages the unit names outright: `cfg_pkg::req_t` as a port's type, `cfg_pkg::W` in an expression. The
// new module writes them as they stand, so their files must be read as those of the imported packages are.
class QualifiedPackages final : public ast::Visitor {
 public:
  explicit QualifiedPackages(base::FunctionRef<void(std::string_view)> add) : add_(add) {}

  void expr(const ast::Expr& node) override {
    if (const auto* scoped = node.get_if<ast::Scoped>(); scoped != nullptr && scoped->base != nullptr) {
      if (const std::optional<ast::Ident> base = scoped->base->get_if<ast::Ident>()) add_(base->name);
    }
    ast::walk_children(node, *this);
  }
  void data_type(const ast::DataType& node) override {
    if (node.name.segments.size() > 1) {
      const std::string_view first = node.name.segments.front().text;
      if (node.name.text.substr(first.size()).starts_with("::")) add_(first);
    }
    ast::walk_children(node, *this);
  }

 private:
  base::FunctionRef<void(std::string_view)> add_;
};

}  // namespace

std::optional<ExtractSite> extract_site_in(ast::List<ast::Item> items, std::optional<ast::Fragment> fragment,
                                           std::string_view text, std::uint32_t start, std::uint32_t end) {
  if (fragment) return std::nullopt;
  const auto region = region::Region::read(items, text, std::min(start, end), std::max(start, end));
  if (!region) return std::nullopt;
  ExtractSite site;
  site.module = std::string(region->unit->name.text);
  site.default_name = site.module + "_extracted";
  site.needed_names.push_back(site.module);
  const auto add = [&](std::string_view name) {
    if (std::ranges::find(site.needed_names, name) == site.needed_names.end()) site.needed_names.emplace_back(name);
  };
  std::vector<std::string> instantiated;
  for (const ast::Item* item : region->items) collect_instantiated(*item, instantiated);
  for (const std::string& name : instantiated) add(name);
  for (const ast::HeaderImport& import : region->unit->imports) {
    for (const ast::ImportPath& path : import.paths) add(path.package.text);
  }
  for (const ast::Item& item : region->unit->items) {
    if (const auto* import = item.get_if<ast::Import>()) {
      for (const ast::ImportPath& path : import->paths) add(path.package.text);
    }
  }
  QualifiedPackages qualified(add);
  for (const ast::Item& item : items) {
    if (item.get_if<ast::ModuleDecl>() == region->unit) qualified.item(item);
  }
  return site;
}

std::optional<ExtractSite> extract_site(std::string_view text, std::uint32_t start, std::uint32_t end) {
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
  return extract_site_in(parse.file.items, parse.file.fragment, text, start, end);
}

std::optional<std::string> unmovable_in(ast::List<ast::Item> items, std::optional<ast::Fragment> fragment,
                                        std::string_view text, std::uint32_t start, std::uint32_t end) {
  if (fragment) return std::nullopt;
  const auto region = region::Region::widen(items, text, std::min(start, end), std::max(start, end));
  return region ? region->unmovable() : std::nullopt;
}

std::optional<std::string> unmovable_at(std::string_view text, std::uint32_t start, std::uint32_t end) {
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
  return unmovable_in(parse.file.items, parse.file.fragment, text, start, end);
}

base::Result<RefactorEdit> extract_module(std::span<const scope::Source> given, const Selection& selection,
                                          const Options& options, scope::KnownFacts* known, scope::Naming naming) {
  const std::string& name = options.name;
  const bool same_file = options.same_file;
  if (!is_plain_identifier(name)) {
    return base::fail(fmt::format(
        "`{}` is not a plain SystemVerilog identifier, and tarvex will not name a module — or a file — with anything "
        "else.",
        name));
  }
  std::vector<scope::Source> sources(given.begin(), given.end());
  std::optional<base::Path> new_path;
  if (!same_file) {
    const base::Path file_name(name + ".sv", selection.path.flavor());
    const auto parent = selection.path.parent();
    new_path = parent && !parent->empty() ? parent->join(file_name) : file_name;
    const auto existing = std::ranges::find(sources, *new_path, &scope::Source::path);
    if (existing == sources.end()) {
      sources.push_back({*new_path, std::string()});
    } else if (!is_blank(existing->text)) {
      return base::fail(
          fmt::format("there is already a `{}` beside this file; pick another name.", scope::display(*new_path)));
    }
  }
  scope::Scope scope = scope::Scope::build(sources, known, std::move(naming));
  const auto source = scope.index_of(selection.path);
  if (!source) return base::fail(inlining::not_in_scope(selection.path));
  const std::string_view text = scope.text(*source);
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
  if (!parse.diagnostics.empty()) {
    return base::fail(fmt::format("{} does not parse ({} at line {}), so tarvex will not extract from it.",
                                  scope.name_of(*source), parse.diagnostics.front().message,
                                  parse.diagnostics.front().line));
  }
  const std::uint32_t start = std::min(selection.start, selection.end);
  const std::uint32_t end = std::max(selection.start, selection.end);
  const region::Region region = TRY(region::Region::read(parse.file.items, text, start, end));
  const std::string module(region.unit->name.text);

  const auto definitions = scope::instantiable_named(scope.index(), module);
  if (definitions.empty()) return base::fail(fmt::format("tarvex indexes no module named `{}`.", module));
  if (definitions.size() > 1) {
    return base::fail(fmt::format("`{}` is declared {}, so tarvex cannot tell which one the selection belongs to.",
                                  module, in_several_files(scope.declaring_files(definitions))));
  }
  if (!scope.index().units(name).empty()) {
    return base::fail(fmt::format("the workspace already declares `{}`; pick a name nothing else uses.", name));
  }
  if (!same_file) TRY(no_directive(parse.file.items, text, region.unit_range.end));

  const vlog_semantic::Semantics semantics = vlog_semantic::analyze(parse.file);
  if (const auto path = flow::hierarchical_escape(text, semantics, region.range.start, region.range.end)) {
    return base::fail(fmt::format(
        "the selection reads `{}` through the design hierarchy, and a hierarchical path does not survive being moved "
        "into another module; tarvex made no edits.",
        *path));
  }
  if (auto crossing = flow::hidden_crossing(semantics, region)) return base::fail(std::move(*crossing));
  const flow::Flow flow = TRY(flow::read(scope, semantics, region));
  const bool verilog = selection.path.extension() == "v";
  const boundary::Languages languages{.verilog_source = verilog, .verilog_module = verilog && same_file};
  const boundary::Crossing crossing = TRY(boundary::Crossing::read(
      text, semantics, region, flow, boundary::packages(parse.file.items), !same_file, languages, &scope.index()));

  const std::string_view eol = line_break(text);
  const std::string body =
      ensure_newline(region.indent + std::string(slice(text, region.range.start, region.range.end)), eol);
  const std::string module_text =
      render::new_module(name, crossing.imports, crossing.params, crossing.ports, body, eol);
  const std::string instantiation = TRY(render::instantiation(name, module_text, region.indent, eol));

  std::vector<PositionEdits> edits;
  std::vector<check::Moving> moving;
  std::vector<TextEdit> own = crossing.nets;
  own.push_back({region.range, instantiation});
  if (new_path) {
    const auto target = scope.index_of(*new_path);
    if (!target) return base::fail(inlining::not_in_scope(*new_path));
    edits.push_back({*source, std::move(own)});
    edits.push_back({*target, {TextEdit{TextRange{0, 0}, module_text}}});
    moving.push_back({*source, region.range, false});
    moving.push_back({*target, TextRange{0, 0}, false});
  } else {
    const TextRange after{region.unit_range.end, region.unit_range.end};
    own.push_back({after, std::string(eol) + std::string(eol) + module_text});
    edits.push_back({*source, std::move(own)});
  }
  for (PositionEdits& entry : edits) {
    std::ranges::sort(entry.edits, {}, [](const TextEdit& edit) { return edit.range.start; });
  }
  std::ranges::sort(edits, {}, &PositionEdits::file);
  std::ranges::sort(moving, {}, &check::Moving::file);

  const std::string description = fmt::format("extracting `{}` out of `{}`", name, module);
  const std::string_view watched[] = {module, name};
  TRY(check::verify_move(scope, edits, watched, description, moving));
  TRY(confirm(scope, edits, name, crossing, description));

  RefactorEdit result;
  for (const PositionEdits& entry : edits) {
    if (entry.file >= scope.size()) return base::fail(unnamed(description));
    result.edits.push_back({scope.path(entry.file), entry.edits});
  }
  std::ranges::sort(result.edits, {}, &FileEdits::path);
  const std::optional<std::string> new_name = new_path ? std::optional(scope.name(*new_path)) : std::nullopt;
  result.warnings = notes(Warning::Kind::Extract, crossing.warnings(name, new_name, scope.name_of(*source)));
  if (new_path) result.new_files.push_back(*new_path);
  return result;
}

}  // namespace vlog_refactor::extract
