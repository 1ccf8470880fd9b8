#include "vlog_refactor/ports/merge.hpp"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "vlog_refactor/rename/words.hpp"

namespace vlog_refactor::ports::merge {

using vlog_parser::Kw;
using vlog_parser::TextRange;

namespace {

struct Declared {
  const ast::Item* item = nullptr;
  const ast::Declarator* declarator = nullptr;
};

std::string range_text(std::string_view text, TextRange range) {
  if (range.start > range.end || range.end > text.size()) return {};
  return std::string(text.substr(range.start, range.end - range.start));
}

std::string without_white_space(std::string_view text) {
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    const base::DecodedChar decoded = base::decode_char(text.substr(at));
    if (!(decoded.valid && base::is_white_space(decoded.code))) kept.append(text.substr(at, decoded.size));
    at += decoded.size;
  }
  return kept;
}

std::string initialiser(std::string_view module, std::string_view name) {
  return fmt::format(
      "`{}` initialises `{}` where it declares it, and tarvex does not move an initialiser into a port list; it made "
      "no edits.",
      module, name);
}

base::Result<void> scan_data(std::string_view module, const std::set<std::string_view, std::less<>>& ports,
                             const ast::Item& item, const ast::DataDecl& data,
                             std::multimap<std::string_view, Declared>& completions) {
  std::size_t naming = 0;
  for (const ast::Declarator& declarator : data.declarators) naming += ports.contains(declarator.name.text);
  if (naming == 0) return {};
  if (naming == data.declarators.size()) {
    if (!data.qualifiers().empty()) {
      return base::fail(fmt::format(
          "`{}` writes `{}` where it completes a port's declaration, and tarvex does not move a qualifier into a port "
          "list; it made no edits.",
          module, vlog_parser::spelling(data.qualifiers().front().word)));
    }
    if (data.delay()) {
      return base::fail(fmt::format(
          "`{}` writes a net delay where it completes a port's declaration, and tarvex does not move a delay into a "
          "port list; it made no edits.",
          module));
    }
  } else {
    std::vector<std::string> names;
    for (const ast::Declarator& declarator : data.declarators)
      names.push_back(fmt::format("`{}`", declarator.name.text));
    return base::fail(fmt::format(
        "`{}` declares {} in one declaration, of which only {} {} a port; tarvex cannot absorb one without the other, "
        "so split the declaration first.",
        module, base::join(names, ", "), naming, naming == 1 ? "is" : "are"));
  }
  for (const ast::Declarator& declarator : data.declarators) {
    if (declarator.init) return base::fail(initialiser(module, declarator.name.text));
    completions.emplace(declarator.name.text, Declared{&item, &declarator});
  }
  return {};
}

// `parameter W = 8; input [W-1:0] a;`: the header would name `W` before the body declares it.
base::Result<void> check_names(std::string_view module, std::string_view port, std::string_view moved,
                               const std::vector<std::string_view>& body_names) {
  for (const std::string_view name : body_names) {
    if (rename::contains_word(moved, name)) {
      return base::fail(fmt::format(
          "`{}`'s port `{}` would name `{}` in the header, before the body declares it; declare `{}` in the "
          "header's parameter list first, and tarvex made no edits.",
          module, port, name, name));
    }
  }
  return {};
}

// The names the body declares other than its ports: parameters, types and the rest.
std::vector<std::string_view> body_names(ast::List<ast::Item> items,
                                         const std::set<std::string_view, std::less<>>& ports) {
  std::vector<std::string_view> names;
  const auto add = [&](std::string_view name) {
    if (!name.empty() && !ports.contains(name)) names.push_back(name);
  };
  for (const ast::Item& item : items) {
    if (const auto* param = item.get_if<ast::ParamDecl>()) {
      for (const ast::Declarator& declarator : param->declarators) add(declarator.name.text);
    } else if (const auto* data = item.get_if<ast::DataDecl>()) {
      for (const ast::Declarator& declarator : data->declarators) add(declarator.name.text);
    } else if (const auto* type = item.get_if<ast::Typedef>()) {
      add(type->name.text);
    }
  }
  std::ranges::sort(names);
  const auto [first, last] = std::ranges::unique(names);
  names.erase(first, last);
  return names;
}

}  // namespace

base::Result<std::string> dims(std::string_view text, std::string_view module, std::string_view port,
                               std::string_view what, ast::List<ast::Dim> direction, ast::List<ast::Dim> completing) {
  std::string left;
  for (const ast::Dim& dim : direction) left += range_text(text, dim.range);
  std::string right;
  for (const ast::Dim& dim : completing) right += range_text(text, dim.range);
  if (left.empty()) return right;
  if (right.empty()) return left;
  if (without_white_space(left) == without_white_space(right)) return left;
  return base::fail(fmt::format(
      "`{}` declares `{}` with the {} `{}` in its port declaration and `{}` where it completes it; IEEE 1800 §23.2.2.2 "
      "asks for identical ones, so tarvex made no edits.",
      module, port, what, left, right));
}

