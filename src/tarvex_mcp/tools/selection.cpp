#include "tarvex_mcp/tools/selection.hpp"

#include <fmt/format.h>

#include "base/function_ref.hpp"
#include "base/os/files.hpp"
#include "base/text.hpp"
#include "tarvex_mcp/tools/glob.hpp"

namespace tarvex_mcp::tools::selection {
namespace {

namespace os = base::os;
using Covers = base::FunctionRef<bool(const base::Path&)>;

std::vector<source::WholeSet::SetAside> never_indexed(const project::Project& project, Covers covers) {
  std::vector<source::WholeSet::SetAside> files;
  for (const base::Path& path : project.files.large) {
    if (covers(path)) files.push_back({path, "over 1 MiB"});
  }
  for (const project::Unreadable& file : project.unreadable) {
    if (covers(file.path)) files.push_back({file.path, file.message});
  }
  return files;
}

std::vector<base::Path> indexed_where(const project::Project& project, Covers covers) {
  std::vector<base::Path> paths;
  for (const auto& [path, stamp] : project.stamps) {
    if (covers(path)) paths.push_back(path);
  }
  return paths;
}

base::Result<Selected> listed(project::Project& project, std::string_view text, std::string_view refusal_end,
                              Covers covers) {
  std::vector<base::Path> paths = indexed_where(project, covers);
  if (paths.empty() && !project.walked) {
    project.refresh(true);
    paths = indexed_where(project, covers);
  }
  if (paths.empty()) return base::fail(fmt::format("no indexed file matches `{}`{}", base::echoed(text), refusal_end));
  return Selected{.paths = std::move(paths), .never_indexed = never_indexed(project, covers)};
}

// The pattern below the root it lies in, for a pattern written as an absolute path.
base::Result<std::string> rooted_pattern(const project::Project& project, std::string_view text) {
  const base::Path pattern(text);
  if (!pattern.is_absolute()) return glob::normalize_relative_glob(text, pattern);
  const std::vector<base::PathComponent> components = pattern.components();
  // The part before the first wildcard may be spelt through a link; it is resolved once, for every root.
  std::string leading;
  std::size_t wildcard = 0;
  for (; wildcard < components.size() && components[wildcard].text.find_first_of("*?") == std::string_view::npos;
       ++wildcard) {
    if (!leading.empty() && leading.back() != '/') leading += '/';
    leading += components[wildcard].text;
  }
  const std::optional<base::Path> canonical = os::canonical(base::Path(leading));
  for (const base::Path& root : project.roots) {
    if (const std::optional<base::Path> below = pattern.strip_prefix(root)) {
      return glob::normalize_relative_glob(text, *below);
    }
    const std::optional<base::Path> below = canonical ? canonical->strip_prefix(root) : std::nullopt;
    if (!below) continue;
    if (wildcard == components.size()) return glob::normalize_relative_glob(text, *below);
    const std::string_view rest = text.substr(components[wildcard].text.data() - pattern.bytes().data());
    return glob::normalize_relative_glob(text, below->join(base::Path(rest)));
  }
  return base::fail(
      fmt::format("`{}` resolves outside every root; tarvex-mcp only reads inside its roots.", base::echoed(text)));
}

}  // namespace

base::Result<Selected> select(project::Project& project, std::string_view text, std::string_view refusal_end) {
  if (text.empty()) {
    const auto everything = [](const base::Path&) { return true; };
    return Selected{.paths = indexed_where(project, everything), .never_indexed = never_indexed(project, everything)};
  }
  if (text.find_first_of("*?") != std::string_view::npos) {
    const std::string pattern = TRY(rooted_pattern(project, text));
    return listed(project, text, refusal_end,
                  [&](const base::Path& path) { return glob::path_match(pattern, project.relative(path)); });
  }
  base::Path resolved = TRY(project::Project::resolve_existing(project.reach(), text));
  const base::Result<os::Metadata> metadata = os::link_metadata(resolved);
  if (metadata && metadata->kind == os::FileKind::File) return Selected{.paths = {std::move(resolved)}, .single = true};
  return listed(project, text, refusal_end,
                [&](const base::Path& path) { return path.strip_prefix(resolved).has_value(); });
}

}  // namespace tarvex_mcp::tools::selection
