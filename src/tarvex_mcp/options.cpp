#include "tarvex_mcp/options.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/os/files.hpp"

namespace tarvex_mcp {
namespace {

struct Typed {
  std::vector<std::string_view> roots;
  std::optional<std::string_view> filelist;
  std::optional<std::string_view> index_cache;
  bool read_only = false;
  bool verbose = false;
};

base::Result<Typed> read_arguments(std::span<const std::string_view> arguments) {
  Typed typed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--read-only") {
      typed.read_only = true;
      continue;
    }
    if (argument == "--verbose") {
      typed.verbose = true;
      continue;
    }
    if (argument != "--root" && argument != "--filelist" && argument != "--index-cache") {
      return base::fail(fmt::format("unknown option: {}", argument));
    }
    // A value is the next argument whatever it looks like, `--verbose` included.
    if (i + 1 == arguments.size()) return base::fail(fmt::format("{} needs a value", argument));
    const std::string_view value = arguments[++i];
    if (argument == "--root") {
      typed.roots.push_back(value);
    } else if (argument == "--filelist") {
      typed.filelist = value;
    } else {
      typed.index_cache = value;
    }
  }
  if (typed.roots.empty()) typed.roots.push_back(".");
  return typed;
}

base::Result<std::vector<base::Path>> canonical_roots(std::span<const std::string_view> typed) {
  std::vector<base::Path> roots;
  for (const std::string_view root : typed) {
    const std::optional<base::Path> canonical = base::os::canonical(base::Path(root));
    if (!canonical || !base::os::is_directory(*canonical)) {
      return base::fail(fmt::format("--root {}: not a directory", root));
    }
    if (std::ranges::find(roots, *canonical) == roots.end()) roots.push_back(*canonical);
  }
  return roots;
}

}  // namespace

base::Result<Options> parse_options(std::span<const std::string_view> arguments) {
  Typed typed = TRY(read_arguments(arguments));
  Options options{.read_only = typed.read_only, .verbose = typed.verbose};
  options.roots = TRY(canonical_roots(typed.roots));
  if (typed.filelist) options.filelist = base::Path(*typed.filelist);
  if (typed.index_cache) options.index_cache = base::Path(*typed.index_cache);
  return options;
}

}  // namespace tarvex_mcp
