#include "tarvex/format/contained.hpp"

#include "base/contain.hpp"
#include "base/overloaded.hpp"

namespace tarvex {
namespace {

FormatErrorInfo describe(const vlog_formatter::FormatError& error) {
  const std::string display = error.to_string();
  return std::visit(base::Overloaded{
                        [&](const vlog_parser::Error& syntax) -> FormatErrorInfo {
                          const std::string_view category = syntax.is_lex() ? "lex-error" : "parse-error";
                          return {category, syntax.message(), display, syntax.line(), syntax.col()};
                        },
                        [&](const vlog_formatter::VerificationError& failed) -> FormatErrorInfo {
                          return {"verification-error", display, display, failed.line, failed.col};
                        },
                        [&](const vlog_formatter::SelectionError&) -> FormatErrorInfo {
                          return {"selection-error", display, display};
                        },
                    },
                    error.cause);
}

// The outcome of a formatting that `base::contain` ran.
template <class Output>
base::Result<Output, FormatErrorInfo> contained(
    base::Result<base::Result<Output, vlog_formatter::FormatError>, base::Thrown> outcome) {
  if (!outcome) {
    const std::string message = outcome.error().sentence("formatting");
    return base::fail(FormatErrorInfo{"panic", message, message});
  }
  if (!*outcome) return base::fail(describe(outcome->error()));
  return std::move(**outcome);
}

}  // namespace

base::Result<std::string, FormatErrorInfo> format_contained(const std::string& text,
                                                            const vlog_formatter::Config& config,
                                                            std::span<const vlog_formatter::LineRange> lines) {
  return contained(base::contain([&] {
    return lines.empty() ? vlog_formatter::format_text_in_place(text, config)
                         : vlog_formatter::format_range(text, config, lines);
  }));
}

base::Result<vlog_formatter::Reformatted, FormatErrorInfo> format_contained_taken(
    std::string text, const vlog_formatter::Config& config) {
  return contained(base::contain([&] { return vlog_formatter::format_text_taken(std::move(text), config); }));
}

}  // namespace tarvex
