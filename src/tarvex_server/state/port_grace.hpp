// While a connection such as `.data(bus[3:0])` is being typed, the diagnostics that begin inside that one entry of
// the port list are held back for a moment after each keystroke, so that they do not flicker.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vlog_parser/lexer.hpp"

namespace tarvex_server::state::port_grace {

using Clock = std::chrono::steady_clock;

// How long after the last edit the diagnostics of the entry stay held.
inline constexpr std::chrono::milliseconds Delay{500};

struct LastEdit {
  Clock::time_point when;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> entry;  // the entry being typed, once worked out
  std::uint32_t at = 0;                                          // just after what the edit inserted, in the new text
  bool stale = false;  // another document was edited since: the hold ends at once

  Clock::time_point due() const { return stale ? when : when + Delay; }
};

// One per open document, keyed by its URI.
class PortGrace {
 public:
  // Every other document's hold goes stale; an edit without an offset ends the document's hold.
  void edited(std::string_view uri, std::optional<std::uint32_t> at, Clock::time_point now);
  void forget(std::string_view uri);
  LastEdit* find(std::string_view uri);
  const LastEdit* find(std::string_view uri) const;
  // The earliest time a hold with an entry is due, if any.
  std::optional<Clock::time_point> next_due() const;
  // Removes the holds with an entry that are due, and gives their URIs in URI order.
  std::vector<std::string> take_due(Clock::time_point now);

 private:
  std::map<std::string, LastEdit, std::less<>> edits_;
};

struct EntryStart {
  std::uint32_t start = 0;
  std::uint32_t depth = 0;  // of brackets at the caret
};

// `open` is the position of the list's opening bracket among the tokens, `caret` that of the first token at or
// after the edit.
EntryStart entry_start(const vlog_parser::TokenList& tokens, std::size_t open, std::size_t caret);
// From the caret token on; `at` is the offset of the edit.
std::uint32_t entry_end(const vlog_parser::TokenList& tokens, std::size_t caret, std::uint32_t depth, std::uint32_t at);
// Whether the list belongs to a declaration, such as a module's ports, rather than to an instance.
bool in_a_declaration_header(std::span<const vlog_parser::Token> before_open);

}  // namespace tarvex_server::state::port_grace
