// A structural refactoring as a program asks for one: the sources it chose, the refactoring and where it applies,
// and what it already knows of the files. Both servers run the port refactorings, extraction and inlining through
// here and render the warnings in their own words.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "base/path.hpp"
#include "base/result.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/extract/extract.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::drive {

// A port refactoring at a place in a file: what stands at the offset says which port, instance or module it is.
struct PortChange {
  enum class Kind : std::uint8_t {
    Remove,          // the port declared at the offset, and its connections
    Propagate,       // connect the ports the instance at the offset leaves out
    ExpandWildcard,  // the `.*` of the instance at the offset
    ConvertToAnsi,   // the header of the module at the offset
  };
  Kind kind = Kind::Remove;
  base::Path path;
  std::uint32_t offset = 0;
};

struct AddPort {
  ports::find::ModuleTarget module;
  std::string declaration;  // as the user wrote it: `input logic [3:0] en`
};

struct Extract {
  extract::Selection selection;
  extract::Options options;
};

// The instance at the offset.
struct Inline {
  base::Path path;
  std::uint32_t offset = 0;
};

using Refactoring = std::variant<PortChange, AddPort, Extract, Inline>;

struct Request {
  std::span<const scope::Source> sources;  // ascending by path
  Refactoring refactoring;
  scope::KnownFacts* known = nullptr;  // digests of files that did not change, if the caller keeps any
  scope::Naming naming;                // how sentences name the sources; none for the names `scope::BaseNames` gives
};

// The verified edits and every warning, their sentences naming files as the caller does; or the one refusal
// sentence.
base::Result<RefactorEdit> refactor(const Request& request);

}  // namespace vlog_refactor::drive
