// Where a project's index cache lives when neither the client nor the project says: one directory per project
// below the user's cache directory, named by a hash of the project's roots. And what in such a directory is no
// cache file the servers can use, or should be there at all.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "base/path.hpp"

namespace tarvex_project {

// An environment variable's value; none when it is not set.
using Environment = base::FunctionRef<std::optional<std::string>(std::string_view name)>;

// The user's cache directory on a host of `flavor`: `LOCALAPPDATA`; on POSIX hosts else an absolute
// `XDG_CACHE_HOME`, else `HOME` and `.cache`. An empty variable counts as unset.
std::optional<base::Path> user_cache_dir(base::Flavor flavor, Environment environment);

// `tarvex/index/<hash>` below `base`, where the hash is of the roots' texts in byte order, one per line, or of the
// filelist's when there are no roots. None without either.
std::optional<base::Path> project_cache_dir(const base::Path& base, std::span<const base::Path> roots,
                                            const std::optional<base::Path>& filelist);

// Of the cache files `names` in `directory`, the ones that are there but are no regular file (a FIFO, a device, a
// directory, also behind a link), each said as the servers log it. Such a file is read as a missing one.
std::vector<std::string> unusable_cache_files(const base::Path& directory, std::span<const std::string_view> names);

// Removes from `directory` what writers of its cache files `names` left there when they were killed: the temporary
// files of the atomic writer, and the `{name}.{process}.tmp` copies that earlier versions of the agent's server
// renamed into place. A writer that lives has written its file moments ago, so only a regular file left untouched
// for ten minutes goes; a link is not followed.
void remove_stale_temporaries(const base::Path& directory, std::span<const std::string_view> names);

}  // namespace tarvex_project
