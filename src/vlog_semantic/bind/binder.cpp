// The walk itself, imports, and the text that was not parsed.
#include "vlog_semantic/bind/binder.hpp"

#include "vlog_parser/defines.hpp"
#include "vlog_semantic/words.hpp"

namespace vlog_semantic::bind {

Bindings bind(const ast::SourceFile& file, Semantics& model, Storage& storage) {
  Bindings bindings;
  const TextRange root_range{.end = static_cast<std::uint32_t>(file.text().size() + 1)};
  Binder(model, storage, bindings, root_range).file(file);
  index_package_paths(model, storage);
  return bindings;
}

void Binder::file(const ast::SourceFile& node) {
  if (const auto* fragment = node.fragment ? node.fragment->get_if<ast::EnumMembersFragment>() : nullptr) {
    enumerators(fragment->members, fragment->directives);
  } else {
    walk_children(node, *this);
  }
  declarations_.finish();
}

// A kind of node without a `bind` of its own declares nothing, but its children may.
template <class Node>
void Binder::dispatch(const Node& node) {
  node.visit([&](const auto& kind) {
    if constexpr (requires { this->bind(kind, node.range); }) {
      bind(kind, node.range);
    } else {
      walk_children(node, *this);
    }
  });
}

void Binder::item(const ast::Item& node) { dispatch(node); }
void Binder::stmt(const ast::Stmt& node) { dispatch(node); }

void Binder::expr(const ast::Expr& node) {
  if (node.is<ast::Ident, ast::Number>()) return;
  if (const auto* with = node.get_if<ast::WithExpr>()) return with_clause(*with, node.range);
  if (const auto* error = node.get_if<ast::ErrorText>()) note_words(error->text);
  walk_children(node, *this);
}

void Binder::bind(const ast::Import& node, TextRange) { add_paths(node.paths, current_scope().imports); }

void Binder::bind(const ast::Export& node, TextRange) {
  if (current_scope().kind == ScopeKind::Package) add_paths(node.paths, current_scope().exports);
}

void Binder::add_paths(ast::List<ast::ImportPath> paths, std::vector<Import>& list) {
  for (const ast::ImportPath& path : paths) {
    list.push_back({.package = storage_.names.intern(path.package.text).text,
                    .item = path.item.text == "*" ? std::string_view() : storage_.names.intern(path.item.text).text,
                    .package_range = path.package.range});
  }
}

void Binder::bind(const ast::Directive& node, TextRange) { backtick_line(node.text); }
void Binder::bind(const ast::MacroCall&, TextRange) { current_scope().has_hidden = true; }
void Binder::bind(const ast::Verbatim& node, TextRange) { unparsed(node.text); }
void Binder::bind(const ast::ErrorText& node, TextRange) { unparsed(node.text); }

void Binder::backtick_line(const ast::RawText& line) {
  if (!vlog_parser::is_directive(line.text)) {
    current_scope().has_hidden = true;
  } else if (vlog_parser::directive_word(line.text) == "include") {
    current_scope().has_include = true;
  }
}

void Binder::backtick_lines(ast::List<ast::ListDirective> lines) {
  for (const ast::ListDirective& line : lines) backtick_line(line.text);
}

void Binder::unparsed(const ast::RawText& raw) {
  current_scope().has_hidden = true;
  note_words(raw);
}

void Binder::note_words(const ast::RawText& raw) {
  words::for_each_raw_word(raw.text, [this](words::RawWord word) { bindings_.unparsed_words.insert(word.text); });
}

}  // namespace vlog_semantic::bind
