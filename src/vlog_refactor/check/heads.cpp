#include "vlog_refactor/check/heads.hpp"

#include <map>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "vlog_parser/walk.hpp"
#include "vlog_refactor/check/depth.hpp"
#include "vlog_semantic/syntax.hpp"

namespace vlog_refactor::check {

namespace ast = vlog_parser::ast;

namespace {

// The written text of a type without its white space, so that layout alone is no difference.
std::string type_text(const ast::DataType& type, std::string_view text) {
  std::string written;
  if (type.is_implicit() || type.range.end > text.size() || type.range.start > type.range.end) return written;
  for (const char c : text.substr(type.range.start, type.range.end - type.range.start)) {
    if (!base::is_space(c)) written.push_back(c);
  }
  return written;
}

// `logic [7:0]` and `reg [7:0]` are the type that `[7:0]` leaves implicit.
std::string plain_type(std::string written) {
  for (const std::string_view word : {"logic", "reg"}) {
    if (written.starts_with(word) && (written.size() == word.size() || !base::is_word_char(written[word.size()]))) {
      return written.substr(word.size());
    }
  }
  return written;
}

struct Walk {
  std::string_view text;
  std::vector<Head> found;

  void add(const ast::Name& name, std::string head, std::optional<std::string> type,
           std::optional<std::uint32_t> from = std::nullopt) {
    found.push_back({name.range.start, name.range.end, std::string(name.text), std::move(head), std::move(type),
                     from.value_or(name.range.start)});
  }

  // An element that writes no direction, net kind or type takes all three from the one before it; one that writes
  // a type but no direction takes only the direction. An element kept as raw text leaves the next one unknown.
  void ports(const ast::PortList& list) {
    if (list.kind != ast::PortListKind::Ansi) return;
    std::optional<std::pair<vlog_parser::Kw, std::string>> previous;  // direction, and the rest of the head
    std::string previous_type;
    bool known = true;
    for (const auto& element : list.ansi) {
      if (element.raw()) {
        known = false, previous.reset();
        continue;
      }
      const ast::AnsiPort& port = element.value;
      std::pair<vlog_parser::Kw, std::string> head;
      std::string type;
      if (vlog_semantic::continues_previous(port) && previous) {
        head = *previous;
        type = previous_type;
      } else {
        type = plain_type(type_text(port.data_type, text));
        const vlog_parser::Kw direction = port.direction != vlog_parser::Kw::None ? port.direction
                                          : previous                              ? previous->first
                                                                                  : vlog_parser::Kw::None;
        head = {direction, fmt::format("{} {}", std::to_underlying(port.net_type), type_text(port.data_type, text))};
      }
      add(port.name, known ? fmt::format("{} {}", std::to_underlying(head.first), head.second) : "?",
          known ? std::optional(type) : std::nullopt, port.range.start);
      previous = std::move(head);
      previous_type = std::move(type);
      known = true;
    }
  }

  void params(const ast::ParamPortList* list) {
    if (!list) return;
    std::optional<std::string> previous;
    bool known = true;
    for (const auto& element : list->params) {
      if (element.raw()) {
        known = false, previous.reset();
        continue;
      }
      const ast::ParamPort& param = element.value;
      std::string head;
      if (vlog_semantic::continues_previous(param) && previous) {
        head = *previous;
      } else {
        head = fmt::format("{} {}", param.is_type ? "type" : "value", type_text(param.data_type, text));
      }
      add(param.name, known ? head : "?", std::nullopt);
      previous = std::move(head);
      known = true;
    }
  }

