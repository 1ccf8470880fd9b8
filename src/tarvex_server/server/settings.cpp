#include "tarvex_server/server/settings.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/text.hpp"
#include "tarvex_core/format_settings.hpp"
#include "tarvex_server/protocol/option_value.hpp"
#include "vlog_linter/registry.hpp"

namespace tarvex_server::server {
namespace {

// A group whose value is no object counts as absent, and so do its members.
const Json* find(const Json* object, std::string_view key) {
  if (!object || !object->is_object()) return nullptr;
  const auto found = object->find(key);
  return found == object->end() ? nullptr : &*found;
}

const Json* group(const Json* object, std::string_view key) {
  const Json* found = find(object, key);
  return found && found->is_object() ? found : nullptr;
}

// A non-negative integer written without fraction or exponent.
std::optional<std::uint64_t> unsigned_in(const Json* value, std::uint64_t low, std::uint64_t high) {
  if (!value || !value->is_number_integer()) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number < low || number > high) return std::nullopt;
    return number;
  }
  const auto number = value->get<std::int64_t>();
  if (number < 0 || static_cast<std::uint64_t>(number) < low || static_cast<std::uint64_t>(number) > high) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(number);
}

std::optional<std::uint64_t> any_unsigned(const Json* value) {
  return unsigned_in(value, 0, std::numeric_limits<std::uint64_t>::max());
}

std::optional<bool> boolean(const Json* value) {
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::optional<std::string> word(const Json* value, std::array<std::string_view, 2> words) {
  if (!value || !value->is_string()) return std::nullopt;
  const std::string text = value->get<std::string>();
  if (text != words[0] && text != words[1]) return std::nullopt;
  return text;
}

std::optional<std::string> trimmed(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  std::string text = value->get<std::string>();
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  const auto first = std::ranges::find_if_not(text, blank);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  if (first >= last) return std::nullopt;
  return std::string(first, last);
}

std::vector<std::string> strings(const Json* value) {
  std::vector<std::string> found;
  if (!value || !value->is_array()) return found;
  for (const Json& element : *value) {
    if (element.is_string()) found.push_back(element.get<std::string>());
  }
  return found;
}

std::vector<std::string> rules(const Json* value, std::string_view key, std::vector<std::string>& warnings) {
  std::vector<std::string> kept;
  for (std::string& name : strings(value)) {
    if (vlog_linter::rules_named(name).empty()) {
      warnings.push_back(fmt::format("tarvex.lint.{}: unknown rule: {}", key, base::echoed(name)));
    } else {
      kept.push_back(std::move(name));
    }
  }
  return kept;
}

std::map<std::string, bool> rule_toggles(const Json* value) {
  std::map<std::string, bool> toggles;
  if (!value || !value->is_object()) return toggles;
  for (const auto& [name, setting] : value->items()) {  // the object keeps its keys in byte order
    if (!vlog_linter::rule_by_name(name) || !setting.is_string()) continue;
    const std::string text = setting.get<std::string>();
    if (text == "on") toggles[name] = true;
    if (text == "off") toggles[name] = false;
  }
  return toggles;
}

void read_lint_options(const Json* value, ClientSettings& settings) {
  if (!value || !value->is_object()) return;
  for (const auto& [rule, options] : value->items()) {
    if (!options.is_object()) {
      settings.option_warnings.push_back(
          fmt::format("tarvex.lint.options.{} is not an object; ignored", base::echoed(rule)));
      continue;
    }
    for (const auto& [option, raw] : options.items()) {
      std::optional<vlog_linter::OptionValue> converted = protocol::option_value(raw);
      if (!converted) {
        settings.option_warnings.push_back(protocol::refused_option_value(rule, option, raw));
        continue;
      }
      base::Result<const vlog_linter::OptionSpec*> spec = vlog_linter::options::spec_of(rule, option);
      base::Result<vlog_linter::OptionValue> checked =
          spec ? vlog_linter::options::check(**spec, std::move(*converted))
               : base::Result<vlog_linter::OptionValue>(base::fail(spec.error()));
      if (!checked) {
        settings.option_warnings.push_back(fmt::format("tarvex.lint.options.{}.{}: {}; ignored", base::echoed(rule),
                                                       base::echoed(option), checked.error()));
        continue;
      }
      settings.lint_options.insert(rule, option, std::move(*checked));
    }
  }
}

}  // namespace

