#include "tarvex_server/protocol/records.hpp"

#include "tarvex_server/protocol/answers.hpp"

namespace tarvex_server::protocol {
namespace {

using base::fail;
using base::Result;

struct NamedOptions {
  std::uint32_t tab_size = 0;
  bool insert_spaces = false;
  std::optional<bool> trim_trailing_whitespace;
  std::optional<bool> insert_final_newline;
  std::optional<bool> trim_final_newlines;

  static constexpr std::string_view Name = "FormattingOptions";
  static constexpr auto Fields = std::tuple{
      codec::field("tabSize", &NamedOptions::tab_size),
      codec::field("insertSpaces", &NamedOptions::insert_spaces),
      codec::field("trimTrailingWhitespace", &NamedOptions::trim_trailing_whitespace),
      codec::field("insertFinalNewline", &NamedOptions::insert_final_newline),
      codec::field("trimFinalNewlines", &NamedOptions::trim_final_newlines),
  };
};

bool is_named(std::string_view key) {
  return std::apply([&](const auto&... fields) { return ((fields.name == key) || ...); }, NamedOptions::Fields);
}

}  // namespace

Result<Uri, std::string> codec::Custom<Uri>::read(const Json& value) {
  if (!value.is_string()) return fail(invalid_type(value, "a URI"));
  std::optional<Uri> uri = Uri::parse(value.get<std::string>());
  if (!uri) return fail(fmt::format("invalid value: {}, expected a URI", unexpected(value)));
  return *std::move(uri);
}

// Further members may be booleans, integers or strings.
Result<FormattingOptions, std::string> codec::Custom<FormattingOptions>::read(const Json& value) {
  if (!value.is_object()) return fail(invalid_type(value, "struct FormattingOptions"));
  const NamedOptions named = TRY(codec::read<NamedOptions>(value));
  FormattingOptions options{
      .tab_size = named.tab_size,
      .insert_spaces = named.insert_spaces,
      .trim_trailing_whitespace = named.trim_trailing_whitespace,
      .insert_final_newline = named.insert_final_newline,
      .trim_final_newlines = named.trim_final_newlines,
  };
  for (const auto& [key, member] : value.items()) {
    if (is_named(key)) continue;
    if (!member.is_boolean() && !member.is_number_integer() && !member.is_string())
      return fail(invalid_type(member, "a boolean, an integer or a string"));
    options.properties.emplace(key, member);
  }
  return options;
}

Json codec::Custom<FormattingOptions>::write(const FormattingOptions& options) {
  Json object = codec::write(NamedOptions{
      .tab_size = options.tab_size,
      .insert_spaces = options.insert_spaces,
      .trim_trailing_whitespace = options.trim_trailing_whitespace,
      .insert_final_newline = options.insert_final_newline,
      .trim_final_newlines = options.trim_final_newlines,
  });
  for (const auto& [key, member] : options.properties) object[key] = member;
  return object;
}

Result<SelectionRange, std::string> codec::Custom<SelectionRange>::read(const Json& value) {
  SelectionRange selection;
  for (const Json* link = &value; link && !link->is_null(); link = json::member(*link, "parent")) {
    if (!link->is_object()) return fail(invalid_type(*link, "struct SelectionRange"));
    const Json* range = json::member(*link, "range");
    if (!range) return fail(std::string("missing field `range`"));
    selection.chain.push_back(TRY(codec::read<Range>(*range)));
  }
  return selection;
}

Json codec::Custom<SelectionRange>::write(const SelectionRange& selection) {
  Json nested;
  for (auto link = selection.chain.rbegin(); link != selection.chain.rend(); ++link) {
    Json inner = Json::object();
    inner["range"] = codec::write(*link);
    if (!nested.is_null()) inner["parent"] = std::move(nested);
    nested = std::move(inner);
  }
  return nested;
}

}  // namespace tarvex_server::protocol
