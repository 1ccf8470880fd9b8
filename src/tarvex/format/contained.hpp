#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "vlog_formatter/format.hpp"
#include "vlog_formatter/range.hpp"

namespace tarvex {

// Why one file was not formatted.
struct FormatErrorInfo {
  std::string_view category;  // such as "parse-error"
  std::string message;        // alone, for JSON
  std::string display;        // for people: of a syntax error, with its kind and position
  std::optional<std::uint32_t> line;
  std::optional<std::uint32_t> column;

  static FormatErrorInfo io(const std::string& description) { return {"io-error", description, description}; }
};

// The verified formatting of the text, or of the items on `lines` when there are any. Never throws.
base::Result<std::string, FormatErrorInfo> format_contained(const std::string& text,
                                                            const vlog_formatter::Config& config,
                                                            std::span<const vlog_formatter::LineRange> lines);
// The verified formatting of a whole text that the call is given, which it lets go as soon as it can. Never throws.
base::Result<vlog_formatter::Reformatted, FormatErrorInfo> format_contained_taken(std::string text,
                                                                                  const vlog_formatter::Config& config);

}  // namespace tarvex
