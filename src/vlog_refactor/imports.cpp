#include "vlog_refactor/imports.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_parser/walk.hpp"
#include "vlog_refactor/check/verify.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/rename/words.hpp"

namespace vlog_refactor::imports {

namespace {

using vlog_semantic::imports::ExportsKind;
using vlog_semantic::imports::ImportUse;
using vlog_semantic::imports::PackageExports;

// Uses that no reference records. An `export p::*;` passes p's names on; a `.*` may bind any name an import
// makes visible; verbatim text (`specify`, a construct beyond the grammar) may spell one.
struct HiddenUses {
  std::vector<Path> exports;
  bool wildcard = false;
  std::vector<std::string_view> verbatim;
  // The words of the verbatim texts, so that the thousands of names a package may export are each looked up
  // once instead of searched for in every text.
  std::set<std::string_view> verbatim_words;

  bool spelled(std::string_view name) const {
    if (!name.empty() && std::ranges::all_of(name, base::is_word_char)) return verbatim_words.contains(name);
    // An escaped name holds other characters, and stands in the text as it is.
    return std::ranges::any_of(verbatim, [&](std::string_view text) { return rename::contains_word(text, name); });
  }
};

void add_words(std::string_view text, std::set<std::string_view>& words) {
  for (std::size_t at = 0; at < text.size();) {
    if (!base::is_word_char(text[at])) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < text.size() && base::is_word_char(text[at])) ++at;
    words.insert(text.substr(start, at - start));
  }
}

HiddenUses hidden_uses(ast::List<ast::Item> items) {
  HiddenUses uses;
  for (const ast::Item& item : items) {
    if (const auto* exported = item.get_if<ast::Export>()) {
      for (const ast::ImportPath& path : exported->paths) {
        uses.exports.push_back({std::string(path.package.text),
                                path.item.text == "*" ? std::nullopt : std::optional(std::string(path.item.text))});
      }
    } else if (const auto* verbatim = item.get_if<ast::Verbatim>()) {
      uses.verbatim.push_back(verbatim->text.text);
    } else if (const auto* error = item.get_if<ast::ErrorText>()) {
      uses.verbatim.push_back(error->text.text);
    }
  }
  for (const std::string_view text : uses.verbatim) add_words(text, uses.verbatim_words);
  ports::find::walk_instantiations(items, [&](const ast::Instantiation& instantiation, bool) {
    for (const ast::Instance& instance : instantiation.instances) {
      if (instance.ordered) continue;
      for (const ast::Connection& connection : ast::parsed(instance.connections)) {
        uses.wildcard = uses.wildcard || connection.is_wildcard();
      }
    }
  });
  return uses;
}

bool hidden_use(const HiddenUses& uses, const PackageExports& index, const Path& path) {
  if (uses.wildcard) return true;
  for (const Path& exported : uses.exports) {
    const bool package = exported.package == "*" || exported.package == path.package;
    if (package && (!exported.item || !path.item || exported.item == path.item)) return true;
  }
  if (uses.verbatim.empty()) return false;
  std::vector<std::string> names;
  if (path.item) {
    names.push_back(*path.item);
  } else {
    const vlog_semantic::imports::Exports exports = index.exports(path.package);
    if (exports.kind != ExportsKind::Names) return true;
    names = exports.names;
  }
  names.push_back(path.package);
  return std::ranges::any_of(names, [&](const std::string& name) { return uses.spelled(name); });
}

std::string without_semicolons(std::string_view text) {
  while (text.ends_with(';')) text.remove_suffix(1);
  return std::string(text);
}

std::uint32_t line_of(std::string_view text, std::uint32_t offset) {
  return vlog_parser::LineIndex(text).line_col(std::min<std::uint32_t>(offset, text.size())).line;
}

// The item's own stretch: `block`'s span when it has one, else its range.
std::uint32_t block_start(std::string_view text, const ast::Item& item) {
  const auto span = block(text, item);
  return span ? span->start : item.range.start;
}

}  // namespace

bool blank(std::string_view text, std::uint32_t start, std::uint32_t end) {
  if (start > end || end > text.size() || !base::is_char_boundary(text, start) || !base::is_char_boundary(text, end)) {
    return false;
  }
  for (std::size_t at = start; at < end;) {
    const base::DecodedChar decoded = base::decode_char(text.substr(at, end - at));
    if (!decoded.valid || !base::is_white_space(decoded.code)) return false;
    at += decoded.size;
  }
  return true;
}

