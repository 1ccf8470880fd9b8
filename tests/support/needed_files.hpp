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
// for it.
inline void declare(const std::string& path, std::string_view text, Declaring& declaring) {
  namespace ast = vlog_parser::ast;
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
  for (const ast::Item& item : parse.file.items) {
    if (const auto* module = item.get_if<ast::ModuleDecl>()) declaring.emplace(module->name.text, path);
    if (const auto* package = item.get_if<ast::PackageDecl>()) declaring.emplace(package->name.text, path);
  }
}

// The seeds and every file that declares a name they spell, and so on, each after the files it needs. `texts` holds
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
      std::set<std::string_view> names;
      for (const vlog_parser::Token& token : *tokens) {
        if (token.is(vlog_parser::TokenKind::Ident)) names.insert(tokens->text(token));
      }
      for (const std::string_view name : names) {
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
