#include "tarvex_mcp/tools/glob.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"

namespace tarvex_mcp::tools::glob {
namespace {

std::vector<char32_t> chars_of(std::string_view text) {
  std::vector<char32_t> chars;
  while (!text.empty()) {
    const base::DecodedChar c = base::decode_char(text);
    chars.push_back(c.code);
    text.remove_prefix(c.size);
  }
  return chars;
}

// With one remembered star, which is enough: a later star makes the earlier one's choices irrelevant.
bool component_match(std::string_view pattern_text, std::string_view name_text) {
  const std::vector<char32_t> pattern = chars_of(pattern_text);
  const std::vector<char32_t> name = chars_of(name_text);
  std::size_t p = 0;
  std::size_t n = 0;
  std::optional<std::size_t> star;
  std::size_t star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == U'*') {
      star = p++;
      star_name = n;
    } else if (star) {
      p = *star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

// Each (pattern position, path position) is decided once, so a pattern of many `**` stays polynomial.
class Matcher {
 public:
  Matcher(std::span<const std::string_view> patterns, std::span<const std::string_view> components)
      : patterns_(patterns), components_(components), memo_((patterns.size() + 1) * (components.size() + 1), 0) {}

  bool match(std::size_t p, std::size_t c) {
    std::uint8_t& known = memo_[p * (components_.size() + 1) + c];
    if (known == 0) known = compute(p, c) ? 2 : 1;
    return known == 2;
  }

 private:
  bool compute(std::size_t p, std::size_t c) {
    if (p == patterns_.size()) return c == components_.size();
    if (patterns_[p] == "**") {
      for (std::size_t from = c; from <= components_.size(); ++from) {
        if (match(p + 1, from)) return true;
      }
      return false;
    }
    return c < components_.size() && component_match(patterns_[p], components_[c]) && match(p + 1, c + 1);
  }

  std::span<const std::string_view> patterns_;
  std::span<const std::string_view> components_;
  std::vector<std::uint8_t> memo_;  // 0 unknown, 1 no, 2 yes
};

}  // namespace

bool components_match(std::span<const std::string_view> patterns, std::span<const std::string_view> components) {
  return Matcher(patterns, components).match(0, 0);
}

bool path_match(std::string_view pattern, std::string_view path) {
  if (pattern.size() > 1) base::consume_prefix(pattern, "./");
  const bool plain = pattern.find_first_of("*?") == std::string_view::npos;
  if (plain && path.size() > pattern.size() && path.starts_with(pattern) && path[pattern.size()] == '/') return true;
  std::vector<std::string_view> patterns = base::split(pattern, '/');
  if (patterns.size() >= 2 && patterns.back().empty()) patterns.back() = "**";
  std::vector<std::string_view> kept;
  for (const std::string_view component : patterns) {
    if (component == "**" && !kept.empty() && kept.back() == "**") continue;
    kept.push_back(component);
  }
  return components_match(kept, base::split(path, '/'));
}

base::Result<std::string> normalize_relative_glob(std::string_view text, const base::Path& relative) {
  std::vector<std::string> kept;
  for (const base::PathComponent& component : relative.components()) {
    using Kind = base::PathComponent::Kind;
    if (component.kind == Kind::Prefix || component.kind == Kind::Root || component.kind == Kind::Current) continue;
    if (component.kind == Kind::Parent) {
      if (kept.empty()) {
        return base::fail(fmt::format("`{}` resolves outside every root; tarvex-mcp only reads inside its roots.",
                                      base::echoed(text)));
      }
      kept.pop_back();
      continue;
    }
    kept.push_back(base::to_valid_utf8(component.text));
  }
  std::string joined = base::join(kept, "/");
  if (text.ends_with('/') && !joined.empty()) joined += '/';
  return joined;
}

}  // namespace tarvex_mcp::tools::glob
