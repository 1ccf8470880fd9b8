#include "tarvex_server/server/progress.hpp"

#include <cmath>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "base/utf8.hpp"
#include "tarvex_server/protocol/answers.hpp"

namespace tarvex_server::server {

std::string size_text(std::uint64_t bytes) {
  if (bytes < 1024) return fmt::format("{} B", bytes);
  const double kib = static_cast<double>(bytes) / 1024.0;
  if (std::round(kib) >= 1024.0) return fmt::format("{:.1f} MiB", static_cast<double>(bytes) / 1048576.0);
  return fmt::format("{:.1f} KiB", kib);
}

void IndexWatch::see(const state::IndexEvent& event) const {
  using Kind = state::IndexEvent::Kind;
  if (logging_) {
    std::string line;
    switch (event.kind) {
      case Kind::Indexing:
        line = "indexing: " + event.path.display();
        break;
      case Kind::Cached:
        line = "cached: " + event.path.display();
        break;
      case Kind::Analyzed:
        line = "analyzed: " + event.path.display();
        break;
      case Kind::Skipped:
        line = fmt::format("skipped ({} > {} cap): {}", size_text(event.position), size_text(event.count),
                           event.path.display());
        break;
    }
    sink_->log(4, std::move(line));
  }
  if (event.kind != Kind::Skipped) tick(event.position, event.count, event.path);
}

void IndexWatch::tick(std::uint64_t position, std::uint64_t total, const base::Path& path) const {
  if (!token_) return;
  const std::uint64_t done = position + 1;
  const std::uint64_t step = std::max<std::uint64_t>(1, (total + 999) / 1000);
  if (done != total && done % step != 0) return;
  // "12/40  alu.sv", made on the stack: the name as a path's display gives it.
  fmt::memory_buffer text;
  fmt::format_to(fmt::appender(text), FMT_COMPILE("{}/{}  "), done, total);
  const std::string_view name = path.file_name().value_or(path.bytes());
  if (base::is_valid_utf8(name)) {
    text.append(name);
  } else {
    const std::string shown = base::to_valid_utf8(name);
    text.append(shown);
  }
  const auto percentage = static_cast<std::uint32_t>(done * 100 / std::max<std::uint64_t>(total, 1));
  sink_->progress(*token_, protocol::WorkDoneProgressReport{.message = std::string_view(text.data(), text.size()),
                                                            .percentage = percentage});
}

}  // namespace tarvex_server::server
