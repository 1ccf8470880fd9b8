#include "tarvex_mcp/tools/item_verify.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/tools/item_lexical.hpp"
#include "tarvex_mcp/tools/read_item.hpp"
#include "vlog_parser/defines.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/edit.hpp"

namespace tarvex_mcp::tools::item::verify {
namespace {

namespace ast = vlog_parser::ast;
using vlog_parser::Kw;
using vlog_parser::TextRange;

std::uint32_t line_at(const Analysis& analysis, std::uint32_t offset) {
  return analysis.line_index.line_col(offset).line;
}

// The first three words of a verbatim item, runs of ASCII letters, digits and `_`.
std::string verbatim_class(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < text.size() && words.size() < 3;) {
    const auto word_char = [&](std::size_t i) { return base::is_alphanumeric(text[i]) || text[i] == '_'; };
    if (!word_char(at)) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < text.size() && word_char(at)) ++at;
    words.push_back(text.substr(start, at - start));
  }
  const auto holds = [&](std::initializer_list<std::string_view> wanted) {
    return std::ranges::any_of(words,
                               [&](std::string_view word) { return std::ranges::find(wanted, word) != wanted.end(); });
  };
  if (holds({"cover", "restrict", "assert", "assume", "expect"})) return "assertion";
  if (holds({"covergroup"})) return "covergroup";
  if (holds({"constraint"})) return "constraint";
  if (holds({"property", "sequence"})) return "property";
  return "verbatim";
}

void flatten_into(std::span<const ast::Item> items, std::uint32_t depth, std::vector<Node>& out) {
  for (const ast::Item& item : items) {
    out.push_back({.class_word = class_of(item), .depth = depth, .range = item.range});
    for (const read_item::Items nested : read_item::child_items(item)) flatten_into(nested, depth + 1, out);
  }
}

struct Split {
  std::vector<Node> outside;
  std::vector<Node> around;
  std::vector<Node> inside;
};

base::Result<Split> split(const std::vector<Node>& nodes, const Analysis& analysis, std::uint32_t start,
                          std::uint32_t end, std::int64_t shift) {
  Split out;
  for (const Node& node : nodes) {
    const TextRange range = node.range;
    if (range.end <= start) {
      out.outside.push_back(node);
    } else if (range.start >= end) {
      Node moved = node;
      moved.range = {lexical::shifted(range.start, shift), lexical::shifted(range.end, shift)};
      out.outside.push_back(std::move(moved));
    } else if (range.start < start && range.end >= end) {
      Node moved = node;
      moved.range.end = lexical::shifted(range.end, shift);
      out.around.push_back(std::move(moved));
    } else if (range.start >= start && range.end <= end) {
      out.inside.push_back(node);
    } else {
      return base::fail(fmt::format(
          "the {} at line {} would begin on one side of the edit and end on the other; the text must open and close "
          "everything it starts",
          node.class_word, line_at(analysis, range.start)));
    }
  }
  return out;
}

std::optional<std::string> same_nodes(const std::vector<Node>& old_nodes, const std::vector<Node>& new_nodes,
                                      const Analysis& old, std::string_view where) {
  const auto [old_at, new_at] = std::ranges::mismatch(old_nodes, new_nodes);
  if (old_at == old_nodes.end() && new_at == new_nodes.end()) return std::nullopt;
  const Node* described = old_at != old_nodes.end() ? &*old_at : old_nodes.empty() ? nullptr : &old_nodes.back();
  const std::string what = described == nullptr ? std::string("the end of the file")
                                                : fmt::format("the {} at line {}", described->class_word,
                                                              line_at(old, described->range.start));
  return fmt::format(
      "the edit would change how the file parses {} the item ({} would not survive as it is); the text must be "
      "complete items that open and close within themselves",
      where, what);
}

std::optional<std::string> expected_items(const Expectation& expected, const std::vector<NewItem>& items) {
  switch (expected.operation) {
    case Operation::Replace:
      if (items.size() != 1) {
        return fmt::format(
            "the text holds {} items where one was; `replace` replaces one item with one (an insert adds more)",
            items.size());
      }
      if (items.front().class_word != expected.class_word) {
        return fmt::format(
            "the text is a {} where a {} was; `replace` keeps an item's kind (`delete`, then an insert, to change it)",
            items.front().class_word, expected.class_word);
      }
      return std::nullopt;
    case Operation::Insert:
      if (items.empty()) return std::string("the text holds no item");
      return std::nullopt;
    case Operation::Delete:
      if (!items.empty()) return std::string("the deletion would leave an item behind");
      return std::nullopt;
  }
  return std::nullopt;
}

