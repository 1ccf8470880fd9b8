#include "vlog_parser/lexer/keywords.hpp"

namespace vlog_parser {

Kw keyword_of(std::string_view word) { return keywords::find(word); }

}  // namespace vlog_parser
