// Whole designs, when TARVEX_DESIGNS names a directory of them: renames at random identifiers and the port actions
// offered at random modules, each answered as the editor would get it and applied to the project. Every edit must
// apply, every edited file must parse at least as well as before, a rename may change no token but the renamed
// name, and a port action only the tokens its kind plans. The counts and the refusals, by sentence, are printed. The
// designs are not part of the repository, so CI skips this.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <span>
#include <sstream>

#include <gtest/gtest.h>

#include "tarvex_server/features/ports.hpp"
#include "tarvex_server/handlers/rename.hpp"
#include "tarvex_server/handlers/workspace_edit.hpp"
#include "tarvex_server/protocol/positions.hpp"
#include "tarvex_server/server/server.hpp"
#include "tests/support/designs.hpp"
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

// One edit of a file, as offsets into the text it was planned on.
struct Span {
  std::uint32_t start = 0, end = 0;
  std::string text;
};

struct Edited {
  std::string before, after;
  std::vector<Span> spans;  // ascending
};

// The texts after the edit, by URI: each file's edits applied from the end, with positions read on the text the
// edit was planned on (the open buffer or the disk).
std::map<std::string, Edited> applied(const Json& edit) {
  std::map<std::string, Edited> texts;
  const auto apply = [&](const std::string& uri, const Json& edits) {
    const std::string before = read(base::Path(uri.substr(7)));
    const vlog_parser::LineIndex lines(before);
    const protocol::Positions positions(before, lines);
    std::vector<Span> spans;
    for (const Json& one : edits) {
      spans.push_back({positions.offset(one["range"]["start"]["line"], one["range"]["start"]["character"]),
                       positions.offset(one["range"]["end"]["line"], one["range"]["end"]["character"]),
                       one["newText"].get<std::string>()});
    }
    std::ranges::stable_sort(spans, {}, [](const Span& span) { return std::pair(span.start, span.end); });
    std::string after = before;
    std::uint32_t limit = static_cast<std::uint32_t>(after.size());
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
      EXPECT_LE(span->start, span->end) << uri;
      EXPECT_LE(span->end, limit) << uri << ": edits overlap";
      if (span->start > span->end || span->end > limit) break;
      after.replace(span->start, span->end - span->start, span->text);
      limit = span->start;
    }
    texts[uri] = {before, std::move(after), std::move(spans)};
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
    for (const vlog_parser::Token& token : tokens->tokens) out.emplace_back(tokens->text(token));
  }
  return out;
}

// Per token, whether the innermost parenthesized list that holds it (the list a `)` closes) holds a `.*` of its own.
std::vector<bool> in_wildcard_list(const std::vector<std::string>& tokens) {
  constexpr std::size_t None = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> list(tokens.size(), None);
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    list[i] = open.empty() ? None : open.back();
    if (tokens[i] == "(") open.push_back(i);
    if (tokens[i] == ")" && !open.empty()) list[i] = open.back(), open.pop_back();
  }
  std::vector<bool> wild(tokens.size(), false);
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i] == "." && tokens[i + 1] == "*" && list[i] != None) wild[list[i]] = true;
  }
  std::vector<bool> inside(tokens.size(), false);
  for (std::size_t i = 0; i < tokens.size(); ++i) inside[i] = list[i] != None && wild[list[i]];
  return inside;
}

// Whether `is` holds at `at` a connection written out for a name a `.*` bound, with the old name on one side:
// `, .a_new(a)` or `.a_new(a) ,` (or `.a(a_new)` for a renamed signal).
bool written_out(const std::vector<std::string>& is, std::size_t at, const std::string& old_name,
                 const std::string& new_name) {
  if (at + 6 > is.size()) return false;
  const auto pair = [&](const std::string& port, const std::string& signal) {
    return (port == old_name && signal == new_name) || (port == new_name && signal == old_name);
  };
  if (is[at] == ",") {
    return is[at + 1] == "." && is[at + 3] == "(" && is[at + 5] == ")" && pair(is[at + 2], is[at + 4]);
  }
  return is[at] == "." && is[at + 2] == "(" && is[at + 4] == ")" && is[at + 5] == "," && pair(is[at + 1], is[at + 3]);
}

