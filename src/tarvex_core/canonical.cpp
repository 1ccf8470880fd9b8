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
  // The system resolves every link on the way, so a name that is none is its directory's canonical path and itself.
  // But `rtl/` or `rtl/.` is what the link `rtl` leads to, which is what the look at it sees.
  const bool ends_in_name = name && path.bytes().ends_with(*name);
  Path found = ends_in_name && parent && own && own->kind != os::FileKind::Link
                   ? identity(parent->empty() ? Path(".") : *parent).join(*name)
                   : os::identity(path);
  return known_.emplace(path, std::move(found)).first->second;
}

}  // namespace tarvex_core
