#include "vlog_refactor/refusal.hpp"

#include <fmt/format.h>

namespace vlog_refactor {

std::string rename_words(const Refusal& refusal) {
  switch (refusal.kind) {
    case Refusal::Kind::NoSymbol:
      return "there is no symbol to rename at this position.";
    case Refusal::Kind::NotIndexed:
      return fmt::format("{} is not one of the files tarvex indexes; nothing outside the project scope can be renamed.",
                         refusal.subject);
    case Refusal::Kind::DeclaredTwice:
      return fmt::format(
          "`{}` is declared in more than one indexed file; tarvex will not guess which declaration this rename means.",
          refusal.subject);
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