// The first token a rename of `old_name` to `new_name` did not plan, or empty: each token stays, or the old name
// becomes the new one, and a connection that bound the name implicitly (`.old_name`, `.*`) may be written out with
// the old name on one side: in place for `.a`, and anywhere in the list of a `.*`.
std::string unplanned_token(const std::vector<std::string>& was, const std::vector<std::string>& is,
                            const std::string& old_name, const std::string& new_name) {
  const std::vector<bool> wildcard = in_wildcard_list(was);
  std::size_t j = 0;
  std::size_t alike = 0;  // how many token pairs just before matched one for one
  for (std::size_t i = 0; i < was.size(); ++i, ++j) {
    if (j >= is.size()) return "the text ends early, before " + was[i];
    if (was[i] == is[j] || (was[i] == old_name && is[j] == new_name)) {
      // `.a` becomes `.a(a_new)` when the signal is renamed, `.a_new(a)` when the port is.
      const bool shorthand = i > 0 && was[i - 1] == "." && was[i] == old_name &&
                             (i + 1 >= was.size() || was[i + 1] != "(") && j + 3 < is.size() && is[j + 1] == "(" &&
                             is[j + 3] == ")" && is[j + 2] == (is[j] == old_name ? new_name : old_name);
      if (shorthand) {
        j += 3;
        alike = 0;
      } else {
        ++alike;
      }
      continue;
    }
    // A connection the `.*` bound, written out beside the others: it may start up to two tokens back (`, .`), which
    // matched the list's own separator and dot.
    if (wildcard[i] || (i > 0 && wildcard[i - 1])) {
      std::size_t back = 0;
      while (back <= std::min<std::size_t>({2, alike, j}) && !written_out(is, j - back, old_name, new_name)) ++back;
      if (back <= std::min<std::size_t>({2, alike, j})) {
        i -= back + 1;
        j = j - back + 5;
        alike = 0;
        continue;
      }
    }
    std::string context;
    for (std::size_t k = i >= 4 ? i - 4 : 0; k < std::min(was.size(), i + 4); ++k) context += was[k] + " ";
    context += " => ";
    for (std::size_t k = j >= 4 ? j - 4 : 0; k < std::min(is.size(), j + 4); ++k) context += is[k] + " ";
    return was[i] + " became " + is[j] + ": " + context;
  }
  return j == is.size() ? "" : "more text after the end: " + is[j];
}

// What one group of edits did to the tokens they touch, without the tokens it kept at either end.
struct Hunk {
  std::vector<std::string> removed, inserted;
};

// The hunks of a file's edits, and a description of the first token outside every edit that changed, if any.
struct TokenChanges {
  std::vector<Hunk> hunks;
  std::string outside;
};

TokenChanges token_changes(const Edited& edited) {
  TokenChanges changes;
  const auto before = vlog_parser::tokenize(edited.before);
  const auto after = vlog_parser::tokenize(edited.after);
  if (!before || !after) {
    changes.outside = before ? "the edited text does not lex" : "";
    return changes;
  }
  const std::span<const vlog_parser::Token> was = before->tokens, is = after->tokens;
  // A group is the before tokens that its edits overlap or touch, and the before bytes it spans.
  struct Group {
    std::size_t first = 0, last = 0;  // token range, half open
    std::uint32_t start = 0, end = 0;
    std::int64_t shift_before = 0, shift_after = 0;  // how far after-offsets moved at its start and end
  };
  std::vector<Group> groups;
  std::int64_t shift = 0;
  for (const Span& span : edited.spans) {
    std::size_t first = 0;
    while (first < was.size() && before->end_of(was[first]) < span.start) ++first;
    std::size_t last = first;
    while (last < was.size() && was[last].start() <= span.end) ++last;
    const std::uint32_t start = std::min(span.start, first < last ? was[first].start() : span.start);
    const std::uint32_t end = std::max(span.end, first < last ? before->end_of(was[last - 1]) : span.end);
    const std::int64_t moved = static_cast<std::int64_t>(span.text.size()) - (span.end - span.start);
    if (!groups.empty() && (first < groups.back().last || start <= groups.back().end)) {
      Group& group = groups.back();
      group.first = std::min(group.first, first), group.last = std::max(group.last, last);
      group.end = std::max(group.end, end);
      group.shift_after += moved;
    } else {
      groups.push_back({first, last, start, end, shift, shift + moved});
    }
    shift += moved;
  }
  std::size_t i = 0, j = 0;
  const auto outside = [&](std::size_t until_was, std::int64_t until_is) {
    for (; i < until_was; ++i, ++j) {
      if (j >= is.size() || is[j].start() >= until_is || before->text(was[i]) != after->text(is[j])) {
        changes.outside = std::string(before->text(was[i])) + " at " + std::to_string(was[i].start()) + " became " +
                          (j < is.size() ? std::string(after->text(is[j])) : "the end");
        return false;
      }
    }
    return true;
  };
  for (const Group& group : groups) {
    if (!outside(group.first, group.start + group.shift_before)) return changes;
    Hunk hunk;
    for (; i < group.last; ++i) hunk.removed.emplace_back(before->text(was[i]));
    for (; j < is.size() && is[j].start() < group.end + group.shift_after; ++j) {
      hunk.inserted.emplace_back(after->text(is[j]));
    }
    while (!hunk.removed.empty() && !hunk.inserted.empty() && hunk.removed.front() == hunk.inserted.front()) {
      hunk.removed.erase(hunk.removed.begin()), hunk.inserted.erase(hunk.inserted.begin());
    }
    while (!hunk.removed.empty() && !hunk.inserted.empty() && hunk.removed.back() == hunk.inserted.back()) {
      hunk.removed.pop_back(), hunk.inserted.pop_back();
    }
    if (!hunk.removed.empty() || !hunk.inserted.empty()) changes.hunks.push_back(std::move(hunk));
  }
  if (!outside(was.size(), std::numeric_limits<std::int64_t>::max())) return changes;
  if (j != is.size()) changes.outside = "more text after the end: " + std::string(after->text(is[j]));
  return changes;
}

