#pragma once

// The files of a design that a file needs to be read on its own by a compiler that shares no code with tarvex: those
// that declare the modules, interfaces and packages it names, and theirs in turn, each after the files it needs, so
// that a package is read before its users.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/lexer.hpp"
#include "vlog_parser/parser.hpp"

namespace support {

// By unit name, the path of the file that declares it.
using Declaring = std::map<std::string, std::string>;

// The first file of the design, in the order they are declared, that declares a name at its top level is the one read
// for it, unless `first` is false: then this file is.
inline void declare(const std::string& path, std::string_view text, Declaring& declaring, bool first = true) {
  namespace ast = vlog_parser::ast;
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
  const auto take = [&](std::string_view name) {
    if (first) {
      declaring.emplace(name, path);
    } else {
      declaring.insert_or_assign(std::string(name), path);
    }
  };
  for (const ast::Item& item : parse.file.items) {
    if (const auto* module = item.get_if<ast::ModuleDecl>()) take(module->name.text);
    if (const auto* package = item.get_if<ast::PackageDecl>()) take(package->name.text);
  }
}

// The names a text uses as a design unit: a scope before `::`, a module before `#(` or before an instance name and
// its `(` or `[`, an interface before `.modport name`. A name that only names a net, an instance or a unit's own
// declaration (`module testbench #(`) needs no other file.
inline std::set<std::string_view> units_named(const vlog_parser::TokenList& tokens) {
  std::set<std::string_view> names;
  const auto& all = tokens.tokens;
  const auto is = [&](std::size_t at, std::string_view text) {
    return at < all.size() && tokens.text(all[at]) == text;
  };
  const auto ident = [&](std::size_t at) { return at < all.size() && all[at].is(vlog_parser::TokenKind::Ident); };
  for (std::size_t at = 0; at < all.size(); ++at) {
    if (!ident(at)) continue;
    const bool declared = at > 0 && (is(at - 1, "module") || is(at - 1, "interface") || is(at - 1, "package") ||
                                     is(at - 1, "program") || is(at - 1, "macromodule"));
    const bool used = is(at + 1, "::") || (!declared && is(at + 1, "#")) ||
                      (ident(at + 1) && (is(at + 2, "(") || is(at + 2, "["))) ||
                      (is(at + 1, ".") && ident(at + 2) && ident(at + 3));
    if (used) names.insert(tokens.text(all[at]));
  }
  return names;
}

// The seeds and every file that declares a unit they use, and so on, each after the files it needs. `texts` holds
// every file of the design by path.
inline std::vector<std::string> needed_files(const std::vector<std::string>& seeds,
                                             const std::map<std::string, std::string>& texts,
                                             const Declaring& declaring) {
  std::vector<std::string> ordered;
  std::set<std::string> seen;
  const std::function<void(const std::string&)> visit = [&](const std::string& path) {
    if (!seen.insert(path).second) return;
    const auto text = texts.find(path);
    if (text == texts.end()) return;
    if (const auto tokens = vlog_parser::tokenize(text->second)) {
      for (const std::string_view name : units_named(*tokens)) {
        const auto declared = declaring.find(std::string(name));
        if (declared != declaring.end() && declared->second != path) visit(declared->second);
      }
    }
    ordered.push_back(path);
  };
  for (const std::string& seed : seeds) visit(seed);
  return ordered;
}

}  // namespace support
