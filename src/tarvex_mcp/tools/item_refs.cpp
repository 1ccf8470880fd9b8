#include "tarvex_mcp/tools/item_refs.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/project/paths.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/item_verify.hpp"
#include "tarvex_mcp/tools/read_item.hpp"
#include "vlog_parser/defines.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_refactor/drive/mentions.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/references.hpp"

namespace tarvex_mcp::tools::item::refs {
namespace {

namespace ast = vlog_parser::ast;
using project::analysis::Analysis;
using vlog_parser::TextRange;
using vlog_semantic::SymbolId;

constexpr std::size_t MaxListed = 5;

bool within(const TextRange& range, span::Range region) {
  return range.start >= region.first && range.end <= region.second;
}

bool is_generate(const ast::Item& item) {
  return item.is<ast::GenerateRegion>() || item.is<ast::GenIf>() || item.is<ast::GenBlock>() ||
         item.is<ast::GenFor>() || item.is<ast::GenCase>();
}

// The instantiations among the items outside the region, through generate constructs.
void each_instantiation(std::span<const ast::Item> items, span::Range region,
                        const std::function<void(const ast::Instantiation&)>& visit) {
  for (const ast::Item& item : items) {
    if (within(item.range, region)) continue;
    if (is_generate(item)) {
      for (const read_item::Items nested : read_item::child_items(item)) each_instantiation(nested, region, visit);
    } else if (const auto* instantiation = item.get_if<ast::Instantiation>()) {
      visit(*instantiation);
    }
  }
}

// The uses found so far: the first few as lines, all of them counted.
struct Uses {
  std::vector<std::string> listed;
  std::size_t total = 0;

  void add(std::string line) {
    if (listed.size() < MaxListed) listed.push_back(std::move(line));
    ++total;
  }
};

// Where occurrences of one name start, by file.
using Known = std::set<std::pair<base::Path, std::uint32_t>>;

const source::WholeSet::Text* text_of(Texts texts, const base::Path& path) {
  const auto found = std::ranges::find(texts, path, &source::WholeSet::Text::path);
  return found == texts.end() ? nullptr : &*found;
}

struct Scan {
  project::Project& project;
  const base::Path& path;
  const Analysis& analysis;
  const Deletion& deletion;
  const source::WholeSet& set;
  std::vector<vlog_refactor::references::Uses> batch;
  std::size_t taken = 0;
  std::optional<std::vector<base::Path>> homes;
  Uses uses;

  std::string site(const base::Path& file, std::uint32_t offset, std::string_view name) const {
    return fmt::format("{} `{}`", position(project.roots, set.texts, file, offset), name);
  }
  // A use at a place; the place is only worked out when the use will be listed.
  void add_site(const base::Path& file, std::uint32_t offset, std::string_view name) {
    if (uses.listed.size() < MaxListed) {
      uses.add(site(file, offset, name));
    } else {
      ++uses.total;
    }
  }

  bool outside(const TextRange& range) const { return !within(range, deletion.region); }

  void star_uses(std::span<const Star> stars, std::string_view name) {
    for (const Star& star : stars) {
      const std::string_view module = star.instantiation->module_name.text;
      std::size_t count = 0;
      for (const auto& def : project.index.units(module)) count += def.is_instantiable();
      const std::string at = site(path, star.range.start, name);
      if (count == 1) {
        const auto members = project.index.member(module, name);
        if (std::ranges::any_of(members, [](const auto& def) { return def.kind == vlog_semantic::SymbolKind::Port; })) {
          uses.add(fmt::format("bound by `.*` at {} (module `{}`)", at, module));
        }
      } else {
        uses.add(
            fmt::format("possible use (`.*`) at {} (module `{}` does not resolve to one declaration)", at, module));
      }
    }
  }

  vlog_refactor::references::Uses lookup(const base::Path& file, std::uint32_t offset) {
    if (taken < batch.size()) return std::move(batch[taken++]);
    vlog_refactor::scope::Scope scope = vlog_refactor::scope::Scope::build(set.texts, &project);
    return vlog_refactor::references::collect_one(scope, file, offset);
  }