std::string joined(const std::vector<std::string>& tokens) {
  std::string out;
  for (const std::string& token : tokens) out += (out.empty() ? "" : " ") + token;
  return out;
}

bool is_name(const std::string& token) {
  return !token.empty() && (std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_' || token[0] == '\\');
}

// Whether the tokens, commas aside, are connections `.name(name)` or `.name()`; counts them.
std::optional<std::size_t> connections(const std::vector<std::string>& tokens) {
  std::vector<std::string> kept;
  std::ranges::copy_if(tokens, std::back_inserter(kept), [](const std::string& token) { return token != ","; });
  std::size_t count = 0;
  for (std::size_t at = 0; at < kept.size(); ++count) {
    if (at + 3 < kept.size() && kept[at] == "." && is_name(kept[at + 1]) && kept[at + 2] == "(" &&
        kept[at + 3] == ")") {
      at += 4;
    } else if (at + 4 < kept.size() && kept[at] == "." && is_name(kept[at + 1]) && kept[at + 2] == "(" &&
               kept[at + 3] == kept[at + 1] && kept[at + 4] == ")") {
      at += 5;
    } else {
      return std::nullopt;
    }
  }
  return count;
}

// Whether every bracket the tokens open they also close, in order.
bool balanced(const std::vector<std::string>& tokens) {
  std::string open;
  for (const std::string& token : tokens) {
    if (token == "(" || token == "[" || token == "{") {
      open += token;
    } else if (token == ")" || token == "]" || token == "}") {
      const char match = token == ")" ? '(' : token == "]" ? '[' : '{';
      if (open.empty() || open.back() != match) return false;
      open.pop_back();
    }
  }
  return open.empty();
}

// Whether `part` is a subsequence of `whole`; what is left of `whole` when it is.
std::optional<std::vector<std::string>> without(const std::vector<std::string>& whole,
                                                const std::vector<std::string>& part) {
  std::vector<std::string> left;
  std::size_t at = 0;
  for (const std::string& token : whole) {
    if (at < part.size() && token == part[at]) {
      ++at;
    } else {
      left.push_back(token);
    }
  }
  if (at != part.size()) return std::nullopt;
  return left;
}

// Why a hunk of a port action goes beyond what the action plans, or empty. A removal only deletes, and what it
// deletes names the port (or is a lone separator); a connection or an expansion writes `.name(name)` elements,
// the expansion in place of `.*`; a conversion to ANSI moves declarations into the header, so it may drop only a
// repeated declaration of what it keeps.
std::string unplanned_hunk(const std::string& title, const Hunk& hunk, std::size_t& written,
                           const std::set<std::string>& header_ports) {
  const std::string seen = "[" + joined(hunk.removed) + "] became [" + joined(hunk.inserted) + "]";
  const auto separators = [](const std::vector<std::string>& tokens) {
    return std::ranges::all_of(tokens, [](const std::string& t) { return t == "," || t == ";"; });
  };
  if (title.starts_with("tarvex: remove port `")) {
    const std::string port = title.substr(21, title.find('`', 21) - 21);
    const auto left = without(hunk.removed, hunk.inserted);
    if (!left || !balanced(*left) || (std::ranges::find(*left, port) == left->end() && !separators(*left))) return seen;
    return "";
  }
  if (title.starts_with("tarvex: connect ") || title.starts_with("tarvex: expand .*")) {
    const bool expands = title.starts_with("tarvex: expand");
    const auto wildcard = [](const std::string& t) { return t == "." || t == "*" || t == ","; };
    if (expands ? !std::ranges::all_of(hunk.removed, wildcard) : !separators(hunk.removed)) return seen;
    // `.*` becoming `.a(a), .b(b)` keeps its dot, which the hunk leaves out.
    std::vector<std::string> dotted{"."};
    dotted.insert(dotted.end(), hunk.inserted.begin(), hunk.inserted.end());
    std::optional<std::size_t> count = connections(hunk.inserted);
    if (!count && expands) count = connections(dotted);
    if (!count) return seen;
    written += *count;
    return "";
  }
  if (title.starts_with("tarvex: convert ports to ANSI")) {
    std::map<std::string, int> balance;
    for (const std::string& token : hunk.removed) ++balance[token];
    for (const std::string& token : hunk.inserted) --balance[token];
    for (const auto& [token, count] : balance) {
      if (token == "," || token == ";" || count == 0) continue;
      // The header adds nothing of its own; what goes beyond it is a second declaration of a kept name or a type.
      const bool repeated = std::ranges::find(hunk.inserted, token) != hunk.inserted.end() ||
                            header_ports.contains(token) || token == "wire" || token == "reg" || token == "logic" ||
                            token == "var";
      if (count < 0 || !repeated) return seen + " (" + token + ")";
    }
    return "";
  }
  return "an action of no known kind: " + title;
}

// The ports an ANSI header of the text declares, in any of its modules.
std::set<std::string> ansi_ports(const std::string& text) {
  std::set<std::string> names;
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
  for (const vlog_parser::ast::Item& item : parse.file.items) {
    const auto* module = item.get_if<vlog_parser::ast::ModuleDecl>();
    if (!module || module->ports.kind != vlog_parser::ast::PortListKind::Ansi) continue;
    for (const auto& port : vlog_refactor::ports::find::declared_ports(module->ports)) names.insert(port.name);
  }
  return names;
}

// The first change of the action's edit to a file that the action does not plan, or empty.
std::string unplanned_change(const std::string& title, const Edited& edited, std::size_t& written) {
  TokenChanges changes = token_changes(edited);
  if (!changes.outside.empty()) return changes.outside;
  // A conversion moves `input a;` out of the body into the header, where the name stays: what one hunk writes,
  // another takes away, so its tokens are weighed over the whole file, against the ports of the header it leaves.
  const bool converts = title.starts_with("tarvex: convert ports to ANSI");
  const std::set<std::string> header_ports = converts ? ansi_ports(edited.after) : std::set<std::string>{};
  if (converts && changes.hunks.size() > 1) {
    Hunk whole;
    for (const Hunk& hunk : changes.hunks) {
      whole.removed.insert(whole.removed.end(), hunk.removed.begin(), hunk.removed.end());
      whole.inserted.insert(whole.inserted.end(), hunk.inserted.begin(), hunk.inserted.end());
    }
    changes.hunks = {std::move(whole)};
  }
  for (const Hunk& hunk : changes.hunks) {
    if (std::string why = unplanned_hunk(title, hunk, written, header_ports); !why.empty()) return why;
  }
  return "";
}

// The number in a title's parenthesis or after "connect": how many elements it plans to write.
std::optional<std::size_t> planned_count(const std::string& title) {
  static const std::regex Count("(connect|expand \\.\\* \\()([0-9]+)");
  std::smatch match;
  if (!std::regex_search(title, match, Count)) return std::nullopt;
  return std::stoul(match[2]);
}

std::vector<base::Path> design_files(const std::vector<base::Path>& roots) {
  std::vector<base::Path> files;
  for (const base::Path& root : roots) {
    for (const fs::path& path : support::source_files(root.bytes())) files.emplace_back(path.string());
  }
  std::ranges::sort(files);
  return files;
}

// The design units a folder declares, and those it names: the modules it instantiates and the scopes before a `::`.
struct Units {
  std::set<std::string> declared, named;
};

Units units_of(const fs::path& folder) {
  Units units;
  for (const fs::path& path : support::source_files(folder)) {
    const std::string text = read(base::Path(path.string()));
    const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
    for (const vlog_parser::ast::Item& item : parse.file.items) {
      if (const auto* module = item.get_if<vlog_parser::ast::ModuleDecl>()) units.declared.emplace(module->name.text);
      if (const auto* package = item.get_if<vlog_parser::ast::PackageDecl>()) {
        units.declared.emplace(package->name.text);
      }
    }
    vlog_refactor::ports::find::walk_instantiations(parse.file.items, [&](const auto& instantiation, bool) {
      units.named.emplace(instantiation.module_name.text);
    });
    if (const auto tokens = vlog_parser::tokenize(text)) {
      for (std::size_t at = 0; at + 1 < tokens->tokens.size(); ++at) {
        if (tokens->tokens[at].is(vlog_parser::TokenKind::Ident) && tokens->text(tokens->tokens[at + 1]) == "::") {
          units.named.emplace(tokens->text(tokens->tokens[at]));
        }
      }
    }
  }
  return units;
}

// One project per design folder: the folder, and the folders that declare what it names and does not declare
// itself (`axi` with `common_cells`).
std::vector<std::vector<base::Path>> projects() {
  const std::vector<fs::path> folders = support::design_folders();
  std::vector<Units> units;
  for (const fs::path& folder : folders) units.push_back(units_of(folder));
  std::vector<std::vector<base::Path>> out;
  for (std::size_t design = 0; design < folders.size(); ++design) {
    const Units& needing = units[design];
    std::vector<base::Path> roots{base::Path(folders[design].string())};
    for (std::size_t other = 0; other < folders.size(); ++other) {
      const bool needed = other != design && std::ranges::any_of(needing.named, [&](const std::string& name) {
                            return !needing.declared.contains(name) && units[other].declared.contains(name);
                          });
      if (needed) roots.emplace_back(folders[other].string());
    }
    out.push_back(std::move(roots));
  }
  return out;
}

std::string name_of(const std::vector<base::Path>& roots) {
  std::string name;
  for (const base::Path& root : roots) name += (name.empty() ? "" : " with ") + std::string(*root.file_name());
  return name;
}

// The judge of a rename's tokens takes every right spelling of a written-out connection and nothing else.
TEST(EditsDesigns, TheRenameJudgeTakesEveryRightFormOnly) {
  struct Case {
    const char* before;
    const char* after;
    bool right;
  };
  const Case cases[] = {
      {"leaf u (.*);", "leaf u (.*, .a_renamed(a));", true},
      {"leaf u (.*, .c(k));", "leaf u (.*, .c(k), .a_renamed(a));", true},
      {"leaf u (.*, .c(k));", "leaf u (.*, .a_renamed(a), .c(k));", true},
      {"leaf u (.c(k), .*);", "leaf u (.a_renamed(a), .c(k), .*);", true},
      {"leaf u (.*, .c(k));", "leaf u (.*, .c(k), .a(a_renamed));", true},
      {"leaf u (.a, .c(k));", "leaf u (.a(a_renamed), .c(k));", true},
      {"leaf u (.a(a), .c(k));", "leaf u (.a_renamed(a), .c(k));", true},
      // Without a `.*` there is nothing to write out, and what is written must name the renamed name.
      {"leaf u (.c(k));", "leaf u (.c(k), .a_renamed(a));", false},
      {"leaf u (.*, .c(k));", "leaf u (.*, .c(a_renamed));", false},
      {"leaf u (.*, .c(k));", "leaf u (.*, .c(k), .b_renamed(b));", false},
      {"leaf u (.*, .c(k));", "leaf u (.*, .c(k), .a_renamed(b));", false},
      {"leaf u (.*); leaf v (.c(k));", "leaf u (.*); leaf v (.c(k), .a_renamed(a));", false},
  };
  for (const Case& c : cases) {
    const std::string why = unplanned_token(token_texts(c.before), token_texts(c.after), "a", "a_renamed");
    EXPECT_EQ(why.empty(), c.right) << c.before << " => " << c.after << ": " << why;
  }
}

TEST(EditsDesigns, RenamesAtRandomIdentifiersChangeOnlyTheName) {
  const auto all = projects();
  if (all.empty()) GTEST_SKIP() << support::no_design_folders();
  for (const std::vector<base::Path>& roots : all) {
    Served served(roots);
    // The renames are drawn in the design's own files; the folders beside it only declare what it names.
    const std::vector<base::Path> files = design_files({roots.front()});
    std::mt19937 generator(16);
    Tally tally;
    for (int attempt = 0; attempt < Renames; ++attempt) {
      const base::Path& file = files[generator() % files.size()];
      const std::string uri = served.open(file);
      const state::Document& document = *served.server.workspace.document(uri);
      std::vector<std::uint32_t> names;
      for (const vlog_parser::Token& token : document.tokens.tokens) {
        if (token.is(vlog_parser::TokenKind::Ident) && !document.tokens.text(token).starts_with('\\'))
          names.push_back(token.start());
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
      const auto widen = [&](std::span<const base::Path> around) { served.server.reindex_around(around); };
      const server::Outcome answer =
          handlers::rename(served.server.view(), widen, *protocol::codec::read<handlers::RenameParams>(params));
      served.close(uri);
      if (!answer) {
        ++tally.refusals[sentence_of(answer.error().text())];
        continue;
      }
      const std::string where = file.bytes() + " at " + std::to_string(offset) + ": " + old_name;
      for (const auto& [edited, texts] : applied(*answer)) {
        const auto& [before, after, spans] = texts;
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

// A file edited by replacing each `from` with its `to`, the `from`s found in order.
Edited edited_by(const std::string& before, const std::vector<std::pair<std::string, std::string>>& replaced) {
  Edited edited{.before = before, .after = before};
  std::size_t from = 0;
  for (const auto& [text, with] : replaced) {
    const std::size_t at = before.find(text, from);
    edited.spans.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + text.size()), with});
    from = at + text.size();
  }
  for (auto span = edited.spans.rbegin(); span != edited.spans.rend(); ++span) {
    edited.after.replace(span->start, span->end - span->start, span->text);
  }
  return edited;
}

// The judge of a conversion takes declarations moved out of the body into the header, and no other loss.
TEST(EditsDesigns, TheConversionJudgeTakesMovedDeclarationsOnly) {
  const std::string before =
      "module leaf (a, y);\n  input a;\n  output y;\n  wire w;\n  assign w = a;\n  assign y = w;\nendmodule\n";
  const std::string title = "tarvex: convert ports to ANSI (2 ports)";
  std::size_t written = 0;
  EXPECT_EQ(unplanned_change(
                title, edited_by(before, {{"a, y", "input a, output y"}, {"  input a;\n", ""}, {"  output y;\n", ""}}),
                written),
            "");
  EXPECT_NE(
      unplanned_change(
          title,
          edited_by(before,
                    {{"a, y", "input a, output y"}, {"  input a;\n", ""}, {"  output y;\n", ""}, {"  wire w;\n", ""}}),
          written),
      "");
}

TEST(EditsDesigns, PortActionsAtRandomModulesChangeOnlyWhatTheyPlan) {
  const auto all = projects();
  if (all.empty()) GTEST_SKIP() << support::no_design_folders();
  for (const std::vector<base::Path>& roots : all) {
    Served served(roots);
    // Every module declaration of the design's own files, by file.
    std::vector<std::pair<base::Path, std::uint32_t>> modules;
    for (const base::Path& file : design_files({roots.front()})) {
      const std::string text = read(file);
      const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
      for (const vlog_parser::ast::Item& item : parse.file.items) {
        if (const auto* module = item.get_if<vlog_parser::ast::ModuleDecl>()) {
          modules.emplace_back(file, module->name.range.start);
        }
      }
    }
    if (modules.empty()) {
      std::cout << name_of(roots) << ": no module declared, so no port action to ask for\n";
      continue;
    }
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
          std::size_t written = 0;
          for (const auto& [edited, texts] : applied(edit)) {
            const std::string where =
                action.title + " at " + file.bytes() + ":" + std::to_string(caret) + " in " + edited;
            EXPECT_LE(parse_errors(texts.after), parse_errors(texts.before)) << where;
            EXPECT_EQ(unplanned_change(action.title, texts, written), "") << where;
            ++tally.files;
          }
          if (const std::optional<std::size_t> count = planned_count(action.title)) {
            EXPECT_EQ(written, *count) << action.title << " at " << file.bytes() << ":" << caret;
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
