// Any bytes are read as the editor's side of a connection: frames split where the first byte says, each body as a
// message. Nothing may crash, and every message that is read must be written and read back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/result.hpp"
#include "json/json.hpp"
#include "tarvex_server/protocol/framing.hpp"
#include "tarvex_server/protocol/message.hpp"

using namespace tarvex_server::protocol;

namespace {

class Pieces : public ByteSource {
 public:
  Pieces(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}

  base::Result<std::size_t> read(std::span<char> buffer) override {
    const std::size_t size = std::min({buffer.size(), bytes_.size(), piece_});
    std::copy_n(bytes_.data(), size, buffer.data());
    bytes_.remove_prefix(size);
    return size;
  }

 private:
  std::string_view bytes_;
  std::size_t piece_;
};

void check_message(const std::string& body) {
  const auto value = json::parse(body);
  if (!value) return;
  const std::string written = json::write(*value);
  const auto again = json::parse(written);
  base::ensure(again && *again == *value, "a JSON value changes when it is written and read back");
  base::ensure(json::write(*again) == written, "JSON is not written canonically");

  // What the editor cannot be sent back as it came: an unreadable answer, or a rejection, which is written as its
  // answer.
  const auto message = decode_message(*value);
  if (!message || std::holds_alternative<UnreadableAnswer>(*message) || std::holds_alternative<Rejected>(*message))
    return;
  const auto back = decode_message(*json::parse(json::write(encode_message(*message))));
  base::ensure(back && *back == *message, "a message changes when it is written and read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 16 + 1;
  Pieces source(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), piece);
  FrameReader frames(source);
  while (true) {
    const auto body = frames.next();
    if (!body || !*body) break;
    check_message(**body);
  }
  return 0;
}