  // The resolved uses of the symbol, in other files and in this one; the occurrences already known are noted.
  void references(SymbolId id, Known& known) {
    const vlog_semantic::Semantics& semantics = analysis.semantics;
    const vlog_semantic::Symbol& symbol = semantics.symbols[id];
    const std::string_view name = symbol.name;
    vlog_refactor::references::Uses result = lookup(path, symbol.name_range.start);

    const std::optional<SymbolId> own = semantics.symbol_at(symbol.name_range.start);
    std::vector<TextRange> local;
    std::set<std::pair<std::uint32_t, std::uint32_t>> in_local;
    const auto add_local = [&](const TextRange& range) {
      if (in_local.emplace(range.start, range.end).second) local.push_back(range);
    };
    for (const vlog_semantic::Reference& reference : semantics.references) {
      if (reference.name != name) continue;
      known.emplace(path, reference.range.start);
      if (!outside(reference.range)) continue;
      const vlog_semantic::Resolution& resolution = reference.resolution;
      if (!resolution.is_local() || (own && resolution.symbol == *own)) add_local(reference.range);
    }
    // `.n` binds the signal n of the instantiating module by its name alone.
    each_instantiation(deletion.siblings, deletion.region, [&](const ast::Instantiation& instantiation) {
      for (const ast::Instance& instance : instantiation.instances) {
        for (const ast::Connection& connection : ast::parsed(instance.connections)) {
          if (connection.name.text == name && connection.value() == nullptr && outside(connection.name.range)) {
            add_local(connection.name.range);
          }
        }
      }
    });

    if (const auto* refusal = std::get_if<vlog_refactor::Refusal>(&result)) {
      const std::string worded = vlog_refactor::rename_words(*refusal);
      std::string_view message = worded;
      while (message.ends_with('.')) message.remove_suffix(1);
      uses.add(fmt::format("the uses of `{}` cannot all be listed ({})", name, message));
    } else {
      for (const auto& [file, range] : std::get<0>(result)) {
        known.emplace(file, range.start);
        if (file != path) {
          add_site(file, range.start, name);
        } else if (outside(range)) {
          add_local(range);
        }
      }
    }
    std::ranges::stable_sort(local, {}, &TextRange::start);
    for (const TextRange& range : local) add_site(path, range.start, name);
  }

  bool in_home(const base::Path& file) const { return !homes || std::ranges::find(*homes, file) != homes->end(); }

  // Names no analysis resolves: macro arguments, define bodies, and in the item's home also a bare name that no
  // model ties to anything (text kept verbatim, a name declared in an including file).
  void textual(std::string_view name, const Known& known) {
    for (const source::WholeSet::Text& text : set.texts) {
      if (!vlog_refactor::drive::mentions::word_in(text.text, name)) continue;
      const bool here = text.path == path;
      const bool home = in_home(text.path);
      // Only the item's home needs another file's model; elsewhere its tokens and defines tell the macro uses.
      std::shared_ptr<const Analysis> modelled;
      std::optional<vlog_parser::TokenList> lexed;
      if (!here && home) {
        modelled = Analysis::of(text.text);
      } else if (!here) {
        if (auto tokens = vlog_parser::tokenize(text.text)) lexed = std::move(*tokens);
      }
      if (!here && (home ? modelled->tokens.tokens.empty() : !lexed)) {
        uses.add(fmt::format("possible use in {} (it does not lex) `{}`", project.relative(text.path), name));
        continue;
      }
      const Analysis* model = here ? &analysis : modelled.get();
      const vlog_parser::TokenList& tokens = model != nullptr ? model->tokens : *lexed;
      const vlog_parser::DefineTable defines =
          model != nullptr ? vlog_parser::DefineTable{} : vlog_parser::collect_defines(tokens);
      const vlog_parser::DefineTable& file_defines = model != nullptr ? model->defines : defines;
      const auto is_known = [&](std::uint32_t start) { return known.contains({text.path, start}); };
      std::vector<std::uint32_t> positions;
      std::vector<std::uint32_t> bare;
      const vlog_parser::Token* previous = nullptr;
      for (const vlog_parser::Token& token : tokens) {
        const bool looked_at =
            !here || tokens.end_of(token) <= deletion.region.first || token.start() >= deletion.region.second;
        const bool after_path =
            previous != nullptr && (previous->is(vlog_parser::Sym::Dot) || previous->is(vlog_parser::Sym::ColonColon));
        if (looked_at) {
          if (token.is_macro()) {
            call_arguments(tokens.text(token), token.start(), name, positions);
          } else if (token.kind() == vlog_parser::TokenKind::Directive &&
                     defines_use(file_defines, tokens.range_of(token), name)) {
            positions.push_back(token.start());
          } else if (home && token.kind() == vlog_parser::TokenKind::Ident && tokens.text(token) == name &&
                     !after_path && untied(*model, here, token.start()) && !is_known(token.start())) {
            bare.push_back(token.start());
          }
        }
        previous = &token;
      }
      const vlog_parser::LineIndex lines(model != nullptr || positions.empty() ? std::string_view() : text.text);
      for (const std::uint32_t at : positions) {
        if (is_known(at)) continue;
        const std::uint32_t line = (model != nullptr ? model->line_index : lines).line_col(at).line;
        uses.add(fmt::format("possible use (macro) at {}:{} `{}`", project.relative(text.path), line, name));
      }
      for (const std::uint32_t at : bare) add_site(text.path, at, name);
    }
  }

