#include "tarvex_project/store.hpp"

#include "tarvex_core/atomic.hpp"
#include "tarvex_project/cache_file.hpp"

namespace tarvex_project {
namespace {

// What a record file gathers before it writes.
constexpr std::size_t WriteBuffer = 1 << 20;

}  // namespace

base::Result<void> replace_store_file(const base::Path& file, Replace replace,
                                      base::FunctionRef<base::Result<void>(base::os::NewFile&)> fill) {
  if (replace == Replace::ByName) return tarvex_core::replace_atomic_with(file, 0644, fill);
  return tarvex_core::write_atomic_with(file, fill);
}

RecordWriter::RecordWriter(base::os::NewFile& file) : file_(file) {
  buffer_.reserve(WriteBuffer);
  (buffer_ += cache_file::header()) += '\n';
}

void RecordWriter::add(std::uint64_t content_hash, std::string_view record, std::uint64_t checksum) {
  if (!status_) return;
  cache_file::append_line(buffer_, content_hash, record, checksum);
  buffer_ += '\n';
  if (buffer_.size() < WriteBuffer) return;
  status_ = file_.write(buffer_);
  written_ += buffer_.size();
  buffer_.clear();
}

base::Result<void> RecordWriter::finish() {
  TRY(status_);
  written_ += buffer_.size();
  return file_.write_and_close(buffer_);
}

base::Result<std::uint64_t> write_records(const base::Path& directory, const Store& store,
                                          base::FunctionRef<void(RecordWriter&)> lines) {
  std::uint64_t written = 0;
  const auto fill = [&](base::os::NewFile& file) -> base::Result<void> {
    RecordWriter writer(file);
    lines(writer);
    const base::Result<void> finished = writer.finish();
    written = writer.written_;
    return finished;
  };
  TRY(replace_store_file(directory.join(base::Path(std::string(store.records))), store.replace, fill));
  return written;
}

}  // namespace tarvex_project
