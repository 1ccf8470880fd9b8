#include "tarvex_mcp/tools/port_place.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/render.hpp"
#include "tarvex_mcp/tools/port_slot.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/ports/list.hpp"

namespace tarvex_mcp::tools::place {
namespace {

using vlog_parser::TextRange;
using vlog_parser::TokenKind;
using vlog_refactor::FileEdits;
using vlog_refactor::RefactorEdit;
using vlog_refactor::TextEdit;

constexpr std::size_t ListedPorts = 12;
constexpr std::size_t QuotedChars = 80;

std::string not_read(const base::Path& path) {
  return fmt::format("the edit names `{}`, which was not read", path.display());
}

// The header's new text and what it replaces of the engine's.
struct Header {
  std::vector<TextEdit> edits;
  TextRange region;         // the engine's header edits start inside it
  bool after_last = false;  // `after` is the last port, where the engine appended already
};

std::optional<std::string_view> first_keyword(std::string_view declaration) {
  const auto tokens = vlog_parser::tokenize(declaration);
  if (!tokens || !tokens->tokens.front().is(TokenKind::Keyword)) return std::nullopt;
  // The text lives in the token list; the same words stand in the declaration at the same place.
  const vlog_parser::TextRange range = tokens->range_of(tokens->tokens.front());
  return declaration.substr(range.start, range.end - range.start);
}

std::string port_names(ast::List<ast::ListElem<ast::AnsiPort>> ports) {
  std::vector<std::string_view> names;
  std::size_t parsed = 0;
  for (const ast::AnsiPort& port : ast::parsed(ports)) {
    if (++parsed <= ListedPorts) names.push_back(port.name.text);
  }
  return base::join(names, ", ") + (parsed > ListedPorts ? ", …" : "");
}

base::Result<Header> header(const Placement& placement, std::string_view text) {
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
  const auto found = vlog_refactor::ports::find::find_module(parse.file.items, placement.module);
  if (!found) return base::fail(fmt::format("tarvex can no longer find `{}`.", base::echoed(placement.module)));
  const ast::PortList& list = found->declaration->ports;
  if (list.kind != ast::PortListKind::Ansi) {
    return base::fail(
        fmt::format("`after` places a port in an ANSI port list, and `{}` has none; omit `after`.", placement.module));
  }
  const ast::List<ast::ListElem<ast::AnsiPort>> ports = list.ansi;
  const auto is_after = [&](const ast::ListElem<ast::AnsiPort>& element) {
    return !element.raw() && element.value.name.text == placement.after;
  };
  const auto at = std::ranges::find_if(ports, is_after);
  if (at == ports.end()) {
    return base::fail(fmt::format("`{}` has no port `{}` (its ports: {}).", placement.module,
                                  base::echoed(placement.after), port_names(ports)));
  }
  const std::size_t index = static_cast<std::size_t>(at - ports.begin());
  if (!balanced_before(list.directives, index)) {
    return base::fail(fmt::format(
        "`{}` sits inside an `ifdef arm of the port list, so a port placed after it would exist in one configuration "
        "only; place it by hand.",
        placement.after));
  }
  for (const ast::ListElem<ast::AnsiPort>& element : ports) {
    if (element.raw()) {
      return base::fail(unreadable(fmt::format("`{}`'s port list", placement.module), element.raw()->text));
    }
  }
  const ast::AnsiPort& after = at->value;
  if (index + 1 < ports.size() &&
      inherits(ports[index + 1], first_keyword(placement.declaration), written_direction(*at))) {
    return base::fail(fmt::format(
        "`{}` takes its direction (or type) from the port before it, so a port placed after `{}` would change it; "
        "name another `after`.",
        ports[index + 1].value.name.text, placement.after));
  }

  const vlog_parser::TokenList tokens = TRY(lexed(text, placement, placement.path));
  const slot::File file(text, tokens);
  const TextRange range = element_range(*at);
  base::Result<slot::Slot> place = slot::slot(file, range.start, range.end);
  if (!place) return base::fail(fmt::format("after `{}`, {}.", base::echoed(placement.after), place.error()));
  const std::string declaration = place->anchor ? slot::aligned_port(text, *place->anchor, after, placement.declaration)
                                                : render::one_line(placement.declaration);
  const TextRange region = TRY(list_region(tokens, ports));
  return Header{.edits = place->edits(declaration), .region = region, .after_last = index + 1 == ports.size()};
}

// The value of the connection the engine appended: what stands inside the parentheses of `.port(`.
std::optional<std::string> appended_value(std::string_view written, std::string_view port) {
  const std::string opening = "." + vlog_refactor::ports::list::spelled(port) + "(";
  const std::size_t at = written.find(opening);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t start = at + opening.size();
  int depth = 1;
  for (std::size_t i = start; i < written.size(); ++i) {
    if (written[i] == '(') ++depth;
    if (written[i] == ')' && --depth == 0) return std::string(base::trim(written.substr(start, i - start)));
  }
  return std::nullopt;
}

bool starts_in(const TextEdit& edit, TextRange range) {
  return edit.range.start >= range.start && edit.range.start <= range.end;
}

// One file's instantiations of the module: the engine's appended connection moved after `after`'s, or kept with a
// note saying why.
class Connections {
 public:
  Connections(const Placement& placement, const Header& header, const base::Path& path, std::string_view text,
              std::span<const TextEdit> engine)
      : placement_(placement), header_(header), path_(path), text_(text) {
    for (const TextEdit& edit : engine) engine_.push_back(&edit);
    std::ranges::stable_sort(engine_, {}, [](const TextEdit* edit) { return edit->range.start; });
  }

