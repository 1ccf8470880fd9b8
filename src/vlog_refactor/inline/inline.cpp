#include "vlog_refactor/inline/inline.hpp"

#include <fmt/format.h>

#include "vlog_parser/lexer.hpp"
#include "vlog_refactor/check/verify.hpp"
#include "vlog_refactor/inline/source.hpp"
#include "vlog_refactor/instantiate.hpp"

namespace vlog_refactor::inlining {

namespace {

base::Result<void> no_attribute(std::string_view text, const site::Site& site) {
  const auto tokens = vlog_parser::tokenize(text);
  if (!tokens) return {};
  for (const vlog_parser::Token& token : *tokens) {
    if (token.is(vlog_parser::TokenKind::Attribute) && token.start() >= site.item_range.start &&
        tokens->end_of(token) <= site.item_range.end) {
      return base::fail(fmt::format(
          "the instantiation carries the attribute `{}`, which says something about that instance and has nothing "
          "left to say once there is no instance; no edits were made.",
          tokens->text(token)));
    }
  }
  return {};
}

}  // namespace

std::vector<std::string> warnings(const site::Site& site, const render::Inlined& inlined) {
  const std::string_view holder = site.enclosing->name.text;
  std::vector<std::string> notes;
  if (inlined.prefixed.empty()) {
    notes.push_back(
        fmt::format("`{}` declares no name `{}` already spells, so its body was copied under its own names.",
                    site.module_name, holder));
  } else {
    const std::string names = inlined.prefixed.size() == 1
                                  ? fmt::format("`{}`", inlined.prefixed.front())
                                  : fmt::format("`{}` and {} more of `{}`'s names", inlined.prefixed.front(),
                                                inlined.prefixed.size() - 1, site.module_name);
    notes.push_back(
        fmt::format("`{}` already spells {}, so every name `{}` declares was written with `{}_` in front of "
                    "it.",
                    holder, names, site.module_name, site.instance_name));
  }
  for (const std::string& line : inlined.import_lines) {
    notes.push_back(fmt::format("`{}` needs `{}`, which `{}` did not write, so it was copied in above the body.",
                                site.module_name, line, holder));
  }
  notes.push_back(fmt::format("`{}` is still declared where it was; nothing else that instantiates it was touched.",
                              site.module_name));
  return notes;
}

base::Result<RefactorEdit> inline_module(std::span<const scope::Source> sources, const base::Path& path,
                                         std::uint32_t offset, scope::KnownFacts* known, scope::Naming naming) {
  scope::Scope scope = scope::Scope::build(sources, known, std::move(naming));
  const auto parent = scope.index_of(path);
  if (!parent) return base::fail(not_in_scope(path));
  const std::string_view text = scope.text(*parent);
  const vlog_parser::TolerantParse parse = TRY(parsed(text, scope.name_of(*parent)));
  const std::optional<site::Site> found = TRY(site::Site::read(parse.file.items, text, offset));
  if (!found) return base::fail(std::string("there is no module instantiation under the cursor to inline."));
  const site::Site& site = *found;
  TRY(no_attribute(text, site));
  const base::Path declaring_path = TRY(instantiate::module_definition(scope.index(), site.module_name));
  const auto definition = scope.index_of(declaring_path);
  if (!definition) {
    return base::fail(fmt::format("`{}` is declared in {}, which is not one of the files tarvex was given.",
                                  site.module_name, scope.name(declaring_path)));
  }
  if (*definition == *parent) {
    return base::fail(fmt::format(
        "`{}` is declared in the same file it is instantiated in, and tarvex inlines a module written in a file of "
        "its own this round; no edits were made.",
        site.module_name));
  }
  const std::string_view declaring_text = scope.text(*definition);
  const vlog_parser::TolerantParse declaring = TRY(parsed(declaring_text, scope.name_of(*definition)));
  const source::Source source =
      TRY(source::Source::read(declaring.file.items, declaring_text, scope.index(), site.module_name));
  TRY(same_timescale(text, declaring_text, site.module_name));
  TRY(site::no_hierarchy(scope, site));
  const render::Inlined inlined = TRY(plan(scope, *parent, *definition, site, source));

  const PositionEdits edits[] = {{*parent, {TextEdit{site.item_range, inlined.replacement}}}};
  const std::string holder(site.enclosing->name.text);
  const std::string_view watched[] = {holder};
  const check::Moving moving[] = {{*parent, {}, false}, {*definition, source.body_span, true}};
  TRY(check::verify_move(scope, edits, watched, fmt::format("inlining `{}` into `{}`", site.module_name, holder),
                         moving));
  RefactorEdit result;
  result.edits.push_back({scope.path(*parent), {TextEdit{site.item_range, inlined.replacement}}});
  result.warnings = notes(Warning::Kind::Inline, warnings(site, inlined));
  return result;
}

}  // namespace vlog_refactor::inlining
