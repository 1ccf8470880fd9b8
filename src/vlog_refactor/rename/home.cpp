#include "vlog_refactor/rename/home.hpp"

#include <algorithm>
#include <optional>

#include "base/utf8.hpp"
#include "vlog_refactor/rename/words.hpp"

namespace vlog_refactor::rename::home {

namespace {

constexpr std::string_view Directive = "`include";

bool is_ascii_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The include paths of a text in order; none for a directive without a readable target.
std::vector<std::optional<std::string_view>> include_paths(std::string_view text) {
  std::vector<std::optional<std::string_view>> paths;
  for (std::size_t hit = text.find(Directive); hit != std::string_view::npos;
       hit = text.find(Directive, hit + Directive.size())) {
    std::size_t at = hit + Directive.size();
    if (at < text.size() && is_ascii_word(text[at])) continue;
    at = text.size() - base::trim_start(text.substr(at)).size();
    if (at >= text.size() || (text[at] != '"' && text[at] != '<')) {
      paths.emplace_back();
      continue;
    }
    const char close = text[at] == '"' ? '"' : '>';
    const std::size_t end = text.find(close, at + 1);
    if (end == std::string_view::npos) {
      paths.emplace_back();
      continue;
    }
    paths.emplace_back(text.substr(at + 1, end - at - 1));
  }
  return paths;
}

bool ends_with_components(std::span<const base::PathComponent> whole, std::span<const base::PathComponent> end) {
  if (end.size() > whole.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    const auto& a = whole[whole.size() - end.size() + i];
    const auto& b = end[i];
    if (a.kind != b.kind || a.text != b.text) return false;
  }
  return true;
}

}  // namespace

Graph Graph::of(std::span<const scope::File> files) {
  std::map<std::string_view, std::vector<std::size_t>> by_name;
  for (std::size_t position = 0; position < files.size(); ++position) {
    if (const auto name = files[position].path->file_name()) by_name[*name].push_back(position);
  }
  // Each file's components once, however many includes name it.
  std::vector<std::optional<std::vector<base::PathComponent>>> components(files.size());
  const auto components_of = [&](std::size_t position) -> const std::vector<base::PathComponent>& {
    if (!components[position]) components[position] = files[position].path->components();
    return *components[position];
  };
  Graph graph;
  for (std::size_t j = 0; j < files.size(); ++j) {
    if (!files[j].text.contains(Directive)) continue;
    for (const auto& written : include_paths(files[j].text)) {
      if (!written) {
        graph.opaque.insert(j);
        continue;
      }
      const base::Path include{std::string(*written)};
      const auto name = include.file_name();
      const auto candidates = name ? by_name.find(*name) : by_name.end();
      if (candidates == by_name.end()) {
        graph.opaque.insert(j);
        continue;
      }
      std::vector<std::size_t> targets;
      const auto tail = include.components();
      for (const std::size_t candidate : candidates->second) {
        if (ends_with_components(components_of(candidate), tail)) targets.push_back(candidate);
      }
      if (targets.empty()) targets = candidates->second;
      // Beside the including file is where the directive looks first: two designs in one workspace often hold
      // files of the same names, each including its own.
      if (targets.size() > 1) {
        if (const std::optional<base::Path> folder = files[j].path->parent()) {
          const base::Path beside = folder->join(include).normalize();
          const auto near = std::ranges::find_if(targets, [&](std::size_t t) { return *files[t].path == beside; });
          if (near != targets.end()) targets = {*near};
        }
      }
      for (const std::size_t target : targets) {
        graph.includes[j].push_back(target);
        graph.included_by[target].push_back(j);
      }
    }
  }
  return graph;
}

std::set<std::size_t> Graph::down(std::span<const std::size_t> starts, const std::set<std::size_t>& exclude) const {
  std::set<std::size_t> reached;
  if (starts.empty() || includes.empty()) return reached;
  std::vector<std::size_t> stack(starts.begin(), starts.end());
  while (!stack.empty()) {
    const std::size_t file = stack.back();
    stack.pop_back();
    const auto edges = includes.find(file);
    if (edges == includes.end()) continue;
    for (const std::size_t target : edges->second) {
      if (exclude.contains(target) || reached.contains(target)) continue;
      reached.insert(target);
      stack.push_back(target);
    }
  }
  return reached;
}

Home home_with_graph(const Graph& graph, std::size_t file, std::span<const std::size_t> extra) {
  Home home;
  const std::size_t self[] = {file};
  home.below = graph.down(self, {file});
  std::set<std::size_t> up;
  std::vector<std::size_t> stack{file};
  while (!stack.empty()) {
    const std::size_t current = stack.back();
    stack.pop_back();
    const auto edges = graph.included_by.find(current);
    if (edges == graph.included_by.end()) continue;
    for (const std::size_t includer : edges->second) {
      if (includer == file) continue;
      if (up.insert(includer).second) stack.push_back(includer);
    }
  }
  std::set<std::size_t> exclude = home.below;
  exclude.insert(file);
  exclude.insert(up.begin(), up.end());
  const std::vector<std::size_t> up_list(up.begin(), up.end());
  const auto down = graph.down(up_list, exclude);
  for (const std::size_t around : up) home.around.insert(around);
  for (const std::size_t around : down) home.around.insert(around);
  home.around.erase(file);
  for (const std::size_t below : home.below) home.around.erase(below);
  home.all.insert(file);
  home.all.insert(home.below.begin(), home.below.end());
  home.all.insert(home.around.begin(), home.around.end());
  home.opaque = std::ranges::any_of(home.all, [&](std::size_t member) { return graph.opaque.contains(member); });
  home.all.insert(extra.begin(), extra.end());
  return home;
}

std::vector<std::string_view> macro_names(std::string_view text) {
  std::vector<std::string_view> names;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"') {
      at = skip_string(text, at + 1);
    } else if (text.substr(at).starts_with("/*")) {
      const std::size_t end = text.find("*/", at + 2);
      if (end == std::string_view::npos) return names;
      at = end + 2;
    } else if (text.substr(at).starts_with("//")) {
      const std::size_t end = text.find('\n', at);
      at = end == std::string_view::npos ? text.size() : end;
    } else if (c == '`') {
      std::size_t end = at + 1;
      while (end < text.size() && is_word_char(text[end])) ++end;
      if (end > at + 1) names.push_back(text.substr(at + 1, end - at - 1));
      at = end;
    } else {
      ++at;
    }
  }
  return names;
}

}  // namespace vlog_refactor::rename::home
