// The caches that reading handlers keep their results in between requests. A keeping row hands its handler one of
// them beside the view, and the handler can change nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex_server/features/format_auto_style.hpp"

namespace tarvex_server::server {

// The four numbers of a range: start line, start character, end line, end character.
using RangeKey = std::array<std::uint32_t, 4>;
using TokenData = std::vector<std::uint32_t>;

struct TokenAnswer {
  std::string result_id;
  TokenData data;
};

// The ranges of one document answered with range tokens, so that the idle check can tell when they went stale.
struct Painted {
  static constexpr std::size_t MaxRanges = 32;

  std::vector<std::pair<RangeKey, TokenData>> ranges;
  bool overflowed = false;  // stores nothing further and always counts as stale

  void paint(const RangeKey& range, TokenData data);
};

// The colours the editor was given, kept so that a delta can be answered and the idle check can tell which went
// stale: the semantic-token handlers' cache, and all of the server they may change.
struct Colours {
  std::map<std::string, TokenAnswer, std::less<>> answers;  // the last full answer of each document
  std::map<std::string, Painted, std::less<>> painted;
  // Answered while the index may still change under them: looked at again once it is complete.
  std::set<std::string, std::less<>> ranges_while_holding;
  std::set<std::string, std::less<>> full_while_holding;
  std::uint64_t last_result_id = 0;
  std::uint64_t revision_seen = 0;  // the hierarchy revision the idle check last looked at

  // Keeps a full answer for later delta requests; its result id. `unsettled`: the index may still change.
  std::string remember(const std::string& uri, TokenData data, bool unsettled);
  void paint(const std::string& uri, const RangeKey& range, TokenData data, bool unsettled);
  void forget(std::string_view uri);
};

// What formatting keeps between requests: the styles inferred under `auto`, and the documents already told that
// their project configuration could not be read.
struct FormatMemo {
  features::auto_style::AutoStyles auto_styles;
  std::set<std::string, std::less<>> config_warned;
};

}  // namespace tarvex_server::server
