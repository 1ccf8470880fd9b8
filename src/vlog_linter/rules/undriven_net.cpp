#include <algorithm>
#include <optional>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/text.hpp"
#include "vlog_linter/oracle.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_linter/signals.hpp"
#include "vlog_linter/tokens.hpp"
#include "vlog_parser/walk.hpp"

namespace vlog_linter::rules {
namespace undriven_net {

// The names that an attribute sets, as in `(* keep, anyseq *)`, and not the values given to them.
std::vector<std::string_view> attribute_names(std::string_view attribute) {
  base::consume_prefix(attribute, "(*");
  base::consume_suffix(attribute, "*)");
  std::vector<std::string_view> names;
  bool at_name = true;
  int depth = 0;
  for (std::size_t at = 0; at < attribute.size(); ++at) {
    const char c = attribute[at];
    if (c == '"') {
      at = std::min(attribute.find('"', at + 1), attribute.size());
      at_name = false;
    } else if (at_name && base::is_word_char(c)) {
      const std::size_t end =
          std::find_if_not(attribute.begin() + at, attribute.end(), base::is_word_char) - attribute.begin();
      names.push_back(attribute.substr(at, end - at));
      at = end - 1;
      at_name = false;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 0) {
      at_name = true;
    } else if (!base::is_space(c)) {
      at_name = false;
    }
  }
  return names;
}

// A formal tool gives a value of its choosing to a variable declared with one of these.
bool solver_drives(const ast::Meta& meta) {
  return std::ranges::any_of(meta->attributes, [](const ast::RawText& attribute) {
    return std::ranges::any_of(attribute_names(attribute.text), [](std::string_view name) {
      return name == "anyconst" || name == "anyseq" || name == "allconst" || name == "allseq";
    });
  });
}

std::vector<const ast::DataDecl*> solver_driven_decls(const LintContext& context) {
  std::vector<const ast::DataDecl*> decls;
  for (const ast::Item& item : context.items()) {
    const auto* decl = item.get_if<ast::DataDecl>();
    if (decl && solver_drives(item.meta)) decls.push_back(decl);
  }
  std::ranges::sort(decls);
  return decls;
}

// The ranges of the text that the parser skipped or kept as it stands, wherever they are. After an item that fails,
// the rest of a module may be read as items outside it, or skipped, so the writes there stay unseen while the reads
// before them are counted.
class UnreadText final : ast::Visitor {
 public:
  static std::vector<TextRange> of(const ast::SourceFile& tree) {
    UnreadText found;
    for (const ast::Item& item : tree.items) found.item(item);
    return std::move(found.ranges_);
  }

 private:
  void item(const ast::Item& node) override {
    if (node.is<ast::Verbatim, ast::ErrorText>()) return ranges_.push_back(node.range);
    if (const ast::Instantiation* instantiation = visit::instantiation_of(node)) {
      for (const ast::Instance& instance : instantiation->instances) {
        for (const ast::ListElem<ast::Connection>& element : instance.connections) {
          if (element.raw()) ranges_.push_back(element.raw()->range);
        }
      }
    }
    walk_children(node, *this);
  }

  void stmt(const ast::Stmt& node) override {
    if (node.is<ast::Verbatim, ast::ErrorText>()) return ranges_.push_back(node.range);
    walk_children(node, *this);
  }

  void expr(const ast::Expr& node) override {
    if (node.is<ast::Verbatim, ast::ErrorText>()) return ranges_.push_back(node.range);
    walk_children(node, *this);
  }

  std::vector<TextRange> ranges_;
};

// Ascending, with repeats.
std::vector<std::string_view> unread_names(const LintContext& context) {
  std::vector<std::string_view> names;
  for (const TextRange range : UnreadText::of(context.tree())) {
    for (const Token& token : tokens_in(context, range)) {
      if (token.is(TokenKind::Ident)) names.push_back(context.tokens().text(token));
    }
  }
  std::ranges::sort(names);
  return names;
}

bool is_driven(const Signal& signal) {
  const Kw net = signal.decl->net_type;
  if (net == Kw::Supply0 || net == Kw::Supply1 || net == Kw::Tri0 || net == Kw::Tri1) return true;
  return std::ranges::any_of(signal.drivers, [](const Driver& driver) { return driver.kind != DriverKind::Release; });
}

void check(const LintContext& context, Findings& findings) {
  // Both are rarely needed, so each is found when a signal first asks.
  std::optional<std::vector<const ast::DataDecl*>> solver_driven;
  std::optional<std::vector<std::string_view>> unread;
  for (const Signal& signal : context.signals().judgeable) {
    if (!signal.is_read || signal.is_connected || is_driven(signal) || intentionally_unused(signal.name.text)) continue;
    // After a failed statement, or a missing `end`, the parser may read a later driver as something else.
    if (!context.parsed_cleanly_at(signal.name.range.start)) continue;
    if (!solver_driven) solver_driven = solver_driven_decls(context);
    if (std::ranges::binary_search(*solver_driven, signal.decl)) continue;
    if (!unread) unread = unread_names(context);
    if (std::ranges::binary_search(*unread, signal.name.text)) continue;
    if (context.oracle() && context.oracle()->mentioned_elsewhere(signal.name.text)) continue;
    findings.report(signal.name.range, fmt::format("`{}` is read but never driven", signal.name.text));
  }
}

}  // namespace undriven_net

const Rule UndrivenNet{
    .name = "undriven-net",
    .summary = "drive a signal that something reads",
    .severity = Severity::Warning,
    .doc = R"(A signal that is read but never driven is `x` or `z` in simulation, and synthesis ties it to a constant
and removes the logic behind it.

The rule judges the nets and variables that modules and programs declare, not their ports. Any write counts as a
driver, even of one bit, and so does **whatever might be one**: a port connection, an argument that may be an output,
a macro that holds the name, an `` `include `` or a `.*` in the module, text that the parser keeps as it stands and
that holds the name, or another file of the project that holds the name as a word, whatever it does with it (a
declaration, a read, a `.name()` connection or a struct member silence the rule as a write does). A formal tool drives a variable declared
with the attribute `anyconst`, `anyseq`, `allconst` or `allseq`. Supply nets, `tri0`, `tri1`, and names that begin
with `_` or have `unused` in them are left alone, and so is every module of a file whose parse went wrong, unless
the fault lies in another module. There is no fix.)",
    .needs_workspace = true,
    .check = undriven_net::check,
};

}  // namespace vlog_linter::rules
