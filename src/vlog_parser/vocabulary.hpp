// The reserved words and the symbols. The lexer gives each an id, and the tree keeps those ids.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vlog_parser {

// Words that have a meaning only in one place (`dist`, `new`, `bins`, `until`, ...) are not reserved:
// they lex as identifiers, and the parser knows them by their text.
// clang-format off
#define VLOG_KEYWORDS(X) \
  X(Alias, "alias") X(Always, "always") X(AlwaysComb, "always_comb") X(AlwaysFf, "always_ff") \
  X(AlwaysLatch, "always_latch") X(And, "and") X(Assert, "assert") X(Assign, "assign") X(Assume, "assume") \
  X(Automatic, "automatic") X(Begin, "begin") X(Bit, "bit") X(Break, "break") X(Buf, "buf") X(Bufif0, "bufif0") \
  X(Bufif1, "bufif1") X(Byte, "byte") X(Case, "case") X(Casex, "casex") X(Casez, "casez") X(Chandle, "chandle") \
  X(Checker, "checker") X(Class, "class") X(Clocking, "clocking") X(Cmos, "cmos") X(Config, "config") \
  X(Const, "const") X(Constraint, "constraint") X(Continue, "continue") X(Cover, "cover") \
  X(Covergroup, "covergroup") X(Deassign, "deassign") X(Default, "default") X(Defparam, "defparam") \
  X(Disable, "disable") X(Do, "do") X(Edge, "edge") X(Else, "else") X(End, "end") X(Endcase, "endcase") \
  X(Endchecker, "endchecker") X(Endclass, "endclass") X(Endclocking, "endclocking") X(Endconfig, "endconfig") \
  X(Endfunction, "endfunction") X(Endgenerate, "endgenerate") X(Endgroup, "endgroup") \
  X(Endinterface, "endinterface") X(Endmodule, "endmodule") X(Endpackage, "endpackage") \
  X(Endprimitive, "endprimitive") X(Endprogram, "endprogram") X(Endproperty, "endproperty") \
  X(Endsequence, "endsequence") X(Endspecify, "endspecify") X(Endtable, "endtable") X(Endtask, "endtask") \
  X(Enum, "enum") X(Event, "event") X(Export, "export") X(Extends, "extends") X(Extern, "extern") X(Final, "final") \
  X(For, "for") X(Force, "force") X(Foreach, "foreach") X(Forever, "forever") X(Fork, "fork") \
  X(Function, "function") X(Generate, "generate") X(Genvar, "genvar") X(Highz0, "highz0") X(Highz1, "highz1") \
  X(If, "if") X(Iff, "iff") X(Implements, "implements") X(Import, "import") X(Initial, "initial") X(Inout, "inout") \
  X(Input, "input") X(Inside, "inside") X(Int, "int") X(Integer, "integer") X(Interface, "interface") \
  X(Join, "join") X(JoinAny, "join_any") X(JoinNone, "join_none") X(Large, "large") X(Let, "let") \
  X(Library, "library") X(Local, "local") X(Localparam, "localparam") X(Logic, "logic") X(Longint, "longint") \
  X(Macromodule, "macromodule") X(Medium, "medium") X(Modport, "modport") X(Module, "module") X(Nand, "nand") \
  X(Negedge, "negedge") X(Nmos, "nmos") X(Nor, "nor") X(Not, "not") X(Notif0, "notif0") X(Notif1, "notif1") \
  X(Or, "or") X(Output, "output") X(Package, "package") X(Packed, "packed") X(Parameter, "parameter") \
  X(Pmos, "pmos") X(Posedge, "posedge") X(Primitive, "primitive") X(Priority, "priority") X(Program, "program") \
  X(Property, "property") X(Protected, "protected") X(Pull0, "pull0") X(Pull1, "pull1") X(Pulldown, "pulldown") \
  X(Pullup, "pullup") X(Pure, "pure") X(Rand, "rand") X(Randc, "randc") X(Randcase, "randcase") \
  X(Randsequence, "randsequence") X(Rcmos, "rcmos") X(Real, "real") X(Realtime, "realtime") X(Ref, "ref") \
  X(Reg, "reg") X(Release, "release") X(Repeat, "repeat") X(Return, "return") X(Rnmos, "rnmos") X(Rpmos, "rpmos") \
  X(Rtran, "rtran") X(Rtranif0, "rtranif0") X(Rtranif1, "rtranif1") X(Scalared, "scalared") X(Sequence, "sequence") \
  X(Shortint, "shortint") X(Shortreal, "shortreal") X(Signed, "signed") X(Small, "small") X(Specify, "specify") \
  X(Specparam, "specparam") X(Static, "static") X(String, "string") X(Strong0, "strong0") X(Strong1, "strong1") \
  X(Struct, "struct") X(Supply0, "supply0") X(Supply1, "supply1") X(Table, "table") X(Task, "task") X(Time, "time") \
  X(Timeprecision, "timeprecision") X(Timeunit, "timeunit") X(Tran, "tran") X(Tranif0, "tranif0") \
  X(Tranif1, "tranif1") X(Tri, "tri") X(Tri0, "tri0") X(Tri1, "tri1") X(Trireg, "trireg") X(Type, "type") \
  X(Typedef, "typedef") X(Union, "union") X(Unique, "unique") X(Unique0, "unique0") X(Unsigned, "unsigned") \
  X(Uwire, "uwire") X(Var, "var") X(Vectored, "vectored") X(Virtual, "virtual") X(Void, "void") X(Wait, "wait") \
  X(Wand, "wand") X(Weak0, "weak0") X(Weak1, "weak1") X(While, "while") X(Wire, "wire") X(With, "with") \
  X(Wor, "wor") X(Xnor, "xnor") X(Xor, "xor")

