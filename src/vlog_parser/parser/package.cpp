// Packages, and the imports and exports of names and of DPI subroutines.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

// `package name; items endpackage : name`
Parsed<PackageDecl> Parser::parse_package() {
  return PackageDecl{.keyword_comments = skip_and_take_gap(),
                     .name = TRY(expect_name()),
                     .semi_comments = TRY(expect_after_gap(Sym::Semi)),
                     .items = TRY(parse_items_until(Kw::Endpackage)),
                     .end_comments = TRY(close_body(Kw::Endpackage)),
                     .end_label = TRY(parse_label_with())};
}

// `import p::x, q::*;`
Parsed<List<ImportPath>> Parser::parse_import_list() {
  skip();
  return parse_package_paths(PathsOf::Import);
}

Parsed<List<ImportPath>> Parser::parse_package_paths(PathsOf owner) {
  const auto name_or_star = [this] { return at(Sym::Star) ? take_name() : expect_name(); };
  auto paths = new_list<ImportPath>();
  do {
    const Name package = TRY(owner == PathsOf::Export ? name_or_star() : expect_name());
    TRY(expect_sym(Sym::ColonColon));
    paths.push({package, TRY(name_or_star())});
  } while (eat_sym(Sym::Comma));
  TRY(expect_sym(Sym::Semi));
  return paths.finish();
}

// `export p::x, *::*;` or `export "DPI-C" c_name = function name;`
Parsed<ItemKind> Parser::parse_export() {
  skip();
  if (!at(TokenKind::String)) return make(Export{TRY(parse_package_paths(PathsOf::Export))});
  const std::string_view spec = text_of(bump());
  const std::optional<Name> c_name = take_dpi_c_name();
  if (!at(Kw::Function, Kw::Task)) return make_error("expected `function` or `task` in a DPI export");
  return end_item(DpiExport{spec, c_name, bump().kw(), TRY(expect_name())});
}

// `import "DPI-C" context c_name = function ...;`
Parsed<ItemKind> Parser::parse_dpi_import() {
  skip();
  DpiImport dpi{.spec = text_of(bump())};
  if (at(Kw::Pure) || (at_word("context") && !peek().is(Sym::Eq))) dpi.property = text_of(bump());
  dpi.c_name = take_dpi_c_name();
  return parse_subroutine(make(dpi));
}

std::optional<Name> Parser::take_dpi_c_name() {
  if (!at(TokenKind::Ident) || !peek().is(Sym::Eq)) return std::nullopt;
  const Name name = take_name();
  skip();
  return name;
}

}  // namespace vlog_parser::parser
