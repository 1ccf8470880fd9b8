// Why the engine will not follow the name at a position, as a value: the kinds a program may word in its own terms,
// with what each is about. A rename and the agent's search of uses say the same refusal differently.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace vlog_refactor {

struct Refusal {
  enum class Kind : std::uint8_t {
    NoSymbol,         // nothing is declared or referenced at the position
    NotIndexed,       // `subject` is a file the project does not index
    DeclaredTwice,    // `subject` is a name more than one indexed file declares
    DeclaredOutside,  // `subject` is a name declared outside the indexed files
    Other,            // said by `sentence` alone, the same in every program
  };
  Kind kind = Kind::Other;
  std::string subject;             // a file as the request's naming shows it, or a name
  std::vector<std::string> files;  // of Kind::DeclaredTwice: the declaring files, as the request's naming shows them
  std::string sentence;            // of Kind::Other

  static Refusal said(std::string sentence) { return {.kind = Kind::Other, .sentence = std::move(sentence)}; }

  friend bool operator==(const Refusal&, const Refusal&) = default;
};

// "in more than one indexed file (a.sv, b.sv)": where a name that several files declare is declared, each file
// named, so that every refusal of such a name tells which files to narrow the project to; past ten, the first ten
// and how many more.
std::string in_several_files(std::span<const std::string> files);
// "`m` is declared in more than one indexed file (a.sv, b.sv); tarvex will not guess {guess}."
std::string declared_in_several(std::string_view name, std::span<const std::string> files, std::string_view guess);

// The sentence a rename gives.
std::string rename_words(const Refusal& refusal);

// The result with its refusal in a rename's words.
template <class T>
base::Result<T> in_rename_words(base::Result<T, Refusal> result) {
  if (!result) return base::fail(rename_words(result.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

}  // namespace vlog_refactor