  // Neither a declared name nor a name the file's model reads; in another file also one it resolves to a
  // declaration of its own is left out, since that is some other declaration.
  static bool untied(const Analysis& file, bool here, std::uint32_t offset) {
    if (file.semantics.symbol_at(offset)) return false;
    const vlog_semantic::Reference* reference = file.semantics.reference_at(offset);
    if (reference == nullptr) return true;
    return !here && !reference->resolution.is_local();
  }

  static bool defines_use(const vlog_parser::DefineTable& defines, vlog_parser::TextRange directive,
                          std::string_view name) {
    // The entries are in source order, so those of one directive token are found by bisection.
    const auto first = std::ranges::lower_bound(defines.entries, directive.start, {},
                                                [](const vlog_parser::Define& d) { return d.range.start; });
    for (const vlog_parser::Define& define : std::ranges::subrange(first, defines.entries.end())) {
      if (define.range.start >= directive.end) break;
      if (define.kind != vlog_parser::DefineKind::Define) continue;
      if (define.params && std::ranges::any_of(*define.params, [&](const std::string& param) {
            return base::trim(std::string_view(param).substr(0, param.find('='))) == name;
          })) {
        continue;
      }
      const auto body = vlog_parser::tokenize(define.body);
      if (!body) {
        if (vlog_refactor::drive::mentions::word_in(define.body, name)) return true;
        continue;
      }
      for (const vlog_parser::Token& inner : *body) {
        if (inner.kind() != vlog_parser::TokenKind::Ident) continue;
        if (body->text(inner) == name) return true;
        std::vector<std::uint32_t> found;
        if (inner.is_macro()) call_arguments(body->text(inner), 0, name, found);
        if (!found.empty()) return true;
      }
    }
    return false;
  }
};

}  // namespace

bool mentioned(Texts texts, const base::Path& path, span::Range region, std::string_view name) {
  for (const source::WholeSet::Text& text : texts) {
    if (text.path != path) {
      if (vlog_refactor::drive::mentions::word_in(text.text, name)) return true;
      continue;
    }
    const std::string_view whole = text.text;
    const auto piece = [&](std::uint32_t a, std::uint32_t b) {
      return project::analysis::Analysis::slice(whole, a, b);
    };
    if (vlog_refactor::drive::mentions::word_in(piece(0, region.first), name) ||
        vlog_refactor::drive::mentions::word_in(piece(region.second, static_cast<std::uint32_t>(whole.size())), name)) {
      return true;
    }
  }
  return false;
}

std::string position(std::span<const base::Path> roots, Texts texts, const base::Path& path, std::uint32_t offset) {
  const source::WholeSet::Text* text = text_of(texts, path);
  const std::string_view whole = text == nullptr ? std::string_view() : std::string_view(text->text);
  const std::uint32_t clamped = std::min<std::uint32_t>(offset, whole.size());
  const std::size_t feed = clamped == 0 ? std::string_view::npos : whole.rfind('\n', clamped - 1);
  const std::size_t line_start = feed == std::string_view::npos ? 0 : feed + 1;
  const std::size_t line = std::ranges::count(whole.substr(0, line_start), '\n') + 1;
  return fmt::format("{}:{}:{}", project::relative(roots, path), line, clamped - line_start + 1);
}

void call_arguments(std::string_view macro, std::uint32_t offset, std::string_view name,
                    std::vector<std::uint32_t>& out) {
  const std::size_t open = macro.find('(');
  if (open == std::string_view::npos) return;
  const std::string_view arguments = macro.substr(open);
  const std::uint32_t base_offset = offset + static_cast<std::uint32_t>(open);
  const auto lexed = vlog_parser::tokenize(arguments);
  if (!lexed) {
    if (const std::optional<std::size_t> at = vlog_refactor::drive::mentions::word_in(arguments, name)) {
      out.push_back(base_offset + static_cast<std::uint32_t>(*at));
    }
    return;
  }
  for (const vlog_parser::Token& token : *lexed) {
    if (token.kind() != vlog_parser::TokenKind::Ident) continue;
    if (lexed->text(token) == name) {
      out.push_back(base_offset + token.start());
    } else if (token.is_macro()) {
      call_arguments(lexed->text(token), base_offset + token.start(), name, out);
    }
  }
}

void collect_stars(std::span<const ast::Item> items, span::Range region, std::vector<Star>& out) {
  each_instantiation(items, region, [&](const ast::Instantiation& instantiation) {
    for (const ast::Instance& instance : instantiation.instances) {
      for (const ast::Connection& connection : ast::parsed(instance.connections)) {
        if (connection.is_wildcard()) {
          out.push_back({&instantiation, connection.range});
          return;
        }
      }
    }
  });
}

base::Result<std::vector<std::string>> check(project::Project& project, const base::Path& path,
                                             const Analysis& analysis, const Deletion& deletion) {
  const std::vector<SymbolId> owned = verify::owned(analysis, deletion.item.start, deletion.item.end);
  if (owned.empty()) return std::vector<std::string>{};

  const source::WholeSet set = source::WholeSet::read(project, path);
  const source::WholeSet::Text* own_text = text_of(set.texts, path);
  if (own_text == nullptr || own_text->text != analysis.text) {
    return base::fail(fmt::format("`{}` changed on disk while it was read; nothing written.", project.relative(path)));
  }

  const vlog_semantic::Semantics& semantics = analysis.semantics;
  std::vector<std::string_view> names;
  names.reserve(owned.size());
  for (const SymbolId id : owned) names.push_back(semantics.symbols[id].name);
  Scan scan{.project = project, .path = path, .analysis = analysis, .deletion = deletion, .set = set};
  if (const auto mention = tarvex_project::first_mention(set.set_aside, names)) {
    scan.uses.add(fmt::format("{} (skipped: {}) may reference `{}`", project.relative(mention->file->path),
                              mention->file->reason, mention->word));
  }

  const auto declared_inside = [&](SymbolId id) { return within(semantics.symbols[id].name_range, deletion.region); };
  const auto searched = [&](SymbolId id) {
    return declared_inside(id) && mentioned(set.texts, path, deletion.region, semantics.symbols[id].name);
  };
  std::vector<vlog_refactor::references::Target> targets;
  for (const SymbolId id : owned) {
    if (searched(id)) targets.push_back({path, semantics.symbols[id].name_range.start});
  }
  if (!targets.empty())
    scan.batch = vlog_refactor::references::find_references_batch_with(set.texts, targets, &project);
  if (!targets.empty()) {
    const vlog_refactor::rename::home::HomeQuery query{
        path, vlog_refactor::ports::enclosing_module(analysis.text, deletion.item.start)};
    scan.homes = vlog_refactor::rename::home::home_sets_for(set.texts, std::span(&query, 1), {});
  }

  std::vector<Star> stars;
  collect_stars(deletion.siblings, deletion.region, stars);
  for (const SymbolId id : owned) {
    const vlog_semantic::Symbol& symbol = semantics.symbols[id];
    if (!declared_inside(id)) {
      scan.uses.add(fmt::format("`{}` is also declared on line {}, which the deletion would leave incomplete",
                                symbol.name, analysis.line_index.line_col(symbol.name_range.start).line));
      continue;
    }
    scan.star_uses(stars, symbol.name);
    if (!searched(id)) continue;
    Known known;
    scan.references(id, known);
    scan.textual(symbol.name, known);
  }

  if (scan.uses.total == 0) {
    std::vector<std::string> warnings;
    if (auto warning = source::WholeSet::warning(set.set_aside, project)) warnings.push_back(std::move(*warning));
    return warnings;
  }
  const std::size_t more = scan.uses.total - scan.uses.listed.size();
  return base::fail(fmt::format("still referenced: {}{}; nothing written.", base::join(scan.uses.listed, "; "),
                                more == 0 ? std::string() : fmt::format("; and {} more", more)));
}

}  // namespace tarvex_mcp::tools::item::refs