constexpr std::array<std::string_view, 14> RefusedInFile = {
    "always",   "assign",   "genvar",   "alias",    "final",     "initial",          "modport",
    "instance", "generate", "defparam", "clocking", "assertion", "elaboration task", "port declaration"};
constexpr std::array<std::string_view, 4> UnitClasses = {"module", "interface", "program", "package"};

bool refused_in(std::string_view scope, std::string_view class_word) {
  const bool in_file = std::ranges::find(RefusedInFile, class_word) != RefusedInFile.end();
  const bool unit = std::ranges::find(UnitClasses, class_word) != UnitClasses.end();
  if (scope == "file") return in_file;
  if (scope == "package") return in_file || unit;
  if (scope == "class") return in_file || unit || class_word == "bind";
  return class_word == "package";
}

struct DefinitionEntry {
  vlog_parser::DefineKind kind;
  std::string_view name;
  const std::optional<std::vector<std::string>>* params;
  std::string_view body;

  bool operator==(const DefinitionEntry& other) const {
    return kind == other.kind && name == other.name && *params == *other.params && body == other.body;
  }
};

// The defines and undefs starting inside the region, but not inside one of its own directive or macro items.
std::vector<DefinitionEntry> definitions(const Analysis& analysis, std::uint32_t start, std::uint32_t end,
                                         std::span<const Node> own_items) {
  std::vector<DefinitionEntry> out;
  for (const vlog_parser::Define& define : analysis.defines.entries) {
    const std::uint32_t at = define.range.start;
    if (at < start || at >= end) continue;
    const bool own = std::ranges::any_of(own_items, [&](const Node& node) {
      return (node.class_word == "directive" || node.class_word == "macro") && node.range.start <= at &&
             at < node.range.end;
    });
    if (!own) out.push_back({define.kind, define.name, &define.params, define.body});
  }
  return out;
}

std::optional<std::string> same_macros(const Analysis& old, const Analysis& edited, const Edit& edit,
                                       std::uint32_t new_end, const Split& old_split, const Split& new_split) {
  const auto at_depth = [](const Split& split) {
    std::vector<Node> own;
    for (const Node& node : split.inside) {
      if (node.depth == split.around.size()) own.push_back(node);
    }
    return own;
  };
  const std::vector<DefinitionEntry> before = definitions(old, edit.start, edit.end, at_depth(old_split));
  const std::vector<DefinitionEntry> after = definitions(edited, edit.start, new_end, at_depth(new_split));
  const auto [old_at, new_at] = std::ranges::mismatch(before, after);
  if (old_at == before.end() && new_at == after.end()) return std::nullopt;
  const std::string_view name = new_at != after.end() ? new_at->name : old_at->name;
  return fmt::format(
      "the text changes a macro definition (`{}`) nested in an item (rule 6); edit the `define item itself", name);
}

std::optional<std::string> no_new_duplicates(const Analysis& old, const Analysis& edited) {
  const auto names = [](const Analysis& analysis) {
    std::vector<std::string_view> out;
    out.reserve(analysis.semantics.duplicates.size());
    for (const vlog_semantic::Duplicate& duplicate : analysis.semantics.duplicates) out.push_back(duplicate.name);
    std::ranges::sort(out);
    return out;
  };
  const std::vector<std::string_view> before = names(old);
  const std::vector<std::string_view> after = names(edited);
  for (const std::string_view name : after) {
    const auto count_in = [&](const std::vector<std::string_view>& list) {
      const auto [first, last] = std::ranges::equal_range(list, name);
      return last - first;
    };
    if (count_in(after) > count_in(before)) return fmt::format("`{}` would be declared twice in one scope", name);
  }
  return std::nullopt;
}

std::optional<std::string> balanced(const vlog_parser::TokenList& tokens, std::uint32_t start, std::uint32_t end,
                                    std::string_view label) {
  std::size_t depth = 0;
  for (const vlog_parser::Token& token : tokens) {
    if (token.kind() != vlog_parser::TokenKind::Directive || token.start() < start || token.start() >= end) {
      continue;
    }
    const std::string_view word = vlog_parser::directive_word(tokens.text(token));
    if (word == "ifdef" || word == "ifndef") {
      ++depth;
    } else if (word == "else" || word == "elsif" || word == "endif") {
      if (depth == 0) return fmt::format("{} holds a `{}` whose other half is outside it", label, word);
      if (word == "endif") --depth;
    }
  }
  if (depth != 0) return fmt::format("{} holds a `ifdef` whose other half is outside it", label);
  return std::nullopt;
}

