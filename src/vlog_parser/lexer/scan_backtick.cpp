// Directive lines and macro uses.
#include <algorithm>
#include <optional>

#include "base/ascii.hpp"
#include "vlog_parser/lexer/scan.hpp"

namespace vlog_parser::scan {
namespace {

constexpr int MaxMacroNesting = 256;

// clang-format off
constexpr std::string_view DirectiveWords[] = {
    "begin_keywords", "celldefine", "default_nettype", "define", "else", "elsif", "end_keywords", "endcelldefine",
    "endif", "error", "ifdef", "ifndef", "include", "line", "nounconnected_drive", "pragma", "resetall", "timescale",
    "unconnected_drive", "undef", "undefineall", "warning"};
// clang-format on

bool ends_with_backslash(std::string_view line) {
  const std::size_t last = line.find_last_not_of(" \t\r");
  return last != std::string_view::npos && line[last] == '\\';
}

// The offset of the `(` in "`define NAME(".
std::optional<std::size_t> formals_start(std::string_view text, std::size_t after_define) {
  const std::size_t name = skip_while(text, after_define, base::is_blank);
  const std::size_t name_end = skip_while(text, name, base::is_word_char);
  if (name == after_define || name_end == name || byte_at(text, name_end) != '(') return std::nullopt;
  return name_end;
}

// The formal parameters of a macro may run over lines without backslashes, and hold comments.
std::size_t formals_end(std::string_view text, std::size_t open) {
  int depth = 0;
  for (std::size_t offset = open; offset < text.size(); offset = step(text, offset).value_or(text.size())) {
    if (text[offset] == '(') ++depth;
    if (text[offset] == ')' && --depth == 0) return offset + 1;
  }
  return text.size();
}

// The next comment or line feed. The `//` of "http://x" is no comment, provided that the string closes on its line.
std::size_t code_end(std::string_view text, std::size_t offset) {
  std::optional<std::size_t> comment_in_string;
  bool in_string = false;
  for (; offset < text.size() && text[offset] != '\n'; ++offset) {
    if (text[offset] == '"') {
      in_string = !in_string;
      comment_in_string.reset();
    } else if (starts_comment(text, offset)) {
      if (!in_string) return offset;
      if (!comment_in_string) comment_in_string = offset;
    } else if (in_string && (text.substr(offset, 2) == R"(\")" || text.substr(offset, 2) == R"(\\)")) {
      ++offset;
    }
  }
  return comment_in_string.value_or(offset);
}

// A comment does not end a macro's body when the body goes on after it: on the same line, or through a backslash.
std::size_t define_line_end(std::string_view text, std::size_t offset) {
  std::size_t end = code_end(text, offset);
  for (offset = end; starts_comment(text, offset);) {
    const End comment_end = comment(text, offset);
    if (!comment_end) break;
    if (text[offset + 1] == '/') return ends_with_backslash(text.substr(0, *comment_end)) ? *comment_end : end;

    const std::size_t code = skip_while(text, *comment_end, [](char c) { return base::is_blank(c) || c == '\r'; });
    offset = code_end(text, code);
    if (offset > code) end = offset;
  }
  return end;
}

// A line that ends with a backslash takes in the whole next line, unless that is blank.
std::size_t continuations_end(std::string_view text, std::size_t end) {
  while (byte_at(text, end) == '\n' && ends_with_backslash(text.substr(0, end))) {
    const std::size_t next_end = line_end(text, end + 1);
    if (text.find_first_not_of(" \t\r\f", end + 1) >= next_end) break;
    end = next_end;
  }
  return end;
}

// Brackets are counted, not matched by shape: arguments need not be Verilog.
End macro_args_end(std::string_view text, std::size_t open) {
  int depth = 0;
  for (std::size_t offset = open; offset < text.size();) {
    const char c = text[offset];
    offset = TRY(step(text, offset));
    if (closes_bracket(c) && --depth == 0) return offset;
    if (opens_bracket(c) && ++depth > MaxMacroNesting) {
      return base::fail(Failure{"macro argument nesting too deep (limit 256)", offset});
    }
  }
  return base::fail(Failure{"unterminated macro call", text.size()});
}

}  // namespace

bool starts_directive(std::string_view text, std::size_t offset) {
  // A run of backticks has been judged at its first one.
  if (offset > 0 && text[offset - 1] == '`') return false;
  const std::size_t word = skip_while(text, offset, [](char c) { return c == '`'; });
  const std::size_t word_end = skip_while(text, word, [](char c) { return base::is_alphanumeric(c) || c == '_'; });
  return std::ranges::find(DirectiveWords, text.substr(word, word_end - word)) != std::end(DirectiveWords);
}

std::size_t directive(std::string_view text, std::size_t start) {
  constexpr std::string_view Define = "`define";
  if (!text.substr(start).starts_with(Define)) return continuations_end(text, code_end(text, start));

  const std::optional<std::size_t> formals = formals_start(text, start + Define.size());
  return continuations_end(text, define_line_end(text, formals ? formals_end(text, *formals) : start));
}

End macro_use(std::string_view text, std::size_t start) {
  const std::size_t name_end = skip_while(text, start + 1, base::is_word_char);
  return byte_at(text, name_end) == '(' ? macro_args_end(text, name_end) : name_end;
}

}  // namespace vlog_parser::scan