std::optional<TextRange> block(std::string_view text, const ast::Item& item) {
  std::vector<TextRange> ranges;
  for (const vlog_parser::Comment& comment : item.meta->leading_comments) ranges.push_back(comment.range);
  for (const vlog_parser::Comment& comment : item.meta->closing_comments) ranges.push_back(comment.range);
  if (item.meta->trailing_comment) ranges.push_back(item.meta->trailing_comment->range);
  ranges.push_back(item.range);
  std::ranges::sort(ranges,
                    [](TextRange a, TextRange b) { return std::pair(a.start, a.end) < std::pair(b.start, b.end); });
  const std::uint32_t smallest = ranges.front().start;
  std::uint32_t largest = 0;
  for (const TextRange range : ranges) largest = std::max(largest, range.end);
  if (largest > text.size()) return std::nullopt;
  const std::size_t feed_before = smallest == 0 ? std::string_view::npos : text.rfind('\n', smallest - 1);
  const std::uint32_t first = feed_before == std::string_view::npos ? 0 : static_cast<std::uint32_t>(feed_before + 1);
  const std::size_t feed_after = text.find('\n', largest);
  const std::uint32_t last = feed_after == std::string_view::npos ? static_cast<std::uint32_t>(text.size())
                                                                  : static_cast<std::uint32_t>(feed_after);
  std::uint32_t place = first;
  for (const TextRange range : ranges) {
    if (range.start < place) {
      place = std::max(place, range.end);
      continue;
    }
    if (!blank(text, place, range.start)) return std::nullopt;
    place = std::max(place, range.end);
  }
  if (!blank(text, place, last)) return std::nullopt;
  return TextRange{first, last};
}

base::Result<Planned> planned(const PackageExports& index, const base::Path& path, std::string_view text,
                              ast::List<ast::Item> items, std::span<const vlog_parser::ParseDiagnostic> diagnostics,
                              const vlog_semantic::Semantics& semantics, const vlog_parser::TokenList& tokens,
                              std::uint32_t offset) {
  const std::string file_name = scope::display(path);
  if (!diagnostics.empty()) {
    return base::fail(fmt::format("{} does not parse ({} at line {}), so tarvex will not organize its imports.",
                                  file_name, diagnostics.front().message, diagnostics.front().line));
  }
  const std::vector<vlog_semantic::imports::ImportScope> scopes =
      vlog_semantic::imports::import_scopes(items, semantics);
  const vlog_semantic::imports::ImportScope* chosen = nullptr;
  for (const auto& candidate : scopes) {
    if (candidate.range.start <= offset && offset <= candidate.range.end) chosen = &candidate;
  }
  if (!chosen) return base::fail(std::string("there is no scope at this position to organize imports in."));
  const std::vector<ImportUse> uses =
      TRY(vlog_semantic::imports::import_usage(semantics, tokens, chosen->scope, index));
  const HiddenUses hidden = hidden_uses(chosen->items);

  std::vector<Block> blocks;
  std::vector<const ast::Item*> block_items;
  for (const ast::Item& item : chosen->items) {
    const auto* declaration = item.get_if<ast::Import>();
    if (!declaration) continue;
    const auto span = block(text, item);
    if (!span) {
      return base::fail(fmt::format(
          "the import on line {} shares its line with something else; tarvex organizes imports written one per line, "
          "so it made no edits.",
          line_of(text, item.range.start)));
    }
    if (declaration->paths.empty()) continue;
    Block made;
    made.span = *span;
    made.text = std::string(text.substr(item.range.start, item.range.end - item.range.start));
    made.commented = !item.meta->leading_comments.empty() || item.meta->trailing_comment;
    for (const ast::ImportPath& import_path : declaration->paths) {
      const auto use = std::ranges::find(uses, import_path.package.range, &ImportUse::range);
      if (use == uses.end()) {
        return base::fail(std::string("tarvex lost track of one of the imports it was reading, so it made no edits."));
      }
      Path written{std::string(import_path.package.text),
                   import_path.item.text == "*" ? std::nullopt : std::optional(std::string(import_path.item.text))};
      made.used = made.used || use->used || hidden_use(hidden, index, written);
      const Key key{written.package, static_cast<std::uint8_t>(written.item ? 1 : 0), written.item.value_or("")};
      if (made.paths.empty() || key < made.key) made.key = key;
      made.paths.push_back(std::move(written));
    }
    blocks.push_back(std::move(made));
    block_items.push_back(&item);
  }

  // The run: the imports that open the scope on consecutive lines.
  std::size_t run = 0;
  if (!chosen->items.empty() && !blocks.empty() && block_items.front() == &chosen->items.front()) {
    run = 1;
    for (std::size_t at = 1; at < blocks.size(); ++at) {
      const ast::Item* expected = block_items[at - 1] + 1;
      const bool next_item = expected < chosen->items.data() + chosen->items.size() && block_items[at] == expected;
      const std::uint32_t end = blocks[at - 1].span.end;
      if (!next_item || blocks[at].span.start != end + 1 || end >= text.size() || text[end] != '\n') break;
      run = at + 1;
    }
  }

  Planned result;
  std::vector<bool> stays(blocks.size());
  for (std::size_t at = 0; at < blocks.size(); ++at) {
    const bool repeated = std::ranges::any_of(blocks.begin(), blocks.begin() + at,
                                              [&](const Block& earlier) { return earlier.paths == blocks[at].paths; });
    stays[at] = blocks[at].used && !repeated;
    if (!stays[at] && blocks[at].commented) {
      stays[at] = true;
      result.warnings.push_back(fmt::format(
          "`{}` is unused, but it carries a comment tarvex would have to delete with it; delete the comment first and "
          "tarvex will remove the line.",
          without_semicolons(blocks[at].text)));
    }
  }
  if (run > 0) {
    std::vector<const Block*> kept;
    for (std::size_t at = 0; at < run; ++at) {
      if (stays[at]) kept.push_back(&blocks[at]);
    }
    std::ranges::stable_sort(kept, [](const Block* a, const Block* b) { return a->key < b->key; });
    std::vector<std::string_view> lines;
    for (const Block* kept_block : kept) {
      lines.push_back(text.substr(kept_block->span.start, kept_block->span.end - kept_block->span.start));
    }
    const std::string rewritten = base::join(lines, "\n");
    TextRange stretch{blocks.front().span.start, blocks[run - 1].span.end};
    if (kept.empty()) stretch.end = std::min<std::uint32_t>(stretch.end + 1, text.size());
    if (rewritten != text.substr(stretch.start, stretch.end - stretch.start)) {
      result.edits.push_back({stretch, rewritten});
      result.removed = run - kept.size();
      result.sorted = kept.size();
    }
  }
  for (std::size_t at = run; at < blocks.size(); ++at) {
    if (stays[at]) continue;
    result.edits.push_back(
        {{blocks[at].span.start, std::min<std::uint32_t>(blocks[at].span.end + 1, text.size())}, ""});
    ++result.removed;
  }
  std::ranges::stable_sort(result.edits, [](const TextEdit& a, const TextEdit& b) {
    return std::pair(a.range.start, a.range.end) < std::pair(b.range.start, b.range.end);
  });
  if (result.edits.empty()) {
    if (!result.warnings.empty()) return base::fail(std::move(result.warnings.front()));
    return base::fail(std::string("these imports are already sorted, and every one of them is used."));
  }
  return result;
}

