#include "tarvex_project/set_aside.hpp"

#include "base/ascii.hpp"
#include "base/os/files.hpp"

namespace tarvex_project {
namespace {

// A whole word among raw bytes: a file left out for not being UTF-8 text holds its names so too.
bool holds_word(std::string_view bytes, std::string_view word) {
  if (word.empty() || word.size() > bytes.size()) return false;
  for (std::size_t at = bytes.find(word); at != std::string_view::npos; at = bytes.find(word, at + 1)) {
    const std::size_t after = at + word.size();
    if ((at == 0 || !base::is_word_char(bytes[at - 1])) && (after == bytes.size() || !base::is_word_char(bytes[after])))
      return true;
  }
  return false;
}

}  // namespace

std::optional<Mention> first_mention(std::span<const SetAside> files, std::span<const std::string_view> words,
                                     Unread unread) {
  for (const SetAside& file : files) {
    base::Result<std::string> bytes = base::os::read_bytes(file.path);
    if (!bytes) {
      if (unread == Unread::Mentions && !words.empty()) return Mention{&file, words.front(), std::move(bytes.error())};
      continue;
    }
    for (const std::string_view word : words) {
      if (holds_word(*bytes, word)) return Mention{&file, word, std::nullopt};
    }
  }
  return std::nullopt;
}

}  // namespace tarvex_project
