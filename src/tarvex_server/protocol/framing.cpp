#include "tarvex_server/protocol/framing.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include <fmt/core.h>

#include "base/text.hpp"

namespace tarvex_server::protocol {
namespace {

using base::fail;
using base::Result;

constexpr std::string_view HeaderEnd = "\r\n\r\n";
constexpr std::size_t ReadChunk = 1 << 16;

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && std::ranges::equal(text, lower, [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string shown(std::string_view text) { return fmt::format("`{}`", base::echoed(text)); }

}  // namespace

Result<std::size_t, std::string> content_length(std::string_view header) {
  std::optional<std::size_t> length;
  while (!header.empty()) {
    const std::size_t end = std::min(header.find("\r\n"), header.size());
    const std::string_view line = header.substr(0, end);
    header.remove_prefix(std::min(end + 2, header.size()));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return fail(fmt::format("bad frame header line {}", shown(line)));
    if (!equals_ignoring_case(trim_blanks(line.substr(0, colon)), "content-length")) continue;
    const std::string_view value = trim_blanks(line.substr(colon + 1));
    std::size_t number = 0;
    const auto [stop, status] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || status != std::errc() || stop != value.data() + value.size())
      return fail(fmt::format("bad Content-Length {}", shown(value)));
    length = number;
  }
  if (!length) return fail(std::string("frame header without Content-Length"));
  return *length;
}

std::string frame(std::string_view body) { return fmt::format("Content-Length: {}\r\n\r\n{}", body.size(), body); }

Result<void> write_frame(ByteSink& output, std::string_view body) { return write_frame(output, {&body, 1}); }

Result<void> write_frame(ByteSink& output, std::span<const std::string_view> pieces) {
  // Below this, one write of a copy costs less than a second write.
  constexpr std::size_t CopiedBody = std::size_t{64} << 10;
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  std::string copied = fmt::format("Content-Length: {}\r\n\r\n", size);
  for (const std::string_view piece : pieces) {
    if (piece.size() < CopiedBody) {
      copied += piece;
      continue;
    }
    if (!copied.empty()) TRY(output.write(copied));
    copied.clear();
    TRY(output.write(piece));
  }
  return copied.empty() ? Result<void>{} : output.write(copied);
}

Result<std::optional<std::string>, std::string> FrameReader::next() {
  // Each byte is searched once for the header's end, however the header arrives.
  std::size_t searched = 0;
  std::size_t header_end = std::string::npos;
  while (true) {
    const std::string_view held = unread();
    const std::size_t from = searched >= HeaderEnd.size() ? searched - (HeaderEnd.size() - 1) : 0;
    header_end = held.find(HeaderEnd, from);
    if (header_end != std::string_view::npos) break;
    searched = held.size();
    if (!TRY(fill(held.size() + 1))) {
      if (unread().empty()) return std::nullopt;
      return fail(std::string("the input ended inside a frame header"));
    }
  }
  const std::size_t length = TRY(content_length(unread().substr(0, header_end)));
  const std::size_t body_start = header_end + HeaderEnd.size();
  if (!TRY(fill(body_start + length))) return fail(std::string("the input ended inside a frame"));
  std::string body(unread().substr(body_start, length));
  start_ += body_start + length;
  return body;
}

Result<bool, std::string> FrameReader::fill(std::size_t size) {
  while (end_ - start_ < size) {
    if (end_ == buffer_.size()) make_room();
    const Result<std::size_t> count = source_.read(std::span(buffer_).subspan(end_));
    if (!count) return fail(fmt::format("cannot read the input: {}", count.error()));
    if (*count == 0) return false;
    end_ += *count;
  }
  return true;
}

// Moving the unread bytes to the front pays off only when at least as many were read already; else the buffer
// doubles. Either way the cost stays linear in the bytes received.
void FrameReader::make_room() {
  const std::size_t held = end_ - start_;
  if (start_ > 0 && start_ >= held) {
    std::copy(buffer_.begin() + start_, buffer_.begin() + end_, buffer_.begin());
    start_ = 0;
    end_ = held;
    return;
  }
  buffer_.resize(std::max(ReadChunk, buffer_.size() * 2));
}

}  // namespace tarvex_server::protocol
