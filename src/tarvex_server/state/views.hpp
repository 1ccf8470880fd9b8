// The texts of project files that are not open, for answers that show them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/path.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::state {

struct FileView {
  base::Path path;  // as asked for
  std::string text;
  vlog_parser::LineIndex line_index;

  FileView(base::Path path, std::string text) : path(std::move(path)), text(std::move(text)), line_index(this->text) {}

  // As the editor counts the file: a leading byte order mark takes no column.
  vlog_parser::Utf16Position position(std::uint32_t offset) const {
    return vlog_semantic::workspace::editor_position(line_index, text, offset);
  }
};

using SharedView = std::shared_ptr<const FileView>;

// The most recent first: at most four, and together at most 8 MiB unless the newest alone is larger. A caller may
// keep a view as long as it likes, also after it left the list.
class FileViews {
 public:
  static constexpr std::size_t MaxViews = 4;
  static constexpr std::size_t MaxBytes = 8 << 20;

  // A hit moves to the front.
  SharedView find(const base::Path& path);
  // In front; then the list is trimmed.
  void insert(SharedView view);
  void forget(const base::Path& path);
  void clear() { views_.clear(); }
  const std::vector<SharedView>& views() const { return views_; }

 private:
  std::vector<SharedView> views_;
};

}  // namespace tarvex_server::state
