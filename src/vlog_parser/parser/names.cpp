// Joined names and labels.
#include <string>

#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

JoinedName Parser::join_name(List<Name> segments, Sym separator) {
  const TextRange range{segments.front().range.start, segments.back().range.end};
  const std::string_view source = range.slice(tokens_.text());
  std::size_t tight_size = spelling(separator).size() * (segments.size() - 1);
  for (const Name& segment : segments) tight_size += segment.text.size();
  if (source.size() == tight_size) return {source, range, segments};

  std::string text;
  for (const Name& segment : segments.first(segments.size() - 1)) {
    text += segment.text;
    // An escaped name ends only at white space.
    if (segment.text.starts_with('\\')) text += ' ';
    text += spelling(separator);
  }
  text += segments.back().text;
  return {arena_.copy_text(text), range, segments};
}

Parsed<JoinedName> Parser::parse_joined_name(Sym separator) {
  auto segments = new_list<Name>();
  do segments.push(TRY(expect_name()));
  while (eat_sym(separator));
  return join_name(segments.finish(), separator);
}

// `name` or `cls::name`
Parsed<Parser::MethodName> Parser::parse_method_name() {
  auto scope = new_list<ScopeSeg>();
  Name name = TRY(expect_name());
  while (at(Sym::ColonColon)) {
    const LabelComments comments = skip_between_gaps();
    scope.push({name, comments.before, comments.after});
    name = TRY(expect_name());
  }
  return MethodName{scope.finish(), name};
}

Parsed<Label> Parser::parse_label_with() {
  if (!at(Sym::Colon)) return Label{};
  const LabelComments comments = skip_between_gaps();
  return Label{TRY(expect_name()), sparse(comments)};
}

Label Parser::take_leading_label() {
  if (!at_label()) return {};
  return {take_name(), sparse(skip_between_gaps())};
}

}  // namespace vlog_parser::parser