  base::Result<void> place(std::vector<TextEdit>& edits, std::vector<std::string>& notes) {
    const vlog_parser::TokenList tokens = TRY(lexed(text_, placement_, path_));
    const slot::File file(text_, tokens);
    const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text_);
    const std::string shown = placement_.shown(path_);
    for (const ast::Instance* instance : collect_instances(parse.file.items, placement_.module)) {
      const std::span<const TextEdit* const> selected = of_instance(*instance);
      if (selected.empty()) continue;  // the engine left it alone
      const std::string where = fmt::format("`{}` in {}", instance->name.text, shown);
      if (instance->ordered) {
        if (header_.after_last) continue;
        return base::fail(fmt::format(
            "{} connects `{}` by position, so a port placed after `{}` would shift every later connection; give it "
            "named connections first, or omit `after`.",
            where, placement_.module, placement_.after));
      }
      for (const ast::ListElem<ast::Connection>& element : instance->connections) {
        if (element.raw()) return base::fail(unreadable(where, element.raw()->text));
      }
      base::Result<std::vector<TextEdit>> moved = move(file, *instance, selected);
      if (!moved) {
        notes.push_back(fmt::format("{}: the connection of `{}` was appended at the end ({}).", where,
                                    placement_.new_port, moved.error()));
        continue;
      }
      std::erase_if(edits, [&](const TextEdit& edit) { return starts_in(edit, instance->range); });
      std::ranges::move(*moved, std::back_inserter(edits));
    }
    return {};
  }

 private:
  // The engine's edits that start inside the instance, both ends included, in the engine's order.
  std::span<const TextEdit* const> of_instance(const ast::Instance& instance) const {
    const auto first = std::ranges::partition_point(
        engine_, [&](const TextEdit* edit) { return edit->range.start < instance.range.start; });
    const auto last = std::ranges::partition_point(
        engine_, [&](const TextEdit* edit) { return edit->range.start <= instance.range.end; });
    return {first, last};
  }

  // The new connection after `after`'s, or the reason it stays at the end.
  base::Result<std::vector<TextEdit>> move(const slot::File& file, const ast::Instance& instance,
                                           std::span<const TextEdit* const> selected) const {
    const auto connects_after = [&](const ast::ListElem<ast::Connection>& element) {
      return !element.raw() && element.value.name.text == placement_.after;
    };
    const auto at = std::ranges::find_if(instance.connections, connects_after);
    if (at == instance.connections.end()) {
      return base::fail(fmt::format("it does not connect `.{}`", base::echoed(placement_.after)));
    }
    if (!balanced_before(instance.directives, static_cast<std::size_t>(at - instance.connections.begin()))) {
      return base::fail(fmt::format("`.{}` sits inside an `ifdef arm", base::echoed(placement_.after)));
    }
    std::string written;
    for (const TextEdit* edit : selected) written += edit->new_text;
    const std::optional<std::string> value = appended_value(written, placement_.new_port);
    if (!value) return base::fail(std::string("tarvex could not read the appended connection"));
    const slot::Slot place = TRY(slot::slot(file, at->value.range.start, at->value.range.end));
    const std::string name = vlog_refactor::ports::list::spelled(placement_.new_port);
    const std::string connection = place.anchor
                                       ? slot::aligned_connection(text_, *place.anchor, at->value, name, *value)
                                       : "." + name + "(" + *value + ")";
    return place.edits(connection);
  }

  const Placement& placement_;
  const Header& header_;
  const base::Path& path_;
  std::string_view text_;
  std::vector<const TextEdit*> engine_;  // by start, the engine's order kept among equal starts
};

}  // namespace

std::vector<const ast::Instance*> collect_instances(ast::List<ast::Item> items, std::string_view module) {
  std::vector<const ast::Instance*> found;
  vlog_refactor::ports::find::walk_instantiations(items, [&](const ast::Instantiation& instantiation, bool) {
    if (instantiation.module_name.text != module) return;
    for (const ast::Instance& instance : instantiation.instances) found.push_back(&instance);
  });
  return found;
}

const std::string* text_of(Texts texts, const base::Path& path) {
  const auto at = std::ranges::lower_bound(texts, path, {}, &source::WholeSet::Text::path);
  if (at != texts.end() && at->path == path) return &at->text;
  const auto any = std::ranges::find(texts, path, &source::WholeSet::Text::path);
  return any == texts.end() ? nullptr : &any->text;
}

TextRange element_range(const ast::ListElem<ast::AnsiPort>& element) {
  return element.raw() ? element.raw()->range : element.value.range;
}

