#include "tarvex_server/features/format_auto_style.hpp"

#include <algorithm>

#include "vlog_formatter/auto_style.hpp"
#include "vlog_formatter/format.hpp"

namespace tarvex_server::features::auto_style {
namespace {

using vlog_formatter::Config;
using vlog_formatter::Style;

// What a remembered style stands for now: its preset under the configuration's own explicit choices, indent and
// line length.
Config laid_out_as(const Config& config, const Style& style) {
  if (const std::optional<Style> preset = vlog_formatter::preset(style.name)) {
    return vlog_formatter::concrete(config, *preset);
  }
  Config result = config;
  result.style = style;
  result.automatic = false;
  return result;
}

bool replaces_everything(std::span<const Change> changes, std::string_view new_text) {
  if (std::ranges::any_of(changes, [](const Change& change) { return !change.start; })) return true;
  return !changes.empty() && changes.back().start == Utf16Position{0, 0} && changes.back().text == new_text;
}

}  // namespace

AutoStyles::Entry* AutoStyles::find(std::string_view uri) {
  const auto found = std::ranges::find(entries_, uri, &Entry::uri);
  return found == entries_.end() ? nullptr : &*found;
}

const Style* AutoStyles::remembered(std::string_view uri) const {
  const auto found = std::ranges::find(entries_, uri, &Entry::uri);
  return found == entries_.end() ? nullptr : &found->style;
}

void AutoStyles::remember(std::string_view uri, const Style& style) {
  forget(uri);
  if (entries_.size() == Capacity) entries_.pop_front();
  entries_.push_back({.uri = std::string(uri), .style = style});
}

void AutoStyles::forget(std::string_view uri) {
  std::erase_if(entries_, [&](const Entry& e) { return e.uri == uri; });
}

void AutoStyles::forget_named(std::span<const std::string> uris) {
  for (const std::string& uri : uris) forget(uri);
}

void AutoStyles::changed(std::string_view uri, std::span<const Change> changes, std::string_view new_text) {
  if (!replaces_everything(changes, new_text)) return;
  if (Entry* entry = find(uri)) entry->stale = true;
}

Config AutoStyles::concrete(std::string_view uri, const state::Document& document, const Config& config) {
  if (!config.automatic) {
    forget(uri);
    return config;
  }
  const Entry* entry = find(uri);
  if (entry && !entry->stale) return laid_out_as(config, entry->style);

  if (auto inferred = vlog_formatter::format_auto(document.text(), config)) {
    remember(uri, inferred->style);
    return laid_out_as(config, inferred->style);
  }
  // The next request infers again: the entry stays stale.
  return laid_out_as(config, entry ? entry->style : vlog_formatter::Presets.front());
}

format::Outcome AutoStyles::format_document(std::string_view uri, const state::Document& document,
                                            const Config& config) {
  if (config.automatic) {
    auto formatted = vlog_formatter::format_auto(document.text(), config);
    if (!formatted) return {.failure = formatted.error().to_string()};
    remember(uri, formatted->style);
    return {.edit = format::whole_document_edit(document, std::move(formatted->text))};
  }
  forget(uri);
  vlog_formatter::Formatted formatted = vlog_formatter::format_text(document.text(), config);
  if (!formatted) return {.failure = formatted.error().to_string()};
  return {.edit = format::whole_document_edit(document, *std::move(formatted))};
}

}  // namespace tarvex_server::features::auto_style