base::Result<Organized> organize(std::span<const scope::Source> sources, const base::Path& path, std::uint32_t offset) {
  scope::Scope scope = scope::Scope::build(sources);
  return organize(scope, path, offset);
}

base::Result<Organized> organize(scope::Scope& scope, const base::Path& path, std::uint32_t offset) {
  const auto file = scope.index_of(path);
  if (!file) return base::fail(fmt::format("{} is not one of the files tarvex was given.", scope::display(path)));
  const std::string_view text = scope.text(*file);
  const scope::Tree parse = scope.tree(*file);
  const scope::Analysis* analysis = scope.analysis(*file);
  // The scope keeps the tokens of a file it analysed, or of one lent to it.
  std::optional<vlog_parser::TokenList> lexed;
  const vlog_parser::TokenList* tokens = scope.tokens(*file);
  if (!tokens) {
    if (auto fresh = vlog_parser::tokenize(text)) lexed = std::move(*fresh);
    tokens = lexed ? &*lexed : nullptr;
  }
  if (!tokens) return base::fail(fmt::format("{} does not lex, so tarvex will not edit it.", scope::display(path)));
  Planned plan = TRY(
      planned(scope.index(), path, text, parse.file->items, parse.diagnostics, analysis->semantics, *tokens, offset));
  const PositionEdits edits[] = {{*file, plan.edits}};
  TRY(check::verify_move(scope, edits, {}, "organizing the imports", {}));
  Organized organized;
  organized.edit.edits.push_back({scope.path(*file), std::move(plan.edits)});
  organized.edit.warnings = notes(Warning::Kind::Imports, std::move(plan.warnings));
  organized.removed = plan.removed;
  organized.sorted = plan.sorted;
  return organized;
}

std::vector<std::string> imported_packages_in(ast::List<ast::Item> items, std::size_t diagnostics,
                                              std::string_view text, std::uint32_t offset) {
  if (diagnostics > 0) return {};
  ast::List<ast::Item> current = items;
  for (int depth = 0; depth < 256; ++depth) {
    const ast::Item* holder = nullptr;
    for (const ast::Item& item : current) {
      if (item.range.start <= offset && offset < item.range.end &&
          item.is<ast::ModuleDecl, ast::PackageDecl, ast::ClassDecl>()) {
        holder = &item;
        break;
      }
    }
    if (!holder) break;
    ast::List<ast::Item> body;
    if (const auto* module = holder->get_if<ast::ModuleDecl>()) body = module->items;
    if (const auto* package = holder->get_if<ast::PackageDecl>()) body = package->items;
    if (const auto* cls = holder->get_if<ast::ClassDecl>()) body = cls->items;
    if (body.empty()) return {};
    current = body;
  }
  if (current.empty()) return {};
  bool inside = offset < block_start(text, current.front());
  for (const ast::Item& item : current) {
    if (!item.is<ast::Import>()) continue;
    if (const auto span = block(text, item); span && span->start <= offset && offset <= span->end) inside = true;
  }
  if (!inside) return {};
  std::vector<std::string> packages;
  for (const ast::Item& item : current) {
    if (const auto* declaration = item.get_if<ast::Import>()) {
      for (const ast::ImportPath& import_path : declaration->paths) {
        if (std::ranges::find(packages, import_path.package.text) == packages.end()) {
          packages.emplace_back(import_path.package.text);
        }
      }
    }
  }
  return packages;
}

}  // namespace vlog_refactor::imports