base::Result<std::vector<Absorbed>> absorb(std::string_view text, std::string_view module,
                                           std::span<const std::string> ports, ast::List<ast::Item> items) {
  const std::set<std::string_view, std::less<>> names(ports.begin(), ports.end());
  std::multimap<std::string_view, Declared> directions;
  std::multimap<std::string_view, Declared> completions;
  std::map<const ast::Item*, const ast::PortDecl*> port_decls;
  for (const ast::Item& item : items) {
    if (const auto* data = item.get_if<ast::DataDecl>()) {
      TRY(scan_data(module, names, item, *data, completions));
    } else if (const auto* decl = item.get_if<ast::PortDecl>()) {
      port_decls[&item] = decl;
      for (const ast::Declarator& declarator : decl->declarators) {
        if (!names.contains(declarator.name.text)) {
          return base::fail(
              fmt::format("`{}` declares a direction for `{}`, which its header does not name; tarvex "
                          "made no edits.",
                          module, declarator.name.text));
        }
        if (declarator.init) return base::fail(initialiser(module, declarator.name.text));
        directions.emplace(declarator.name.text, Declared{&item, &declarator});
      }
    }
  }
  const std::vector<std::string_view> others = body_names(items, names);

  std::vector<Absorbed> absorbed;
  for (const std::string& port : ports) {
    const auto [first, last] = directions.equal_range(port);
    if (first == last) {
      return base::fail(fmt::format(
          "`{}`'s header names `{}`, but its body declares no direction for it; a port with no declaration is "
          "illegal, so tarvex made no edits.",
          module, port));
    }
    if (std::next(first) != last) {
      return base::fail(
          fmt::format("`{}` declares a direction for `{}` twice; tarvex will not guess which one is the "
                      "port.",
                      module, port));
    }
    const auto [completion_first, completion_last] = completions.equal_range(port);
    if (completion_first != completion_last && std::next(completion_first) != completion_last) {
      return base::fail(
          fmt::format("`{}` declares `{}` twice outside its port declaration; tarvex will not guess "
                      "which one completes the port.",
                      module, port));
    }
    const Declared direction = first->second;
    const ast::PortDecl& decl = *port_decls.at(direction.item);
    const std::optional<Declared> completion =
        completion_first == completion_last ? std::nullopt : std::optional(completion_first->second);
    const ast::DataDecl* data = completion ? completion->item->get_if<ast::DataDecl>() : nullptr;
    if (data && (decl.net_type != Kw::None || !decl.ty.name.text.empty())) {
      return base::fail(fmt::format(
          "`{}` gives `{}` a type in its port declaration and declares it again; IEEE 1800 §23.2.2.2 makes that an "
          "error, so tarvex made no edits.",
          module, port));
    }
    const auto unmovable = [](const ast::DataType& type) {
      return type.params() || type.enum_type() || type.struct_type() ||
             type.virtual_interface != ast::VirtualInterface::No;
    };
    if (unmovable(decl.ty) || (data && unmovable(data->ty))) {
      return base::fail(
          fmt::format("`{}` declares `{}` with a type tarvex does not move into a port list (an anonymous aggregate, a "
                      "parameterized reference or a virtual interface); it made no edits.",
                      module, port));
    }
    const Kw net_type = decl.net_type != Kw::None ? decl.net_type : data ? data->net_type : Kw::None;
    const std::string_view type_text = !decl.ty.name.text.empty() ? decl.ty.name.text
                                       : data                     ? data->ty.name.text
                                                                  : std::string_view();
    const Kw left_signing = decl.ty.signing;
    const Kw right_signing = data ? data->ty.signing : Kw::None;
    if (left_signing != Kw::None && right_signing != Kw::None && left_signing != right_signing) {
      return base::fail(
          fmt::format("`{}` declares `{}` `{}` in its port declaration and `{}` where it completes it; IEEE 1800 "
                      "§23.2.2.2 asks the "
                      "two to agree, so tarvex made no edits.",
                      module, port, vlog_parser::spelling(left_signing), vlog_parser::spelling(right_signing)));
    }
    const Kw signing = left_signing != Kw::None ? left_signing : right_signing;
    const std::string packed = TRY(dims(text, module, port, "packed range", decl.ty.packed_dims,
                                        data ? ast::List<ast::Dim>(data->ty.packed_dims) : ast::List<ast::Dim>{}));
    const std::string unpacked = TRY(dims(text, module, port, "unpacked dimension", direction.declarator->dims(),
                                          completion ? completion->declarator->dims() : ast::List<ast::Dim>{}));
    Absorbed record{port, {direction.item}, {}, {}};
    if (completion) record.declarations.push_back(completion->item);
    record.text = fmt::format("{} ", vlog_parser::spelling(decl.direction));
    if (net_type != Kw::None) record.text += fmt::format("{} ", vlog_parser::spelling(net_type));
    if (!type_text.empty()) record.text += fmt::format("{} ", type_text);
    if (signing != Kw::None) record.text += fmt::format("{} ", vlog_parser::spelling(signing));
    if (!packed.empty()) record.text += packed + " ";
    if (!unpacked.empty()) record.suffix = " " + unpacked;
    TRY(check_names(module, port, record.text + record.suffix, others));
    absorbed.push_back(std::move(record));
  }
  return absorbed;
}

}  // namespace vlog_refactor::ports::merge
