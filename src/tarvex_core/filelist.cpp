#include "tarvex_core/filelist.hpp"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/os/files.hpp"
#include "base/os/process.hpp"
#include "base/text.hpp"
#include "tarvex_core/patterns.hpp"

namespace tarvex_core {
namespace {

namespace os = base::os;
using base::Path;
using base::Result;

// Takes `$NAME` or `${NAME}` off the start of the text and returns the name.
std::optional<std::string_view> take_variable(std::string_view& text) {
  if (text.starts_with("${")) {
    const std::size_t close = text.find('}');
    if (close == std::string_view::npos || close == 2) return std::nullopt;
    return std::exchange(text, text.substr(close + 1)).substr(2, close - 2);
  }
  if (!text.starts_with('$')) return std::nullopt;
  std::size_t end = 1;
  while (end < text.size() && (base::is_alphanumeric(text[end]) || text[end] == '_')) ++end;
  if (end == 1 || base::is_digit(text[1])) return std::nullopt;
  return std::exchange(text, text.substr(end)).substr(1, end - 1);
}

// Fails with the name of the first variable that is not set.
Result<std::string, std::string_view> expand(std::string_view word, VariableLookup variable) {
  std::string expanded;
  while (!word.empty()) {
    if (const std::optional<std::string_view> name = take_variable(word)) {
      const std::optional<std::string> value = variable(*name);
      if (!value) return base::fail(*name);
      expanded += *value;
    } else {
      expanded += word.front();
      word.remove_prefix(1);
    }
  }
  return expanded;
}

struct Word {
  std::string written;
  std::string expanded;  // empty when the word is void, so that `$IP/a.sv` never becomes `/a.sv`
};

// Keeps the log file of `-l sim.log` or the library of `-v cells.v` from being taken for a source and rewritten.
bool is_argument_of(std::string_view option, const Word& next) {
  if (next.expanded.starts_with('-') || next.expanded.starts_with('+')) return false;
  return option == "-v" || !is_source(next.expanded);
}

class Reader {
 public:
  explicit Reader(VariableLookup variable) : variable_(variable) {}

  // Filelists may nest to any depth, so the chain is a list and not the call stack.
  Filelist read(const Path& path, std::string text) && {
    open(path, std::move(text));
    while (!chain_.empty()) {
      Source& source = chain_.back();
      if (!source.words.empty()) {
        interpret(take_word());
      } else if (source.line_number < source.lines.size()) {
        start_line(source.lines[source.line_number++]);
      } else {
        for (const Path& name : source.names) progress_[name] = Progress::Finished;
        chain_.pop_back();
      }
    }
    return std::move(filelist_);
  }

 private:
  enum class Progress { Reading, Finished };

  struct Source {
    Path path;
    std::array<Path, 2> names;  // under which it is recognised again
    std::string text;
    std::vector<std::string_view> lines;
    std::size_t line_number = 0;
    std::deque<Word> words;  // what is left of that line
  };

  static std::array<Path, 2> names_of(const Path& path) {
    return {base::normalize_under(os::current_dir(), path), os::identity(path)};
  }

  void open(const Path& path, std::string text) {
    Source& source = chain_.emplace_back(Source{.path = path, .names = names_of(path), .text = std::move(text)});
    source.lines = base::file_lines(source.text);
    for (const Path& name : source.names) progress_[name] = Progress::Reading;
  }

  void start_line(std::string_view line) {
    for (const std::string_view written : base::split_words(line, " \t\r")) {
      if (written.starts_with("//") || written.starts_with('#')) break;
      const Result<std::string, std::string_view> expanded = expand(written, variable_);
      if (!expanded) warn(fmt::format("`${}` is not set; `{}` ignored", expanded.error(), written));
      chain_.back().words.push_back({std::string(written), expanded.value_or("")});
    }
  }

  const Word* next_word() const { return chain_.back().words.empty() ? nullptr : &chain_.back().words.front(); }

  Word take_word() {
    Word word = std::move(chain_.back().words.front());
    chain_.back().words.pop_front();
    return word;
  }

  void interpret(const Word& word) {
    std::string_view text = word.expanded;
    if (text == "-f") {
      nested_filelist();
    } else if (base::consume_prefix(text, "+incdir+")) {
      for (const std::string_view piece : base::split_words(text, "+"))
        filelist_.include_dirs.push_back(resolve(piece));
    } else if (base::consume_prefix(text, "+define+")) {
      for (const std::string_view piece : base::split_words(text, "+")) define(piece);
    } else if (text.starts_with('+') || text.starts_with('-')) {
      foreign_option(word);
    } else if (!text.empty()) {
      listed_file(resolve(text));
    }
  }

  void define(std::string_view macro) {
    const std::size_t equals = macro.find('=');
    filelist_.defines.push_back({.name = std::string(macro.substr(0, equals))});
    if (equals != std::string_view::npos) filelist_.defines.back().value = macro.substr(equals + 1);
  }

  void foreign_option(const Word& option) {
    std::string shown = option.written;
    if (option.expanded.starts_with('-') && next_word() && is_argument_of(option.expanded, *next_word())) {
      shown.append(" ").append(take_word().written);
    }
    warn(fmt::format("unknown option `{}`; ignored", shown));
  }

  void listed_file(Path path) {
    const Result<os::Metadata> found = os::metadata(path);
    if (expect_file(path, found)) {
      filelist_.files.push_back(std::move(path));
    } else if (!found) {
      filelist_.missing.push_back(std::move(path));
    }
  }

  void nested_filelist() {
    if (!next_word()) return warn("`-f` names no filelist; ignored");
    const Word argument = take_word();
    if (argument.expanded.empty()) return;

    const Path path = resolve(argument.expanded);
    if (const std::optional<Progress> progress = progress_of(path)) {
      if (progress == Progress::Reading) warn(path, "filelists name each other in a cycle; ignored");
      return;
    }
    if (!expect_file(path, os::metadata(path))) return;
    Result<std::string> text = os::read_text(path);
    if (!text) return warn(fmt::format("{}: {}", path.display(), text.error()));
    open(path, std::move(*text));
  }

  std::optional<Progress> progress_of(const Path& path) const {
    for (const Path& name : names_of(path)) {
      if (const auto seen = progress_.find(name); seen != progress_.end()) return seen->second;
    }
    return std::nullopt;
  }

  bool expect_file(const Path& path, const Result<os::Metadata>& found) {
    if (found && found->kind == os::FileKind::File) return true;
    warn(fmt::format("{}: {}", path.display(), found ? "not a file" : found.error()));
    return false;
  }

  Path resolve(std::string_view word) const { return os::resolve(chain_.back().path.parent().value_or(Path()), word); }

  void warn(std::string_view message) {
    const Source& source = chain_.back();
    filelist_.warnings.push_back(fmt::format("{}:{}: {}", source.path.display(), source.line_number, message));
  }

  void warn(const Path& about, std::string_view message) { warn(fmt::format("{}: {}", about.display(), message)); }

  VariableLookup variable_;
  Filelist filelist_;
  std::deque<Source> chain_;  // a deque, since `lines` point into `text`
  std::unordered_map<Path, Progress> progress_;
};

}  // namespace

Result<Filelist> read_filelist(const Path& path, VariableLookup variable) {
  Result<std::string> text = os::read_text(path);
  if (!text) return base::fail(fmt::format("{}: {}", path.display(), text.error()));
  return Reader(variable).read(path, std::move(*text));
}

Result<Filelist> read_filelist(const Path& path) {
  return read_filelist(path, [](std::string_view name) { return os::environment_variable(name); });
}

}  // namespace tarvex_core
