// EDA filelists, the `.f` files that simulators and synthesis tools read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "base/result.hpp"

namespace tarvex_core {

struct FilelistDefine {
  std::string name;
  std::optional<std::string> value;
};

// In reading order, with the entries of a nested filelist at the place of its `-f`. Each path is
// resolved against the directory of the filelist that names it.
struct Filelist {
  std::vector<base::Path> files;  // whatever their extension; repeats are kept
  std::vector<base::Path> missing;
  std::vector<base::Path> include_dirs;
  std::vector<FilelistDefine> defines;
  // "file:line: message", one for each entry left out: an option that tarvex does not read, one with a variable that
  // is not set, a file or a nested filelist that is missing, is no file or cannot be read, a cycle of filelists.
  std::vector<std::string> warnings;
};

using VariableLookup = base::FunctionRef<std::optional<std::string>(std::string_view name)>;

// Fails only when `path` itself cannot be read: whatever is wrong inside it is a warning.
base::Result<Filelist> read_filelist(const base::Path& path, VariableLookup variable);
// With the variables of the environment.
base::Result<Filelist> read_filelist(const base::Path& path);

}  // namespace tarvex_core
