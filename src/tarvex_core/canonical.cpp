#include "tarvex_core/canonical.hpp"

#include "base/os/files.hpp"

namespace tarvex_core {

namespace os = base::os;
using base::Path;

Path CanonicalPaths::identity(const Path& path) {
  if (const auto known = known_.find(path); known != known_.end()) return known->second;
  const std::optional<std::string_view> name = path.file_name();
  const std::optional<Path> parent = path.parent();
  const base::Result<os::Metadata> own = os::link_metadata(path);
  // A name that is no link adds only itself to the canonical path of its directory. But `rtl/` and `rtl/.`
  // name where the link `rtl` leads, and a look at them sees that and not the link.
  const bool ends_in_name = name && path.bytes().ends_with(*name);
  Path found = ends_in_name && parent && own && own->kind != os::FileKind::Link
                   ? identity(parent->empty() ? Path(".") : *parent).join(*name)
                   : os::identity(path);
  return known_.emplace(path, std::move(found)).first->second;
}

const Path& CanonicalPaths::identity_of_entry(const Path& path, const Path& directory, std::string_view name) {
  if (const auto known = known_.find(path); known != known_.end()) return known->second;
  Path found = identity(directory).join(Path(name));
  return known_.emplace(path, std::move(found)).first->second;
}

}  // namespace tarvex_core