  void items(ast::List<ast::Item> items, int depth) {
    if (depth > MaxDepth) return;
    for (const ast::Item& item : items) {
      if (const auto* module = item.get_if<ast::ModuleDecl>()) {
        params(module->params);
        ports(module->ports);
        this->items(module->items, depth + 1);
      } else if (const auto* package = item.get_if<ast::PackageDecl>()) {
        this->items(package->items, depth + 1);
      }
    }
  }
};

// What a parameter's head writes between its keyword, if any, and its name, without white space.
std::string written_type(std::string_view text, std::uint32_t start, std::uint32_t name) {
  if (start > name || name > text.size()) return {};
  std::string_view head = base::trim_start(text.substr(start, name - start));
  for (const std::string_view keyword : {"parameter", "localparam"}) {
    if (head.starts_with(keyword) && (head.size() == keyword.size() || !base::is_word_char(head[keyword.size()]))) {
      head.remove_prefix(keyword.size());
      break;
    }
  }
  std::string written;
  for (const char c : head) {
    if (!base::is_space(c)) written.push_back(c);
  }
  return written;
}

void declared(std::map<std::string_view, std::vector<std::string>>& types, const ast::Name& name,
              const ast::DataType& type, std::string_view text) {
  types[name.text].push_back(plain_type(type_text(type, text)));
}

}  // namespace

std::vector<Head> body_types(const ast::ModuleDecl& module, std::string_view text) {
  std::map<std::string_view, std::vector<std::string>> ports, data;
  for (const ast::Item& item : module.items) {
    if (const auto* decl = item.get_if<ast::PortDecl>()) {
      for (const ast::Declarator& declarator : decl->declarators) declared(ports, declarator.name, decl->ty, text);
    } else if (const auto* decl = item.get_if<ast::DataDecl>()) {
      for (const ast::Declarator& declarator : decl->declarators) declared(data, declarator.name, decl->ty, text);
    }
  }
  std::vector<Head> found;
  const auto add = [&](std::string_view name, const std::string& type) {
    found.push_back({.name = std::string(name), .type = type});
  };
  for (const auto& [name, types] : ports) {
    const auto other = data.find(name);
    if (types.size() == 1 && !types.front().empty()) {
      add(name, types.front());
    } else if (types.size() == 1 && other != data.end() && other->second.size() == 1) {
      add(name, other->second.front());
    } else if (types.size() == 1 && other == data.end()) {
      add(name, types.front());
    }
  }
  for (const auto& [name, types] : data) {
    if (!ports.contains(name) && types.size() == 1) add(name, types.front());
  }
  return found;
}

std::vector<Head> parameter_types(const ast::ParamPortList& list, std::string_view text) {
  std::vector<Head> found;
  std::optional<std::string> previous;
  for (const auto& element : list.params) {
    if (element.raw()) {
      previous.reset();
      continue;
    }
    const ast::ParamPort& param = element.value;
    if (!vlog_semantic::continues_previous(param)) {
      previous = written_type(text, param.range.start, param.name.range.start);
    } else if (!previous) {
      previous = std::string();
    }
    found.push_back({.start = param.name.range.start,
                     .end = param.name.range.end,
                     .name = std::string(param.name.text),
                     .type = previous});
  }
  return found;
}

std::vector<Head> declared_parameter_types(const ast::SourceFile& file, std::string_view text,
                                           vlog_parser::TextRange within) {
  std::vector<Head> found;
  const auto visit = [&](const auto& self, const ast::Item& item, int depth) -> void {
    if (depth > MaxDepth) return;
    if (const auto* decl = item.get_if<ast::ParamDecl>();
        decl && within.start <= item.range.start && item.range.end <= within.end && !decl->declarators.empty()) {
      const std::string type = written_type(text, item.range.start, decl->declarators.front().name.range.start);
      for (const ast::Declarator& declarator : decl->declarators) {
        found.push_back({.start = declarator.name.range.start,
                         .end = declarator.name.range.end,
                         .name = std::string(declarator.name.text),
                         .type = type});
      }
    }
    ast::for_each_child_item(item, [&](const ast::Item& child) { self(self, child, depth + 1); });
  };
  for (const ast::Item& item : file.items) visit(visit, item, 0);
  return found;
}

std::vector<Head> heads(const ast::SourceFile& file, std::string_view text) {
  Walk walk{.text = text};
  walk.items(file.items, 0);
  return std::move(walk.found);
}

}  // namespace vlog_refactor::check