std::map<vlog_linter::Severity, bool> ClientSettings::every_class_on() {
  return {{vlog_linter::Severity::Error, true},
          {vlog_linter::Severity::Warning, true},
          {vlog_linter::Severity::Style, true}};
}

ClientSettings from_payload(const Json& payload) {
  ClientSettings settings;
  const Json* s = find(&payload, "tarvex");
  if (!s) return settings;
  settings.line_length = unsigned_in(find(s, "lineLength"), 40, 400);
  settings.indent = unsigned_in(find(s, "indent"), 1, 8);
  settings.exclude = strings(find(s, "exclude"));
  settings.filelist = trimmed(find(s, "filelist"));

  const Json* format = group(s, "format");
  if (const Json* style = find(format, "style"); style && style->is_string()) {
    if (auto parsed = tarvex_core::parse_style(style->get<std::string>())) settings.format_style = std::string(*parsed);
  }
  settings.uvm_utils_indent = boolean(find(format, "uvmUtilsIndent"));
  settings.begin_placement = word(find(format, "begin"), {"same-line", "own-line"});
  settings.else_placement = word(find(format, "else"), {"same-line", "own-line"});
  settings.else_after_label = word(find(format, "elseAfterLabel"), {"same-line", "own-line"});
  settings.port_lists = word(find(format, "portLists"), {"fit", "one-per-line"});
  settings.list_indent = word(find(format, "listIndent"), {"wrap", "block"});
  settings.alignment = word(find(format, "alignment"), {"infer", "always"});
  settings.connection_align_min = unsigned_in(find(format, "connectionAlignMin"), 0, 8);

  const Json* index = group(s, "index");
  if (auto size = any_unsigned(find(index, "maxFileSize"))) settings.max_file_size = *size;
  if (auto log = boolean(find(index, "logFiles"))) settings.log_files = *log;
  if (const Json* scope = find(index, "scope"); scope && scope->is_string()) {
    settings.scope_is_workspace = scope->get<std::string>() == "workspace";
  }
  if (auto depth = any_unsigned(find(index, "scopeDepth"))) settings.scope_depth = *depth;
  if (auto persist = boolean(find(index, "persist"))) settings.persist = *persist;
  settings.cache_path = trimmed(find(index, "cachePath"));
  if (auto threshold = any_unsigned(find(group(s, "largeFile"), "threshold"))) {
    settings.large_file_threshold = *threshold;
  }

  const Json* lint = group(s, "lint");
  read_lint_options(find(lint, "options"), settings);
  settings.lint_select = rules(find(lint, "select"), "select", settings.rule_warnings);
  settings.lint_ignore = rules(find(lint, "ignore"), "ignore", settings.rule_warnings);
  const Json* severity = group(lint, "severity");
  constexpr std::array<std::pair<vlog_linter::Severity, std::string_view>, 3> Classes{
      {{vlog_linter::Severity::Error, "error"},
       {vlog_linter::Severity::Warning, "warning"},
       {vlog_linter::Severity::Style, "style"}}};
  for (const auto& [level, name] : Classes) {
    if (auto on = boolean(find(severity, name))) settings.lint_severity[level] = *on;
  }
  settings.lint_rules = rule_toggles(find(lint, "rules"));
  settings.lint_waivers = strings(find(lint, "waivers"));

  settings.inline_templates = boolean(find(s, "inlineTemplates"));
  settings.inline_instantiation = boolean(find(s, "inlineInstantiation"));
  settings.inline_keywords = boolean(find(s, "inlineKeywords"));
  settings.auto_end = boolean(find(s, "autoEnd"));
  if (auto on = boolean(find(s, "formatOnSave"))) settings.format_on_save = *on;
  return settings;
}

LintSelection lint_selection(const ClientSettings& settings) {
  return {settings.lint_select, settings.lint_ignore,  settings.lint_severity,
          settings.lint_rules,  settings.lint_options, settings.lint_waivers};
}

}  // namespace tarvex_server::server
