#include "vlog_linter/file_name.hpp"

#include "base/path.hpp"
#include "base/utf8.hpp"

namespace vlog_linter {

std::optional<FileName> file_name_of(const LintContext& context) {
  const std::optional<std::string_view> name = context.path() ? context.path()->file_name() : std::nullopt;
  if (!name) return std::nullopt;
  std::string_view stem = *name;
  if (const auto extension = context.path()->extension()) stem.remove_suffix(extension->size() + 1);
  if (!base::is_valid_utf8(stem)) return std::nullopt;
  return FileName{stem, base::is_valid_utf8(*name) ? *name : stem};
}

}  // namespace vlog_linter
