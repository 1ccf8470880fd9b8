#include "tests/vlog_refactor/project.hpp"

#include <stdexcept>

#include "tests/support/icarus.hpp"
#include "tests/support/temp_dir.hpp"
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

namespace {

bool compiled(std::string_view path) { return path.ends_with(".v") || path.ends_with(".sv"); }

support::Elaboration elaborate(const std::map<std::string, std::string>& texts, const std::vector<std::string>& files) {
  const support::TempDir work;
  for (const auto& [path, text] : texts) work.write(path, text);
  return support::elaborate(work.absolute(""), files);
}

// Icarus reads a package only where it was declared before, so the files declaring one come first.
std::vector<std::string> compiled_files(const std::map<std::string, std::string>& texts) {
  std::vector<std::string> files, rest;
  for (const auto& [path, text] : texts) {
    if (compiled(path)) (text.starts_with("package ") || text.contains("\npackage ") ? files : rest).push_back(path);
  }
  std::ranges::move(rest, std::back_inserter(files));
  return files;
}

std::string listing(const support::Elaboration& judged, const std::map<std::string, std::string>& texts) {
  std::string text = judged.messages;
  for (const auto& [path, body] : texts) text += "--- " + path + "\n" + body;
  return text;
}

}  // namespace

::testing::AssertionResult elaborates(const std::map<std::string, std::string>& texts) {
  if (!support::has_iverilog()) return ::testing::AssertionFailure() << "iverilog is not installed";
  const support::Elaboration judged = elaborate(texts, compiled_files(texts));
  if (!judged.ok) return ::testing::AssertionFailure() << "the files do not elaborate:\n" << listing(judged, texts);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult elaborates_as_before(const std::map<std::string, std::string>& before,
                                                const std::map<std::string, std::string>& after) {
  if (!support::has_iverilog()) return ::testing::AssertionFailure() << "iverilog is not installed";
  if (elaborate(before, compiled_files(before)).ok) return elaborates(after);
  // A file the edit creates is read beside each file it came out of.
  std::vector<std::string> created;
  for (const std::string& path : compiled_files(after)) {
    if (!before.contains(path)) created.push_back(path);
  }
  for (const auto& [path, text] : before) {
    if (!compiled(path) || !after.contains(path) || !elaborate(before, {path}).ok) continue;
    std::vector<std::string> files = created;
    files.push_back(path);
    const support::Elaboration judged = elaborate(after, files);
    if (!judged.ok)
      return ::testing::AssertionFailure() << path << " no longer elaborates:\n" << listing(judged, after);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult elaborates_as_before(const Project& project, const RefactorEdit& result) {
  std::map<std::string, std::string> before;
  for (const auto& source : project.sources) before[source.path.bytes()] = source.text;
  return elaborates_as_before(before, project.applied(result));
}

std::vector<std::string> sentences(std::span<const Warning> warnings) {
  std::vector<std::string> texts;
  texts.reserve(warnings.size());
  for (const Warning& warning : warnings) texts.push_back(warning.sentence);
  return texts;
}

}  // namespace vlog_refactor::testing
