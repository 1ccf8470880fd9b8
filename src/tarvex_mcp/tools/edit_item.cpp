#include "tarvex_mcp/tools/edit_item.hpp"

#include <algorithm>
#include <iterator>
#include <optional>

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/apply.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/render.hpp"
#include "tarvex_mcp/tools/item_refs.hpp"
#include "tarvex_mcp/tools/item_span.hpp"
#include "tarvex_mcp/tools/item_verify.hpp"
#include "tarvex_mcp/tools/read_item.hpp"
#include "vlog_formatter/fence.hpp"

namespace tarvex_mcp::tools::item {
namespace {

namespace ast = vlog_parser::ast;
using project::analysis::Analysis;

constexpr std::string_view InAFence = "lies inside a `// tarvex: off` fence, which no tarvex tool edits";
constexpr std::string_view EndKeywords[] = {"endclass", "endmodule", "endprogram", "endpackage", "endinterface"};

template <class T>
using Step = base::Result<T>;

std::unexpected<std::string> refuse(std::string sentence) { return base::fail(std::move(sentence)); }

const std::string* text_argument(const json::Json& arguments, std::string_view name) {
  const json::Json* value = json::member(arguments, name);
  return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

struct Opened {
  base::Path path;
  std::string file;  // root-relative
  std::shared_ptr<const Analysis> analysis;
};

struct Target {
  const ast::Item* item = nullptr;
  std::span<const ast::Item> siblings;
  std::size_t index = 0;
};

Step<Opened> open(project::Project& project, const json::Json& arguments) {
  const std::string* file = text_argument(arguments, "file");
  base::Result<base::Path> path = project::Project::resolve(project.reach(), file == nullptr ? "" : *file);
  if (!path) return (refuse(std::move(path).error()));
  std::string shown = project.relative(*path);
  base::Result<std::shared_ptr<const Analysis>> analysis = project.analysis(*path);
  if (!analysis) return (refuse(std::move(analysis).error()));
  if ((*analysis)->tokens.tokens.empty()) {
    return (refuse(fmt::format(
        "`{}` does not lex (an unterminated string or comment?); fix that first; nothing written.", shown)));
  }
  return Opened{.path = std::move(*path), .file = std::move(shown), .analysis = std::move(*analysis)};
}

std::optional<Target> locate(std::span<const ast::Item> items, std::uint32_t start, std::uint32_t end) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ast::Item& item = items[i];
    if (item.range.start == start && item.range.end == end) return Target{&item, items, i};
    if (item.range.start <= start && end <= item.range.end) {
      for (const read_item::Items nested : read_item::child_items(item)) {
        if (std::optional<Target> found = locate(nested, start, end)) return found;
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

Step<Target> target(const Analysis& analysis, std::string_view selector, std::string_view file) {
  const base::Result<read_item::Selection> selected = read_item::select(analysis, selector);
  if (!selected) return (refuse(fmt::format("{} in `{}`; nothing written.", selected.error(), file)));
  std::optional<Target> found = locate(analysis.file.items, selected->start, selected->end);
  if (!found) {
    return (refuse(fmt::format(
        "`{}` is part of a larger item (a port in a module header, an argument, a generate branch), not an item of "
        "its own; edit the enclosing item (`port` for ports); nothing written.",
        selector)));
  }
  return *found;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// A file whose first line feed follows a carriage return writes CR LF.
bool crlf_file(std::string_view text) {
  const std::size_t feed = text.find('\n');
  return feed != std::string_view::npos && feed > 0 && text[feed - 1] == '\r';
}

std::string_view line_break(std::string_view text) { return crlf_file(text) ? "\r\n" : "\n"; }

Step<std::string> normalise(std::string_view text, std::string_view file_text, bool keep_indentation) {
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  std::size_t first = 0;
  while (first < text.size() && is_ascii_space(text[first])) ++first;
  if (keep_indentation) {
    const std::size_t feed = first == 0 ? std::string_view::npos : text.rfind('\n', first - 1);
    first = feed == std::string_view::npos ? 0 : feed + 1;
  }
  text.remove_prefix(first);
  if (text.empty()) {
    return (refuse("`text` is empty; `op: delete` removes an item; nothing written."));
  }
  std::string lf;
  lf.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lf += text[i];
  }
  if (!crlf_file(file_text)) return lf;
  std::string crlf;
  crlf.reserve(lf.size() + lf.size() / 16);
  for (const char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

bool fenced(std::string_view text, std::uint32_t start, std::uint32_t end) {
  const std::uint32_t last = std::max(end, start + 1);
  return std::ranges::any_of(vlog_formatter::fence::protected_regions(text),
                             [&](const auto& region) { return region.line_start < last && start < region.end; });
}

std::string listed(std::span<const std::string> names) {
  if (names.empty()) return "nothing";
  std::vector<std::string> quoted;
  for (const std::string& name : names) quoted.push_back(fmt::format("`{}`", name));
  return base::join(quoted, ", ");
}

std::string said(std::string_view verb, std::string_view classes, std::span<const std::string> names,
                 std::string_view file, std::pair<std::uint32_t, std::uint32_t> lines,
                 std::span<const std::string> warnings = {}) {
  std::vector<std::string> out{fmt::format("{} {}{} {}:{}", verb, classes,
                                           names.empty() ? std::string() : " " + base::join(names, ", "), file,
                                           render::lines(lines.first, lines.second))};
  render::warnings(out, warnings);
  return Answer::lines(out);
}

std::unexpected<std::string> refused(const Opened& opened, std::string message) {
  return refuse(fmt::format("{} (in `{}`); nothing written.", message, opened.file));
}

Step<apply::Written> write(project::Project& project, const Opened& opened, std::string after) {
  const apply::Change change{.path = opened.path, .before = opened.analysis->text, .after = std::move(after)};
  base::Result<apply::Written> written = apply::run(project.roots, *project.waits, std::span(&change, 1));
  if (!written) return (refuse(std::move(written).error()));
  return std::move(*written);
}

Answer answer(Step<std::string> step) {
  if (!step) return {.error = true, .text = std::move(step.error())};
  return {.text = std::move(*step)};
}

Step<std::string> replace(project::Project& project, const json::Json& arguments, const std::string& text,
                          std::string_view selector) {
  const Opened opened = TRY(open(project, arguments));
  const Analysis& analysis = *opened.analysis;
  const Target found = TRY(target(analysis, selector, opened.file));
  const std::string normal = TRY(normalise(text, analysis.text, false));
  const ast::Item& item = *found.item;
  const auto [start, end] = span::replace_region(analysis.text, item, normal);
  const std::string class_word = verify::class_of(item);
  const std::vector<std::string> old_names = verify::owned_names(analysis, item.range.start, item.range.end);
  if (Analysis::slice(analysis.text, start, end) == normal) {
    return said("unchanged", class_word, old_names, opened.file, analysis.line_span(item.range.start, item.range.end));
  }
  if (fenced(analysis.text, start, end)) {
    return (refuse(fmt::format("`{}` {}; nothing written.", selector, InAFence)));
  }
  base::Result<verify::Checked> checked =
      verify::check(analysis, {.text = normal, .start = start, .end = end},
                    {.operation = verify::Operation::Replace, .class_word = class_word});
  if (!checked) return (refused(opened, std::move(checked).error()));
  const vlog_parser::TextRange placed = checked->items.front().range;
  const std::vector<std::string> new_names = verify::owned_names(*checked->analysis, placed.start, placed.end);
  if (new_names != old_names) {
    return (refuse(fmt::format(
        "the text declares {} where the item declared {}; `rename` renames a declaration with its references; "
        "nothing written.",
        listed(new_names), listed(old_names))));
  }
  const std::pair<std::uint32_t, std::uint32_t> lines = checked->analysis->line_span(placed.start, placed.end);
  const apply::Written written = TRY(write(project, opened, std::move(checked->text)));
  return said("replaced", class_word, new_names, opened.file, lines, written.leftovers);
}

struct Point {
  std::uint32_t offset = 0;
  bool preceded = false;  // by an item of the same list
  bool followed = false;
};

bool is_unit(const ast::Item& item) {
  return item.is<ast::ModuleDecl>() || item.is<ast::PackageDecl>() || item.is<ast::ClassDecl>();
}

// Before the end keyword of the last unit of the file, or of the one named after `end@`.
Step<Point> unit_end(const Opened& opened, std::string_view unit_name) {
  const Analysis& analysis = *opened.analysis;
  const ast::Item* unit = nullptr;
  if (unit_name.empty()) {
    const auto items = analysis.file.items;
    const auto last = std::ranges::find_if(items.rbegin(), items.rend(), is_unit);
    if (last == items.rend()) {
      return std::unexpected(
          refuse(fmt::format("`{}` declares no module, package or class; nothing written.", opened.file)));
    }
    unit = &*last;
  } else {
    unit = TRY(target(analysis, unit_name, opened.file)).item;
    if (!is_unit(*unit)) {
      return (refuse(fmt::format("`{}` is not a module, package or class; nothing written.", unit_name)));
    }
  }
  const auto& tokens = analysis.tokens.tokens;
  const auto keyword = std::ranges::find_if(tokens.rbegin(), tokens.rend(), [&](const vlog_parser::Token& token) {
    return unit->range.start <= token.start() && analysis.tokens.end_of(token) <= unit->range.end &&
           std::ranges::find(EndKeywords, analysis.tokens.text(token)) != std::end(EndKeywords);
  });
  if (keyword == tokens.rend()) {
    return (refuse(fmt::format("the unit has no end keyword in `{}`; nothing written.", opened.file)));
  }
  if (!span::alone_before(analysis.text, keyword->start())) {
    return (refuse(fmt::format("`{}` {}; nothing written.", analysis.tokens.text(*keyword), span::SharesALine)));
  }
  const auto lists = read_item::child_items(*unit);
  return Point{.offset = span::line_start(analysis.text, keyword->start()),
               .preceded = std::ranges::any_of(lists, [](read_item::Items list) { return !list.empty(); })};
}

Step<Point> beside_item(const Opened& opened, std::string_view selector, bool after) {
  const Target found = TRY(target(*opened.analysis, selector, opened.file));
  const base::Result<span::Range> lines = span::own_lines(opened.analysis->text, *found.item);
  if (!lines) return (refuse(fmt::format("`{}` {}; nothing written.", selector, lines.error())));
  if (after) {
    return Point{.offset = lines->second, .preceded = true, .followed = found.index + 1 < found.siblings.size()};
  }
  return Point{.offset = lines->first, .preceded = found.index != 0, .followed = true};
}

// `end`, or `end@UNIT` with the unit's name; `end@` alone is `end`.
std::optional<std::string_view> end_selector(std::string_view selector) {
  if (selector == "end") return std::string_view();
  if (!selector.starts_with("end@")) return std::nullopt;
  selector.remove_prefix(3);
  while (selector.starts_with('@')) selector.remove_prefix(1);
  return selector;
}

std::string inserted_text(std::string_view file_text, const Point& point, std::string_view normal) {
  const std::string_view brk = line_break(file_text);
  std::string out;
  if (!file_text.empty() && point.offset == file_text.size() && !file_text.ends_with('\n')) out += brk;
  if (point.preceded && !span::blank_line_before(file_text, point.offset)) out += brk;
  out += normal;
  out += brk;
  if (point.followed) {
    const std::string_view rest = file_text.substr(point.offset);
    if (!base::trim(rest.substr(0, rest.find('\n'))).empty()) out += brk;
  }
  return out;
}

Step<std::string> insert(project::Project& project, const json::Json& arguments, const std::string& text,
                         std::string_view selector, bool after) {
  const Opened opened = TRY(open(project, arguments));
  const Analysis& analysis = *opened.analysis;
  const std::string normal = TRY(normalise(text, analysis.text, true));
  const std::optional<std::string_view> unit = end_selector(selector);
  const Point point = unit ? TRY(unit_end(opened, *unit)) : TRY(beside_item(opened, selector, after));
  const std::string added = inserted_text(analysis.text, point, normal);
  base::Result<verify::Checked> checked = verify::check(
      analysis, {.text = added, .start = point.offset, .end = point.offset}, {.operation = verify::Operation::Insert});
  if (!checked) return (refused(opened, std::move(checked).error()));
  const auto regions = vlog_formatter::fence::protected_regions(analysis.text);
  if (std::ranges::any_of(regions,
                          [&](const auto& r) { return r.line_start <= point.offset && point.offset < r.end; })) {
    return (refuse(fmt::format("the insertion point {}; nothing written.", InAFence)));
  }
  std::vector<std::string> classes;
  std::vector<std::string> names;
  for (const verify::NewItem& item : checked->items) {
    classes.push_back(item.class_word);
    std::ranges::move(verify::owned_names(*checked->analysis, item.range.start, item.range.end),
                      std::back_inserter(names));
  }
  const std::pair<std::uint32_t, std::uint32_t> lines =
      checked->analysis->line_span(checked->items.front().range.start, checked->items.back().range.end);
  const apply::Written written = TRY(write(project, opened, std::move(checked->text)));
  return said("inserted", base::join(classes, ", "), names, opened.file, lines, written.leftovers);
}

bool fence_comment(const ast::Item& item) {
  return std::ranges::any_of(item.meta->leading_comments, [](const vlog_parser::Comment& comment) {
    return vlog_formatter::fence::fence_of(comment.text).has_value();
  });
}

Step<std::string> remove(project::Project& project, const json::Json& arguments, std::string_view selector) {
  const Opened opened = TRY(open(project, arguments));
  const Analysis& analysis = *opened.analysis;
  const Target found = TRY(target(analysis, selector, opened.file));
  const ast::Item& item = *found.item;
  const base::Result<span::Range> own = span::own_lines(analysis.text, item);
  if (!own) return (refuse(fmt::format("`{}` {}; nothing written.", selector, own.error())));
  const std::uint32_t start = own->first;
  const std::uint32_t end = span::past_doubled_blank(analysis.text, start, own->second);
  if (fenced(analysis.text, start, end) || fence_comment(item)) {
    return (refuse(fmt::format("`{}` {}; nothing written.", selector, InAFence)));
  }
  base::Result<std::vector<std::string>> warnings =
      refs::check(project, opened.path, analysis,
                  {.siblings = found.siblings, .item = item.range, .region = {start, std::max(end, start)}});
  if (!warnings) return (refuse(std::move(warnings).error()));
  const std::string class_word = verify::class_of(item);
  base::Result<verify::Checked> checked =
      verify::check(analysis, {.text = "", .start = start, .end = end}, {.operation = verify::Operation::Delete});
  if (!checked) return (refused(opened, std::move(checked).error()));
  const std::vector<std::string> names = verify::owned_names(analysis, item.range.start, item.range.end);
  const std::pair<std::uint32_t, std::uint32_t> lines = analysis.line_span(start, end);
  const apply::Written written = TRY(write(project, opened, std::move(checked->text)));
  std::ranges::move(written.leftovers, std::back_inserter(*warnings));
  return said("deleted", class_word, names, opened.file, lines, *warnings);
}

}  // namespace

Answer edit_item(project::Project& project, const json::Json& arguments) {
  const std::string* op = text_argument(arguments, "op");
  const std::string_view operation = op == nullptr ? "" : std::string_view(*op);
  const std::string* text = text_argument(arguments, "text");
  const std::string* item_argument = text_argument(arguments, "item");
  const std::string_view selector = item_argument == nullptr ? "" : base::trim(*item_argument);
  if (operation == "delete") {
    if (text != nullptr) return {.error = true, .text = "`delete` takes no `text`; nothing written."};
    return answer(remove(project, arguments, selector));
  }
  if (text == nullptr)
    return {.error = true, .text = fmt::format("`{}` needs `text`; nothing written.", base::echoed(operation))};
  if (operation == "replace") return answer(replace(project, arguments, *text, selector));
  return answer(insert(project, arguments, *text, selector, operation == "insert_after"));
}

}  // namespace tarvex_mcp::tools::item
