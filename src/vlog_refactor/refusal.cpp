#include "vlog_refactor/refusal.hpp"

#include <fmt/format.h>

#include "base/text.hpp"

namespace vlog_refactor {

std::string in_several_files(std::span<const std::string> files) {
  if (files.empty()) return "in more than one indexed file";
  // A design with a copy of its top for each board declares it dozens of times: the first few tell where to look.
  constexpr std::size_t Named = 10;
  return fmt::format("in more than one indexed file ({})", base::join_first(files, Named, ", ", " and "));
}

std::string declared_in_several(std::string_view name, std::span<const std::string> files, std::string_view guess) {
  return fmt::format("`{}` is declared {}; tarvex will not guess {}.", name, in_several_files(files), guess);
}

std::string rename_words(const Refusal& refusal) {
  switch (refusal.kind) {
    case Refusal::Kind::NoSymbol:
      return "there is no symbol to rename at this position.";
    case Refusal::Kind::NotIndexed:
      return fmt::format("{} is not one of the files tarvex indexes; nothing outside the project scope can be renamed.",
                         refusal.subject);
    case Refusal::Kind::DeclaredTwice:
      return declared_in_several(refusal.subject, refusal.files, "which declaration this rename means");
    case Refusal::Kind::DeclaredOutside:
      return fmt::format(
          "`{}` is declared outside the files tarvex indexes, so a rename here would only be half a rename.",
          refusal.subject);
    case Refusal::Kind::Other:
      break;
  }
  return refusal.sentence;
}

}  // namespace vlog_refactor