// Whether a scope keeps a symbol from being the region's own: it lies inside the region, or covers exactly the
// region and belongs to a declaration there.
bool scope_inside(const vlog_semantic::Semantics& semantics, vlog_semantic::ScopeId id, std::uint32_t start,
                  std::uint32_t end) {
  for (std::optional<vlog_semantic::ScopeId> at = id; at;) {
    if (*at == vlog_semantic::RootScope || !semantics.scopes.contains(*at)) return false;
    const vlog_semantic::Scope& scope = semantics.scopes[*at];
    const TextRange range = scope.range;
    if (range.start < start || range.end > end) return false;
    if (range.start != start || range.end != end) return true;
    if (scope.owner) return true;
    at = scope.parent;
  }
  return false;
}

}  // namespace

std::string class_of(const ast::Item& item) {
  if (const auto* unit = item.get_if<ast::ModuleDecl>()) {
    if (unit->keyword == Kw::Interface) return "interface";
    if (unit->keyword == Kw::Program) return "program";
    return "module";
  }
  if (item.is<ast::PackageDecl>()) return "package";
  if (item.is<ast::Directive>()) return "directive";
  if (item.is<ast::MacroCall>()) return "macro";
  if (item.is<ast::ElabTask>()) return "elaboration task";
  if (item.is<ast::Import>()) return "import";
  if (item.is<ast::Export>() || item.is<ast::DpiExport>()) return "export";
  if (item.is<ast::TimeUnit>()) return "timeunit";
  if (item.is<ast::Typedef>() || item.is<ast::ParamDecl>() || item.is<ast::DataDecl>() || item.is<ast::LetDecl>()) {
    return "declaration";
  }
  if (item.is<ast::PortDecl>()) return "port declaration";
  if (item.is<ast::ContAssign>()) return "assign";
  if (item.is<ast::Always>()) return "always";
  if (item.is<ast::Initial>()) return "initial";
  if (item.is<ast::Final>()) return "final";
  if (item.is<ast::Instantiation>() || item.is<ast::GateInstantiation>()) return "instance";
  if (item.is<ast::BindDirective>()) return "bind";
  if (item.is<ast::Genvar>()) return "genvar";
  if (item.is<ast::GenerateRegion>() || item.is<ast::GenIf>() || item.is<ast::GenBlock>() || item.is<ast::GenFor>() ||
      item.is<ast::GenCase>()) {
    return "generate";
  }
  if (item.is<ast::FunctionDecl>()) return "function";
  if (item.is<ast::TaskDecl>()) return "task";
  if (item.is<ast::ClassDecl>()) return "class";
  if (item.is<ast::Modport>()) return "modport";
  if (item.is<ast::ClockingDecl>()) return "clocking";
  if (item.is<ast::ConstraintDecl>()) return "constraint";
  if (item.is<ast::CovergroupDecl>()) return "covergroup";
  if (item.is<ast::PropSeqDecl>()) return "property";
  if (item.is<ast::AssertionDecl>() || item.is<ast::DisableIff>()) return "assertion";
  if (item.is<ast::Defparam>()) return "defparam";
  if (item.is<ast::Alias>()) return "alias";
  if (item.is<ast::Empty>()) return "empty item";
  if (item.is<ast::ErrorText>()) return "unparsed text";
  if (const auto* verbatim = item.get_if<ast::Verbatim>()) return verbatim_class(verbatim->text.text);
  return "verbatim";
}

std::vector<Node> flatten(std::span<const ast::Item> items) {
  std::vector<Node> out;
  flatten_into(items, 0, out);
  return out;
}

std::vector<vlog_semantic::SymbolId> owned(const Analysis& analysis, std::uint32_t start, std::uint32_t end) {
  const vlog_semantic::Semantics& semantics = analysis.semantics;
  const auto within = [&](const TextRange& range) { return range.start >= start && range.end <= end; };
  std::vector<vlog_semantic::SymbolId> out;
  for (std::uint32_t i = 0; i < semantics.symbols.size(); ++i) {
    const vlog_semantic::SymbolId id{i};
    const vlog_semantic::Symbol& symbol = semantics.symbols[id];
    const bool named_here = within(symbol.name_range) || (symbol.second_range && within(*symbol.second_range));
    if (named_here && !scope_inside(semantics, symbol.scope, start, end)) out.push_back(id);
  }
  return out;
}

