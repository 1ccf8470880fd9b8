// Whole designs, when TARVEX_DESIGNS names a directory of them: renames at random identifiers and the port actions
// offered at random modules, each answered as the editor would get it and applied to the project. Every edit must
// apply, every edited file must parse at least as well as before, and a rename may change no token but the renamed
// name. The counts and the refusals, by sentence, are printed. The designs are not part of the repository, so CI
// skips this.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "tarvex_server/features/ports.hpp"
#include "tarvex_server/handlers/rename.hpp"
#include "tarvex_server/handlers/workspace_edit.hpp"
#include "tarvex_server/server/positions.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/ports/ansi.hpp"
#include "vlog_refactor/ports/expand.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/ports/propagate.hpp"
#include "vlog_refactor/ports/remove.hpp"
#include "vlog_refactor/rename/checks.hpp"

namespace tarvex_server {
namespace {

namespace fs = std::filesystem;
using server::Json;

constexpr int Renames = 500;
constexpr int Modules = 100;

std::string read(const base::Path& path) {
  std::ifstream in(path.bytes(), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A server over the design folders, indexed, with nothing open.
struct Served {
  std::pair<server::Channel<server::Message>::Sender, server::Channel<server::Message>::Receiver> out =
      server::Channel<server::Message>::make();
  std::pair<server::Channel<server::Message>::Sender, server::Channel<server::Message>::Receiver> in =
      server::Channel<server::Message>::make();
  server::Server server;

  explicit Served(std::vector<base::Path> roots)
      : server(server::Connection{out.first, in.second}, in.second, server::Handover{.roots = std::move(roots)}) {
    server::ClientSettings settings;
    settings.scope_is_workspace = true;
    settings.max_file_size = 0;
    settings.persist = false;
    server.apply_settings(settings);
    server.scan_series();
  }

  std::string open(const base::Path& path) {
    const std::string uri = "file://" + path.bytes();
    server.analyze_and_publish(uri, read(path));
    while (out.second.try_recv()) {
    }
    return uri;
  }
  void close(const std::string& uri) { server.workspace.close_document(uri); }
};

// A sentence with its names and numbers left out, so that refusals of one kind count together.
std::string sentence_of(const std::string& message) {
  static const std::regex Names("`[^`]*`");
  static const std::regex Numbers("[0-9]+");
  static const std::regex Files("[A-Za-z0-9_./-]+\\.(sv|svh|v|vh)");
  static const std::regex Lists("N(, N)+");
  const std::string named = std::regex_replace(std::regex_replace(message, Names, "`…`"), Files, "FILE");
  return std::regex_replace(std::regex_replace(named, Numbers, "N"), Lists, "N");
}

struct Tally {
  std::size_t applied = 0, files = 0;
  std::map<std::string, std::size_t> refusals;

  void print(const std::string& what) const {
    std::size_t refused = 0;
    for (const auto& [sentence, count] : refusals) refused += count;
    std::cout << what << ": " << applied << " applied over " << files << " files, " << refused << " refused\n";
    std::vector<std::pair<std::size_t, std::string>> ordered;
    for (const auto& [sentence, count] : refusals) ordered.emplace_back(count, sentence);
    std::ranges::sort(ordered, std::greater{});
    for (const auto& [count, sentence] : ordered) std::cout << "  " << count << "  " << sentence << "\n";
  }
};

// The texts after the edit, by URI: each file's edits applied from the end, with positions read on the text the
// edit was planned on (the open buffer or the disk).
std::map<std::string, std::pair<std::string, std::string>> applied(const Json& edit) {
  std::map<std::string, std::pair<std::string, std::string>> texts;
  const auto apply = [&](const std::string& uri, const Json& edits) {
    const std::string before = read(base::Path(uri.substr(7)));
    const vlog_parser::LineIndex lines(before);
    const server::Positions positions(before, lines);
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> spans;
    for (const Json& one : edits) {
      spans.emplace_back(positions.offset(one["range"]["start"]["line"], one["range"]["start"]["character"]),
                         positions.offset(one["range"]["end"]["line"], one["range"]["end"]["character"]),
                         one["newText"].get<std::string>());
    }
    std::ranges::sort(spans, std::greater{});
    std::string after = before;
    std::uint32_t limit = static_cast<std::uint32_t>(after.size());
    for (const auto& [start, end, text] : spans) {
      EXPECT_LE(start, end) << uri;
      EXPECT_LE(end, limit) << uri << ": edits overlap";
      after.replace(start, end - start, text);
      limit = start;
    }
    texts[uri] = {before, std::move(after)};
  };
  if (edit.contains("changes")) {
    for (const auto& [uri, edits] : edit["changes"].items()) apply(uri, edits);
  }
  if (edit.contains("documentChanges")) {
    for (const Json& change : edit["documentChanges"]) apply(change["textDocument"]["uri"], change["edits"]);
  }
  return texts;
}

std::size_t parse_errors(const std::string& text) {
  return vlog_parser::parse_source_tolerant(text).diagnostics.size();
}

// The token texts of a text that lexes.
std::vector<std::string> token_texts(const std::string& text) {
  std::vector<std::string> out;
  if (auto tokens = vlog_parser::tokenize(text)) {
    for (const vlog_parser::Token& token : tokens->tokens) out.emplace_back(token.text());
  }
  return out;
}

// The first token a rename of `old_name` to `new_name` did not plan, or empty: each token stays, or the old name
// becomes the new one, and a connection that bound the name implicitly (`.old_name`, `.*`) may be written out with
// the old name on one side.
std::string unplanned_token(const std::vector<std::string>& was, const std::vector<std::string>& is,
                            const std::string& old_name, const std::string& new_name) {
  std::size_t j = 0;
  for (std::size_t i = 0; i < was.size(); ++i, ++j) {
    // Behind a `.*` that bound the renamed name, the old binding is written out: `.*, .a_new(a)` or `.*, .a(a_new)`.
    if (i > 0 && was[i - 1] == "*" && j + 6 < is.size() && is[j] == "," && is[j + 1] == "." && is[j + 3] == "(" &&
        is[j + 5] == ")" &&
        ((is[j + 2] == old_name && is[j + 4] == new_name) || (is[j + 2] == new_name && is[j + 4] == old_name))) {
      j += 6;
    }
    if (j >= is.size()) return "the text ends early, before " + was[i];
    if (was[i] == is[j] || (was[i] == old_name && is[j] == new_name)) {
      // `.a` becomes `.a(a_new)` when the signal is renamed, `.a_new(a)` when the port is.
      const bool shorthand = i > 0 && was[i - 1] == "." && was[i] == old_name &&
                             (i + 1 >= was.size() || was[i + 1] != "(") && j + 3 < is.size() && is[j + 1] == "(" &&
                             is[j + 3] == ")" && is[j + 2] == (is[j] == old_name ? new_name : old_name);
      if (shorthand) j += 3;
      continue;
    }
    std::string context;
    for (std::size_t k = i >= 4 ? i - 4 : 0; k < std::min(was.size(), i + 4); ++k) context += was[k] + " ";
    context += " => ";
    for (std::size_t k = j >= 4 ? j - 4 : 0; k < std::min(is.size(), j + 4); ++k) context += is[k] + " ";
    return was[i] + " became " + is[j] + ": " + context;
  }
  return j == is.size() ? "" : "more text after the end: " + is[j];
}

std::vector<base::Path> design_files(const std::vector<base::Path>& roots) {
  std::vector<base::Path> files;
  for (const base::Path& root : roots) {
    for (const auto& entry : fs::recursive_directory_iterator(root.bytes())) {
      const std::string extension = entry.path().extension();
      if (entry.is_regular_file() &&
          (extension == ".v" || extension == ".vh" || extension == ".sv" || extension == ".svh")) {
        files.emplace_back(entry.path().string());
      }
    }
  }
  std::ranges::sort(files);
  return files;
}

std::vector<std::vector<base::Path>> projects() {
  const char* root = std::getenv("TARVEX_DESIGNS");
  if (!root || !fs::is_directory(root)) return {};
  const base::Path designs(root);
  std::vector<std::vector<base::Path>> out;
  if (fs::is_directory(designs.join("ibex").bytes())) out.push_back({designs.join("ibex")});
  if (fs::is_directory(designs.join("axi").bytes()) && fs::is_directory(designs.join("common_cells").bytes())) {
    out.push_back({designs.join("axi"), designs.join("common_cells")});
  }
  return out;
}

std::string name_of(const std::vector<base::Path>& roots) {
  std::string name;
  for (const base::Path& root : roots) name += (name.empty() ? "" : " with ") + std::string(*root.file_name());
  return name;
}

TEST(EditsDesigns, RenamesAtRandomIdentifiersChangeOnlyTheName) {
  const auto all = projects();
  if (all.empty()) GTEST_SKIP() << "TARVEX_DESIGNS names no directory with ibex, or axi and common_cells";
  for (const std::vector<base::Path>& roots : all) {
    Served served(roots);
    const std::vector<base::Path> files = design_files(roots);
    std::mt19937 generator(16);
    Tally tally;
    for (int attempt = 0; attempt < Renames; ++attempt) {
      const base::Path& file = files[generator() % files.size()];
      const std::string uri = served.open(file);
      const state::Document& document = *served.server.workspace.document(uri);
      std::vector<std::uint32_t> names;
      for (const vlog_parser::Token& token : document.tokens.tokens) {
        if (token.is(vlog_parser::TokenKind::Ident) && !token.text().starts_with('\\'))
          names.push_back(token.range.start);
      }
      if (names.empty()) {
        served.close(uri);
        continue;
      }
      const std::uint32_t offset = names[generator() % names.size()];
      const std::string old_name(vlog_refactor::rename::rename_name_at(document.semantics, offset).value_or(""));
      const std::string new_name = (old_name.empty() ? "n" : old_name) + "_renamed";
      const auto position = document.line_index.utf16_position(document.text(), offset);
      const Json params{{"textDocument", {{"uri", uri}}},
                        {"position", {{"line", position.line}, {"character", position.character}}},
                        {"newName", new_name}};
      const server::Outcome answer = handlers::rename(served.server, *handlers::RenameParams::decode(params));
      served.close(uri);
      if (!answer) {
        ++tally.refusals[sentence_of(answer.error().text())];
        continue;
      }
      const std::string where = file.bytes() + " at " + std::to_string(offset) + ": " + old_name;
      for (const auto& [edited, texts] : applied(*answer)) {
        const auto& [before, after] = texts;
        EXPECT_LE(parse_errors(after), parse_errors(before)) << where << " in " << edited;
        EXPECT_EQ(unplanned_token(token_texts(before), token_texts(after), old_name, new_name), "")
            << where << " in " << edited;
        ++tally.files;
      }
      ++tally.applied;
    }
    tally.print(name_of(roots) + ", renames at " + std::to_string(Renames) + " random identifiers");
  }
}

// The carets of one module: its name, its first port, and the name of each instance in its body.
std::vector<std::uint32_t> module_carets(const vlog_parser::ast::ModuleDecl& module, std::string_view text) {
  std::vector<std::uint32_t> carets{module.name.range.start};
  const auto ports = vlog_refactor::ports::find::declared_ports(module.ports);
  if (!ports.empty()) {
    const vlog_parser::TextRange element = ports.front().range;
    const std::size_t at = text.substr(element.start, element.end - element.start).rfind(ports.front().name);
    if (at != std::string_view::npos) carets.push_back(element.start + static_cast<std::uint32_t>(at));
  }
  for (const auto& [instantiation, in_bind] : vlog_refactor::ports::find::collect_instantiations(module.items)) {
    for (const vlog_parser::ast::Instance& instance : instantiation->instances) {
      if (!instance.name.text.empty()) carets.push_back(instance.name.range.start);
    }
  }
  return carets;
}

TEST(EditsDesigns, PortActionsAtRandomModulesApplyAndParse) {
  const auto all = projects();
  if (all.empty()) GTEST_SKIP() << "TARVEX_DESIGNS names no directory with ibex, or axi and common_cells";
  for (const std::vector<base::Path>& roots : all) {
    Served served(roots);
    // Every module declaration of the project, by file.
    std::vector<std::pair<base::Path, std::uint32_t>> modules;
    for (const base::Path& file : design_files(roots)) {
      const std::string text = read(file);
      const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
      for (const vlog_parser::ast::Item& item : parse.file.items) {
        if (const auto* module = item.get_if<vlog_parser::ast::ModuleDecl>()) {
          modules.emplace_back(file, module->name.range.start);
        }
      }
    }
    ASSERT_FALSE(modules.empty());
    std::mt19937 generator(16);
    std::size_t carets_asked = 0;
    std::map<std::string, std::size_t> offered;
    Tally tally;
    for (int pick = 0; pick < Modules; ++pick) {
      const auto& [file, start] = modules[generator() % modules.size()];
      const std::string uri = served.open(file);
      const state::Document& document = *served.server.workspace.document(uri);
      std::vector<std::uint32_t> carets;
      for (const vlog_parser::ast::Item& item : document.source.items) {
        const auto* module = item.get_if<vlog_parser::ast::ModuleDecl>();
        if (module && module->name.range.start == start) carets = module_carets(*module, document.text());
      }
      const base::Path path = served.server.workspace.index_path_for(file);
      for (const std::uint32_t caret : carets) {
        ++carets_asked;
        // Why the actions that are not offered were left out.
        features::ports::Sources sources = features::ports::sources_at(served.server.workspace, path, caret);
        vlog_refactor::scope::Scope scope = vlog_refactor::scope::Scope::build(sources);
        const auto refused = [&](const auto& result) {
          if (!result) ++tally.refusals[sentence_of(result.error())];
        };
        refused(vlog_refactor::ports::removal(scope, path, caret));
        refused(vlog_refactor::ports::propagate_ports(scope, path, caret));
        refused(vlog_refactor::ports::expansion(scope, path, caret));
        refused(vlog_refactor::ports::conversion(scope, path, caret));
        for (const features::ports::Action& action :
             features::ports::code_actions_for(served.server.workspace, uri, caret, false)) {
          ++offered[sentence_of(action.title)];
          const Json edit = handlers::workspace_edit_json(action.edit);
          for (const auto& [edited, texts] : applied(edit)) {
            EXPECT_LE(parse_errors(texts.second), parse_errors(texts.first))
                << action.title << " at " << file.bytes() << ":" << caret << " in " << edited;
            ++tally.files;
          }
          ++tally.applied;
        }
      }
      served.close(uri);
    }
    std::cout << name_of(roots) << ", port actions at " << Modules << " random modules (" << carets_asked
              << " carets):\n";
    for (const auto& [title, count] : offered) std::cout << "  " << count << "  " << title << "\n";
    tally.print("  all of them (refusals of the four refactorings at each caret)");
  }
}

}  // namespace
}  // namespace tarvex_server