#define VLOG_SYMBOLS(X) \
  X(LParen, "(") X(RParen, ")") X(LBracket, "[") X(RBracket, "]") X(LBrace, "{") X(RBrace, "}") X(TickBrace, "'{") \
  X(Tick, "'") X(Semi, ";") X(Comma, ",") X(Dot, ".") X(Colon, ":") X(ColonColon, "::") X(PlusColon, "+:") \
  X(MinusColon, "-:") X(Question, "?") X(Hash, "#") X(HashHash, "##") X(At, "@") X(Dollar, "$") X(Plus, "+") \
  X(Minus, "-") X(Star, "*") X(Slash, "/") X(Percent, "%") X(StarStar, "**") X(PlusPlus, "++") X(MinusMinus, "--") \
  X(Amp, "&") X(Pipe, "|") X(Caret, "^") X(Tilde, "~") X(Bang, "!") X(AmpAmp, "&&") X(PipePipe, "||") \
  X(TildeAmp, "~&") X(TildePipe, "~|") X(TildeCaret, "~^") X(CaretTilde, "^~") X(Shl, "<<") X(Shr, ">>") \
  X(AShl, "<<<") X(AShr, ">>>") X(Less, "<") X(LessEq, "<=") X(Greater, ">") X(GreaterEq, ">=") X(EqEq, "==") \
  X(BangEq, "!=") X(EqEqEq, "===") X(BangEqEq, "!==") X(EqEqQuestion, "==?") X(BangEqQuestion, "!=?") X(Arrow, "->") \
  X(ArrowArrow, "->>") X(Equiv, "<->") X(FatArrow, "=>") X(Eq, "=") X(PlusEq, "+=") X(MinusEq, "-=") X(StarEq, "*=") \
  X(SlashEq, "/=") X(PercentEq, "%=") X(AmpEq, "&=") X(PipeEq, "|=") X(CaretEq, "^=") X(ShlEq, "<<=") \
  X(ShrEq, ">>=") X(AShlEq, "<<<=") X(AShrEq, ">>>=")
// clang-format on

// `None` is the id of every other token, and stands in the tree for an optional word that was not written.
#define VLOG_ENUMERATOR(name, text) name,
enum class Kw : std::uint8_t { None, VLOG_KEYWORDS(VLOG_ENUMERATOR) };
enum class Sym : std::uint8_t { None, VLOG_SYMBOLS(VLOG_ENUMERATOR) };
#undef VLOG_ENUMERATOR

#define VLOG_SPELLING(name, text) text,
inline constexpr std::string_view KeywordSpellings[] = {"", VLOG_KEYWORDS(VLOG_SPELLING)};
inline constexpr std::string_view SymbolSpellings[] = {"", VLOG_SYMBOLS(VLOG_SPELLING)};
#undef VLOG_SPELLING

#undef VLOG_KEYWORDS
#undef VLOG_SYMBOLS

// Empty for `None`.
constexpr std::string_view spelling(Kw keyword) { return KeywordSpellings[static_cast<std::uint8_t>(keyword)]; }
constexpr std::string_view spelling(Sym symbol) { return SymbolSpellings[static_cast<std::uint8_t>(symbol)]; }

// All reserved words, ascending.
constexpr std::span<const std::string_view> reserved_words() { return std::span(KeywordSpellings).subspan(1); }

// `Kw::None` for a word that is not reserved.
Kw keyword_of(std::string_view word);
inline bool is_keyword(std::string_view word) { return keyword_of(word) != Kw::None; }

}  // namespace vlog_parser