std::optional<std::string_view> written_direction(const ast::ListElem<ast::AnsiPort>& element) {
  if (element.raw() || element.value.direction == vlog_parser::Kw::None) return std::nullopt;
  return vlog_parser::spelling(element.value.direction);
}

bool balanced_before(ast::List<ast::ListDirective> directives, std::size_t index) {
  int depth = 0;
  for (const ast::ListDirective& directive : directives) {
    if (directive.index > index) continue;
    const std::string_view text = base::trim_start(directive.text.text);
    const std::string_view word = text.substr(0, text.find_first_of(" \t\r\n\f\v"));
    if (word == "`ifdef" || word == "`ifndef") ++depth;
    if (word == "`endif") --depth;
  }
  return depth == 0;
}

std::string unreadable(std::string_view where, std::string_view raw) {
  std::string quoted = render::one_line(raw);
  if (base::count_chars(quoted) > QuotedChars) {
    std::size_t cut = 0;
    for (std::size_t chars = 0; chars < QuotedChars; ++chars) {
      do {
        ++cut;
      } while (cut < quoted.size() && base::is_continuation_byte(quoted[cut]));
    }
    quoted = quoted.substr(0, cut) + "…";
  }
  return fmt::format(
      "{} holds `{}`, which tarvex cannot read, so it cannot tell what a port placed beside it would change; nothing "
      "written — omit `after` or place the port by hand.",
      where, quoted);
}

bool inherits(const ast::ListElem<ast::AnsiPort>& next, std::optional<std::string_view> new_direction,
              std::optional<std::string_view> after_direction) {
  if (next.raw()) return true;
  const ast::AnsiPort& port = next.value;
  if (port.direction != vlog_parser::Kw::None) return false;
  const ast::DataType& type = port.data_type;
  const bool writes_type = !type.name.text.empty() || type.keyword != vlog_parser::Kw::None || type.params() ||
                           type.enum_type() || type.struct_type() || type.signing != vlog_parser::Kw::None ||
                           type.virtual_interface != ast::VirtualInterface::No;
  if (writes_type) {
    // An interface port names its own interface and takes nothing from its neighbour.
    if (type.name.text.contains('.')) return false;
  } else if (type.packed_dims.empty() && port.net_type == vlog_parser::Kw::None) {
    return true;  // it takes the direction and the type, whatever the new port's type
  }
  return !(new_direction && after_direction && *new_direction == *after_direction);
}

base::Result<vlog_parser::TokenList> lexed(std::string_view text, const Placement& placement, const base::Path& path) {
  auto tokens = vlog_parser::tokenize(text);
  if (!tokens) return base::fail(fmt::format("{} does not lex.", placement.shown(path)));
  return std::move(*tokens);
}

base::Result<TextRange> list_region(const vlog_parser::TokenList& tokens,
                                    ast::List<ast::ListElem<ast::AnsiPort>> ports) {
  const std::string lost = "tarvex cannot find where this module's port list ends.";
  if (ports.empty()) return base::fail(lost);
  const std::uint32_t start = element_range(ports.front()).start;
  const std::uint32_t last_end = element_range(ports.back()).end;
  const auto from =
      std::ranges::partition_point(tokens, [&](const vlog_parser::Token& t) { return t.start() < last_end; });
  const auto close =
      std::find_if(from, tokens.end(), [](const vlog_parser::Token& t) { return t.is(vlog_parser::Sym::RParen); });
  if (close == tokens.end()) return base::fail(lost);
  return TextRange{start, std::max(start, tokens.end_of(*close))};
}

base::Result<void> header_takes_it(const Placement& placement, Texts texts) {
  const std::string* declaring = text_of(texts, placement.path);
  if (!declaring) return base::fail(not_read(placement.path));
  TRY(header(placement, *declaring));
  return {};
}

base::Result<RefactorEdit> after(const Placement& placement, Texts texts, const RefactorEdit& engine) {
  const std::string* declaring = text_of(texts, placement.path);
  if (!declaring) return base::fail(not_read(placement.path));
  const Header head = TRY(header(placement, *declaring));

  RefactorEdit placed{.warnings = engine.warnings};
  std::vector<std::string> notes;
  for (const FileEdits& file : engine.edits) {
    std::vector<TextEdit> edits = file.edits;
    if (file.path == placement.path) {
      std::erase_if(edits, [&](const TextEdit& edit) {
        return edit.range.start >= head.region.start && edit.range.start < head.region.end;
      });
      edits.insert(edits.end(), head.edits.begin(), head.edits.end());
    }
    const std::string* text = text_of(texts, file.path);
    if (!text) return base::fail(not_read(file.path));
    TRY(Connections(placement, head, file.path, *text, file.edits).place(edits, notes));
    std::ranges::stable_sort(edits, {},
                             [](const TextEdit& edit) { return std::pair(edit.range.start, edit.range.end); });
    placed.edits.push_back({file.path, std::move(edits)});
  }
  std::ranges::move(vlog_refactor::notes(vlog_refactor::Warning::Kind::Ports, std::move(notes)),
                    std::back_inserter(placed.warnings));
  return placed;
}

}  // namespace tarvex_mcp::tools::place