std::vector<std::string> owned_names(const Analysis& analysis, std::uint32_t start, std::uint32_t end) {
  std::vector<std::string> names;
  for (const vlog_semantic::SymbolId id : owned(analysis, start, end)) {
    names.emplace_back(analysis.semantics.symbols[id].name);
  }
  std::ranges::sort(names);
  return names;
}

base::Result<Checked> check(const Analysis& old, const Edit& edit, const Expectation& expected) {
  const std::string_view old_text = old.text;
  if (edit.start > edit.end || edit.end > old_text.size() || !base::is_char_boundary(old_text, edit.start) ||
      !base::is_char_boundary(old_text, edit.end)) {
    return base::fail(fmt::format("bytes {}..{} do not fall on character boundaries", edit.start, edit.end));
  }
  const vlog_refactor::TextEdit replacement{.range = {edit.start, edit.end}, .new_text = std::string(edit.text)};
  std::string text = TRY(vlog_refactor::apply_checked(old_text, std::span(&replacement, 1)));
  std::shared_ptr<const Analysis> edited = Analysis::of(text);
  if (edited->tokens.tokens.empty()) {
    return base::fail(std::string("the file would no longer lex (an unterminated string or comment?)"));
  }
  if (const auto alone = vlog_parser::tokenize(edit.text); !alone) {
    return base::fail(fmt::format(
        "the text does not lex on its own (rule 1a: {}); a comment, string or macro call it leaves open would run "
        "into the code after it",
        alone.error().message));
  }

  const bool old_strict = !old.tokens.tokens.empty() && vlog_parser::parse(old.tokens).has_value();
  if (old_strict) {
    if (const auto parsed = vlog_parser::parse(edited->tokens); !parsed) {
      return base::fail(fmt::format("the file would no longer parse ({})", parsed.error().to_string()));
    }
  } else if (edited->errors.size() > old.errors.size()) {
    return base::fail(fmt::format("the file already had {} parse error(s) and would have {}", old.errors.size(),
                                  edited->errors.size()));
  }

  const std::uint32_t new_end = edit.start + static_cast<std::uint32_t>(edit.text.size());
  const std::int64_t shift = std::int64_t{new_end} - std::int64_t{edit.end};
  if (auto refused = lexical::outside_lexes_alike(old.tokens, edited->tokens, edit.start, edit.end, new_end)) {
    return base::fail(std::move(*refused));
  }

  const Split old_split = TRY(split(flatten(old.file.items), old, edit.start, edit.end, shift));
  const Split new_split = TRY(split(flatten(edited->file.items), *edited, edit.start, new_end, 0));
  if (auto refused = same_nodes(old_split.around, new_split.around, old, "around")) return base::fail(*refused);
  if (auto refused = same_nodes(old_split.outside, new_split.outside, old, "outside")) return base::fail(*refused);

  std::vector<NewItem> items;
  for (const Node& node : new_split.inside) {
    if (node.depth != new_split.around.size()) continue;
    const TextRange range =
        node.range.end < node.range.start ? TextRange{node.range.start, node.range.start} : node.range;
    items.push_back({node.class_word, range});
  }
  if (auto refused = expected_items(expected, items)) return base::fail(std::move(*refused));

  const std::string scope = new_split.around.empty() ? std::string("file") : new_split.around.back().class_word;
  for (const NewItem& item : items) {
    if (refused_in(scope, item.class_word)) {
      return base::fail(fmt::format("a {} cannot stand in a {}'s scope", item.class_word, scope));
    }
  }

  if (auto refused = same_macros(old, *edited, edit, new_end, old_split, new_split)) return base::fail(*refused);
  if (auto refused = no_new_duplicates(old, *edited)) return base::fail(*refused);
  if (auto refused = balanced(old.tokens, edit.start, edit.end, "the old item")) return base::fail(*refused);
  if (auto refused = balanced(edited->tokens, edit.start, new_end, "the new text")) return base::fail(*refused);
  if (auto refused = lexical::same_fences(old.tokens, edited->tokens, edit.start, edit.end, new_end)) {
    return base::fail(*refused);
  }
  return Checked{.text = std::move(text), .analysis = std::move(edited), .items = std::move(items)};
}

}  // namespace tarvex_mcp::tools::item::verify
