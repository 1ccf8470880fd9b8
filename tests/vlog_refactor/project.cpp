#include "tests/vlog_refactor/project.hpp"

#include <stdexcept>

#include "vlog_refactor/rename/words.hpp"

namespace vlog_refactor::testing {

Project::Project(std::initializer_list<std::pair<std::string, std::string>> files) {
  for (const auto& [path, text] : files) sources.push_back({base::Path(path), text});
}

std::string_view Project::text(std::string_view path) const {
  for (const auto& source : sources) {
    if (source.path == base::Path(path)) return source.text;
  }
  throw std::invalid_argument("no such file in the project");
}

std::uint32_t Project::at(std::string_view path, std::string_view word, int nth) const {
  const std::string_view body = text(path);
  for (std::size_t at = body.find(word); at != std::string_view::npos; at = body.find(word, at + 1)) {
    const bool before = at > 0 && rename::is_word_char(body[at - 1]);
    const bool after = at + word.size() < body.size() && rename::is_word_char(body[at + word.size()]);
    if (!before && !after && nth-- == 0) return static_cast<std::uint32_t>(at);
  }
  throw std::invalid_argument("the word is not spelled that often");
}

base::Result<RefactorEdit> Project::rename(std::string_view path, std::string_view word, int nth,
                                           std::string_view new_name, trace::RenameTrace* trace) const {
  trace::RenameTrace own;
  return rename::renaming(sources, base::Path(path), at(path, word, nth), new_name, nullptr, trace ? *trace : own);
}

std::map<std::string, std::string> Project::applied(const RefactorEdit& result) const {
  std::map<std::string, std::string> texts;
  for (const auto& source : sources) texts[source.path.bytes()] = source.text;
  for (const auto& file : result.edits) {
    auto& text = texts[file.path.bytes()];
    text = vlog_refactor::apply(text, file.edits);
  }
  return texts;
}

std::vector<std::string> sentences(std::span<const Warning> warnings) {
  std::vector<std::string> texts;
  texts.reserve(warnings.size());
  for (const Warning& warning : warnings) texts.push_back(warning.sentence);
  return texts;
}

}  // namespace vlog_refactor::testing
