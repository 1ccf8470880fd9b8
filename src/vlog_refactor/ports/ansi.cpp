#include "vlog_refactor/ports/ansi.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_parser/walk.hpp"
#include "vlog_refactor/ports/add.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/ports/list.hpp"
#include "vlog_refactor/ports/merge.hpp"
#include "vlog_refactor/ports/plan.hpp"

namespace vlog_refactor::ports::ansi {

using vlog_parser::Kw;

namespace {

// Generate constructs nest no deeper than this in any design; the bound keeps a broken tree from running away.
constexpr int MaxDepth = 256;

void walk_at_depth(ast::List<ast::Item> items, std::span<const std::string> ports, bool inside,
                   std::optional<std::string>& found, int depth) {
  if (depth > MaxDepth) return;
  const auto search = [&](ast::List<ast::Declarator> declarators) {
    if (!inside || found) return;
    for (const ast::Declarator& declarator : declarators) {
      if (std::ranges::find(ports, declarator.name.text) != ports.end()) {
        found = std::string(declarator.name.text);
        return;
      }
    }
  };
  for (const ast::Item& item : items) {
    if (const auto* port = item.get_if<ast::PortDecl>()) {
      search(port->declarators);
    } else if (const auto* data = item.get_if<ast::DataDecl>()) {
      search(data->declarators);
    } else if (const auto* region = item.get_if<ast::GenerateRegion>()) {
      walk_at_depth(region->items, ports, true, found, depth + 1);
    } else if (const auto* block = item.get_if<ast::GenBlock>()) {
      walk_at_depth(block->items, ports, true, found, depth + 1);
    } else if (item.is<ast::GenIf, ast::GenFor, ast::GenCase>()) {
      ast::for_each_gen_block(
          item, [&](const ast::GenBlock& block) { walk_at_depth(block.items, ports, true, found, depth + 1); });
    }
  }
}

bool begins_line(std::string_view text, std::uint32_t start, std::size_t indent) {
  return start == indent || (start > indent && text[start - indent - 1] == '\n');
}

}  // namespace

namespace in_generate {
void walk(ast::List<ast::Item> items, std::span<const std::string> ports, bool inside,
          std::optional<std::string>& found) {
  walk_at_depth(items, ports, inside, found, 0);
}
}  // namespace in_generate

base::Result<std::vector<const ast::NonAnsiPort*>> convert_header(
    std::string_view file_name, std::span<const vlog_parser::ParseDiagnostic> diagnostics,
    const ast::ModuleDecl& module) {
  const std::string_view name = module.name.text;
  if (module.keyword == Kw::Program || module.keyword == Kw::Interface) {
    const std::string_view keyword = vlog_parser::spelling(module.keyword);
    return base::fail(fmt::format(
        "`{}` is an `{}`, not a module, and tarvex does not convert an {}'s non-ANSI header in this round; it made no "
        "edits.",
        name, keyword, keyword));
  }
  const ast::PortList& ports = module.ports;
  if (ports.kind == ast::PortListKind::None || ports.kind == ast::PortListKind::Empty) {
    return base::fail(fmt::format("`{}` declares no ports, so there is nothing to convert.", name));
  }
  if (ports.kind == ast::PortListKind::Ansi) {
    return base::fail(
        fmt::format("`{}`'s header already declares its ports ANSI-style, so there is nothing to convert.", name));
  }
  std::vector<const ast::NonAnsiPort*> elements;
  for (const auto& element : ports.non_ansi) {
    if (element.raw()) {
      return base::fail(fmt::format(
          "`{}`'s header writes a port expression (IEEE 1800 §23.2.2.1's `.a({{x,y}})` or `{{x,y}}`), which has no "
          "ANSI spelling; tarvex made no edits.",
          name));
    }
    elements.push_back(&element.value);
  }
  if (!diagnostics.empty()) {
    return base::fail(fmt::format("{} does not parse ({} at line {}), so tarvex will not convert its ports to ANSI.",
                                  file_name, diagnostics.front().message, diagnostics.front().line));
  }
  std::set<std::string_view> seen;
  for (const ast::NonAnsiPort* port : elements) {
    if (!seen.insert(port->name.text).second) {
      return base::fail(fmt::format("`{}`'s header names `{}` twice; tarvex will not guess which port that is.", name,
                                    port->name.text));
    }
  }
  if (!ports.directives.empty()) {
    return base::fail(fmt::format(
        "`{}`'s port list carries compiler directives, so which ports it declares depends on the configuration; "
        "tarvex does not preprocess, so it made no edits.",
        name));
  }
  std::vector<std::string> names;
  for (const ast::NonAnsiPort* port : elements) names.emplace_back(port->name.text);
  std::optional<std::string> found;
  in_generate::walk(module.items, names, false, found);
  if (found) {
    return base::fail(fmt::format(
        "`{}` declares `{}` inside a generate region, where tarvex will not read a port's declaration; it made no "
        "edits.",
        name, *found));
  }
  return elements;
}

std::vector<Comment> comments_of(const vlog_parser::TokenList& tokens) {
  std::vector<Comment> comments;
  for (const vlog_parser::Token& token : tokens) {
    for (const vlog_parser::Comment& comment : tokens.leading(token)) comments.push_back({comment.range, comment.text});
    if (const vlog_parser::Comment* trailing = tokens.trailing(token))
      comments.push_back({trailing->range, trailing->text});
  }
  std::ranges::stable_sort(comments, [](const Comment& a, const Comment& b) {
    return std::pair(a.range.start, a.range.end) < std::pair(b.range.start, b.range.end);
  });
  const auto [first, last] =
      std::ranges::unique(comments, [](const Comment& a, const Comment& b) { return a.range == b.range; });
  comments.erase(first, last);
  return comments;
}

base::Result<Carried> carried(std::string_view text, std::string_view module, const ast::Item& declaration,
                              std::span<const Comment> comments) {
  const std::uint32_t start = declaration.meta->leading_comments.empty()
                                  ? declaration.range.start
                                  : declaration.meta->leading_comments.front().range.start;
  const std::uint32_t end =
      declaration.meta->trailing_comment ? declaration.meta->trailing_comment->range.end : declaration.range.end;
  Carried result;
  // The comments are sorted: bisect to the first one that may lie in the stretch.
  const auto first = std::ranges::lower_bound(comments, start, {}, [](const Comment& c) { return c.range.start; });
  for (auto at = first; at != comments.end() && at->range.start <= end; ++at) {
    if (at->range.end > end) continue;
    if (at->range.start >= declaration.range.start && at->range.end <= declaration.range.end) {
      return base::fail(fmt::format(
          "`{}` writes the comment `{}` inside a declaration the conversion would delete, and tarvex will not decide "
          "where a comment written inside a declaration goes in an ANSI port; it made no edits.",
          module, at->text));
    }
    (at->range.end > declaration.range.start ? result.after : result.before).push_back(at->text);
  }
  result.span = list::whole_line(text, {start, std::max(start, end)});
  return result;
}

base::Result<std::vector<TextEdit>> convert_edits(std::string_view text, const base::Path& path,
                                                  const ast::ModuleDecl& module,
                                                  std::span<const ast::NonAnsiPort* const> ports) {
  const std::string_view name = module.name.text;
  std::vector<std::string> names;
  for (const ast::NonAnsiPort* port : ports) names.emplace_back(port->name.text);
  const std::vector<merge::Absorbed> absorbed = TRY(merge::absorb(text, name, names, module.items));

  for (const merge::Absorbed& record : absorbed) {
    for (const ast::Item* declaration : record.declarations) {
      if (!declaration->meta->attributes.empty()) {
        return base::fail(fmt::format(
            "`{}` on `{}`'s declaration of `{}` would be dropped, and tarvex does not decide where an attribute "
            "belongs in an ANSI port list; move the attribute onto the port by hand, and it made no edits.",
            base::trim(declaration->meta->attributes.front().text), name, record.name));
      }
    }
  }

  const std::vector<add::Directive> directives = add::body_directives(module.items);
  std::uint32_t stretch_start = UINT32_MAX;
  std::uint32_t stretch_end = 0;
  for (const merge::Absorbed& record : absorbed) {
    for (const ast::Item* declaration : record.declarations) {
      int depth = 0;
      for (const add::Directive& directive : directives) {
        if (directive.range.start >= declaration->range.start) break;
        const add::Nesting nesting = add::nesting_of(directive.text);
        depth += nesting == add::Nesting::Opens ? 1 : nesting == add::Nesting::Closes ? -1 : 0;
      }
      if (depth != 0) {
        return base::fail(fmt::format(
            "`{}`'s body is conditionally compiled, and one of the declarations the conversion would delete stands "
            "inside an `ifdef arm; a port declared in one arm does not exist in the other, so tarvex made no edits.",
            name));
      }
      stretch_start = std::min(stretch_start, declaration->range.start);
      stretch_end = std::max(stretch_end, declaration->range.end);
    }
  }
  const vlog_parser::LineIndex lines(text);
  for (const add::Directive& directive : directives) {
    if (directive.range.start >= stretch_start && directive.range.start < stretch_end) {
      return base::fail(fmt::format(
          "a compiler directive ({} at {}:{}) is written among the declarations converting `{}` would delete, so "
          "tarvex does not know what the body it leaves behind would say; it made no edits.",
          add::quoted_directive(directive.text), scope::display(path), lines.line_col(directive.range.start).line,
          name));
    }
  }

  const auto tokens = vlog_parser::tokenize(text);
  if (!tokens) return base::fail(fmt::format("{} does not lex, so tarvex will not edit it.", scope::display(path)));
  const std::vector<Comment> comments = comments_of(*tokens);

  std::vector<TextEdit> edits;
  std::vector<TextRange> handled;
  for (std::size_t index = 0; index < ports.size(); ++index) {
    const ast::NonAnsiPort& port = *ports[index];
    const merge::Absorbed& record = absorbed[index];
    std::vector<std::string_view> before;
    std::vector<std::string_view> after;
    for (const ast::Item* declaration : record.declarations) {
      const Carried moved = TRY(carried(text, name, *declaration, comments));
      if (std::ranges::find(handled, declaration->range) != handled.end()) continue;
      handled.push_back(declaration->range);
      std::ranges::copy(moved.before, std::back_inserter(before));
      std::ranges::copy(moved.after, std::back_inserter(after));
    }
    const TextRange range = port.name.range;
    const list::CommaAt comma = list::comma_after(text, range.end);
    const std::uint32_t place = comma.is_comma ? comma.offset + 1 : range.end;
    std::optional<std::string_view> inline_comment;
    if (after.size() == 1 && list::after_same_line_comments(text, place).offset == place) {
      std::size_t at = place;
      while (at < text.size() && text[at] != '\n' && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
      if (at == text.size() || text[at] == '\n') inline_comment = after.front();
    }
    if (!inline_comment) std::ranges::copy(after, std::back_inserter(before));
    const std::string indent = list::line_indent(text, range.start);
    std::string prefix;
    if (begins_line(text, range.start, indent.size())) {
      for (const std::string_view comment : before) {
        prefix += fmt::format("{}{}{}", comment, line_break(text), indent);
      }
    } else {
      for (const std::string_view comment : before) {
        if (!comment.starts_with("/*") || comment.contains('\n')) {
          return base::fail(fmt::format(
              "the comment `{}` on `{}`'s declaration of `{}` would have to move into a port list written on one "
              "line, where it would swallow the rest of it; break `{}`'s port list across lines first, and tarvex "
              "made no edits.",
              comment, name, record.name, name));
        }
        prefix += fmt::format("{} ", comment);
      }
    }
    edits.push_back({{range.start, range.start}, prefix + record.text});
    if (!record.suffix.empty()) edits.push_back({{range.end, range.end}, record.suffix});
    if (inline_comment) edits.push_back({{place, place}, fmt::format(" {}", *inline_comment)});
  }

  std::vector<TextRange> kept;
  for (const merge::Absorbed& record : absorbed) {
    for (const ast::Item* declaration : record.declarations) {
      const Carried moved = TRY(carried(text, name, *declaration, comments));
      if (std::ranges::find(kept, moved.span) != kept.end()) continue;
      kept.push_back(moved.span);
      edits.push_back({moved.span, ""});
    }
  }
  return edits;
}

}  // namespace vlog_refactor::ports::ansi

namespace vlog_refactor::ports {

base::Result<Conversion> conversion(std::span<const scope::Source> sources, const base::Path& path,
                                    std::uint32_t offset) {
  scope::Scope scope = scope::Scope::build(sources);
  return conversion(scope, path, offset);
}

base::Result<Conversion> conversion(scope::Scope& scope, const base::Path& path, std::uint32_t offset) {
  const auto file = scope.index_of(path);
  if (!file) return base::fail(find::not_in_scope(path));
  const std::string_view text = scope.text(*file);
  const scope::Tree parse = scope.tree(*file);
  std::optional<std::string> name;
  find::module_at(parse.file->items, offset, name);
  if (!name) return base::fail(std::string("there is no module declaration at this position."));
  const auto found = find::find_module(parse.file->items, *name);
  if (!found) return base::fail(fmt::format("tarvex can no longer find the declaration of `{}`.", *name));
  const auto ports = TRY(ansi::convert_header(scope.name_of(*file), parse.diagnostics, *found->declaration));
  const find::LocatedModule located = TRY(find::locate_module(scope, find::Named{*name}));
  if (located.file != *file) {
    return base::fail(fmt::format(
        "`{}`'s indexed declaration is in another file than the one under the cursor; tarvex made no edits.", *name));
  }
  Plan plan;
  plan.add(*file, TRY(ansi::convert_edits(text, scope.path(*file), *found->declaration, ports)));
  plan.expected.emplace_back(*file, shape_of(parse.file->items, *name));
  plan.count = ports.size();
  const std::string description = fmt::format("converting `{}`'s ports to ANSI", *name);
  Finished finished = TRY(finish(scope, std::move(plan), *name, description));
  return Conversion{std::move(finished.edit), finished.count};
}

base::Result<RefactorEdit> convert_to_ansi(std::span<const scope::Source> sources, const base::Path& path,
                                           std::uint32_t offset) {
  return TRY(conversion(sources, path, offset)).edit;
}

}  // namespace vlog_refactor::ports
