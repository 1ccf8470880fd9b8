#include "vlog_semantic/workspace/record.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <limits>
#include <utility>

#include "base/utf8.hpp"

namespace vlog_semantic::workspace {
namespace {

using vlog_parser::Define;
using vlog_parser::DefineKind;

// Each of the first is written as a backslash and the letter below it.
constexpr std::string_view EscapedChars = "\\\t\n\r";
constexpr std::string_view EscapeLetters = "\\tnr";

constexpr std::array<bool, 256> NeedsEscape = [] {
  std::array<bool, 256> needs{};
  for (const char c : EscapedChars) needs[static_cast<unsigned char>(c)] = true;
  return needs;
}();

// Most texts have nothing to escape, so the runs between escapes go in whole.
void append_escaped(std::string& line, std::string_view text) {
  const auto needs_escape = [](char c) { return NeedsEscape[static_cast<unsigned char>(c)]; };
  for (auto run = text.begin();;) {
    const auto stop = std::find_if(run, text.end(), needs_escape);
    line += std::string_view(run, stop);
    if (stop == text.end()) return;
    (line += '\\') += EscapeLetters[EscapedChars.find(*stop)];
    run = stop + 1;
  }
}

std::optional<std::string> unescape(std::string_view field) {
  std::string text;
  for (std::size_t at = field.find('\\'); at != std::string_view::npos; at = field.find('\\')) {
    const std::size_t escape = at + 1 < field.size() ? EscapeLetters.find(field[at + 1]) : std::string_view::npos;
    if (escape == std::string_view::npos) return std::nullopt;
    text.append(field.substr(0, at)) += EscapedChars[escape];
    field.remove_prefix(at + 2);
  }
  text += field;
  return text;
}

// The bytes at which a field stops being plain ASCII text without escapes: its end, an escape, or a byte of a
// multi-byte character.
constexpr std::array<bool, 256> StopsPlainRun = [] {
  std::array<bool, 256> stops{};
  stops['\t'] = stops['\\'] = true;
  for (std::size_t byte = 0x80; byte < stops.size(); ++byte) stops[byte] = true;
  return stops;
}();

// A count or an offset: decimal digits, which a `+` may lead; none when it is anything else or above 32 bits.
std::optional<std::uint32_t> decimal(std::string_view digits) {
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

class Writer {
 public:
  explicit Writer(const FileFacts& facts) : facts_(facts) {}

  std::string record() && {
    append_escaped(line_, facts_.path.bytes());
    section("W", facts_.words, &Writer::text);
    section("MW", facts_.macro_words, &Writer::text);
    section("D", facts_.defines, &Writer::define);
    section("U", facts_.units, &Writer::unit);
    section("M", facts_.members, &Writer::member);
    section("I", facts_.instantiations, &Writer::instantiation);
    section("S", facts_.inheritance, &Writer::inheritance);
    section("RX", facts_.reexports, &Writer::reexport);
    section("L", facts_.lookups, &Writer::lookup);
    section("R", facts_.references, &Writer::reference);
    field("IC");
    list(facts_.inclusions.included, &Writer::text);
    list(facts_.inclusions.imported, &Writer::text);
    list(facts_.inclusions.declared, &Writer::text);
    list(facts_.inclusions.in_class, &Writer::text);
    return std::move(line_);
  }

 private:
  void field(std::string_view bytes) { (line_ += '\t') += bytes; }

  void text(std::string_view value) { append_escaped(line_ += '\t', value); }

  void num(std::uint32_t value) {
    char digits[11] = {'\t'};
    const char* end = std::to_chars(digits + 1, std::end(digits), value).ptr;
    line_.append(digits, static_cast<std::size_t>(end - digits));
  }

  template <class Entries, class Write>
  void list(const Entries& entries, Write write) {
    num(entries.size());
    for (const auto& entry : entries) (this->*write)(entry);
  }

  template <class Entries, class Write>
  void section(std::string_view tag, const Entries& entries, Write write) {
    field(tag);
    list(entries, write);
  }

  void surface(bool hierarchical) { field(hierarchical ? "h" : "c"); }

  void range(TextRange value) {
    num(value.start);
    num(value.end);
  }

  void positions(const EditorPositions& value) {
    for (const vlog_parser::Utf16Position position : {value.name_start, value.name_end, value.start, value.end}) {
      num(position.line);
      num(position.character);
    }
  }

  void site(const DeclSite& value) {
    text(value.name);
    range(value.name_range);
    range(value.range);
  }

  void decl(const Decl& value) {
    text(value.name);
    field(word_of(value.kind));
    range(value.name_range);
    range(value.range);
    range(value.second_range.value_or(TextRange{}));
    num(value.lines.line);
    num(value.lines.second_line.value_or(0));
    text(value.type_name);
    surface(value.hierarchical);
  }

  void define(const Define& value) {
    field(value.kind == DefineKind::Define ? "d" : "u");
    text(value.name);
    if (value.params) {
      list(*value.params, &Writer::text);
    } else {
      field("-");
    }
    text(value.body);
    range(value.range);
    range(value.name_range);
  }

  void unit(const Decl& value) {
    decl(value);
    positions(value.lines.positions.value_or(EditorPositions{}));
    field(value.interface_unknown ? "x" : "k");
  }

  void member(const MemberFact& value) {
    text(value.owner);
    decl(value.decl);
  }

  void instance(const InstanceOccurrence& value) {
    site(value);
    positions(value.positions);
  }

  void instantiation(const InstantiationFact& value) {
    text(value.module);
    site(value.site.unit);
    range(value.site.type_range);
    list(value.site.instances, &Writer::instance);
  }

  void inheritance(const InheritanceFact& value) {
    text(value.base);
    site(value.derived);
  }

  void reexport(const ReexportFact& value) {
    text(value.package);
    text(value.reexport.source);
    text(value.reexport.name);
  }

  void lookup(const Lookup& value) {
    text(value.name);
    text(value.qualifier);
    list(value.candidates, &Writer::text);
    surface(value.hierarchical);
  }

  void reference(const ReferenceFact& value) {
    if (const auto* local = std::get_if<LocalReference>(&value)) {
      field("l");
      range(local->target);
      range(local->range);
      return;
    }
    const auto& external = std::get<ExternalReference>(value);
    field("e");
    num(std::to_underlying(external.lookup));
    range(external.range);
  }

  const FileFacts& facts_;
  std::string line_;
};

// After the first malformed field every read gives a blank value, and `record` throws it all away.
// Where one initialiser makes several reads, its braces keep them in order.
class Reader {
 public:
  explicit Reader(std::string_view line) : line_(line) {}

  std::optional<FileFacts> record() && {
    std::string path = text();
    std::vector<std::string> words = section("W", &Reader::text);
    std::vector<std::string> macro_words = section("MW", &Reader::text);
    FileFacts facts{
        .path = std::move(path),
        .defines = section("D", &Reader::define),
        .units = section("U", &Reader::unit),
        .members = section("M", &Reader::member),
        .instantiations = section("I", &Reader::instantiation),
        .inheritance = section("S", &Reader::inheritance),
        .reexports = section("RX", &Reader::reexport),
        .references = references(),
        .lookups = std::move(lookups_),
        .words = std::move(words),
        .macro_words = std::move(macro_words),
        .inclusions = inclusions(),
    };
    if (malformed_ || next_ != std::string_view::npos) return std::nullopt;
    return facts;
  }

  // Reads the path and the words, and no further: a field matches the word exactly when it is the word escaped.
  std::optional<bool> holds_word(std::string_view escaped_word) && {
    field();
    require(field() == "W");
    for (std::uint32_t count = num(); count > 0 && !malformed_; --count) {
      if (field() == escaped_word && !malformed_) return true;
    }
    if (malformed_) return std::nullopt;
    return false;
  }

 private:
  void require(bool holds) { malformed_ |= !holds; }

  template <class T>
  T required(std::optional<T> value) {
    require(value.has_value());
    return std::move(value).value_or(T{});
  }

  // A field's bytes, and whether they are ASCII without escapes, which most are and which need no second look.
  struct Field {
    std::string_view bytes;
    bool plain = true;
  };

  Field take_field() {
    require(next_ != std::string_view::npos);
    if (malformed_) return {};
    const std::size_t start = next_;
    std::size_t end = start;
    while (end < line_.size() && !StopsPlainRun[static_cast<unsigned char>(line_[end])]) ++end;
    const bool plain = end == line_.size() || line_[end] == '\t';
    if (!plain) end = std::min(line_.find('\t', end), line_.size());
    next_ = end == line_.size() ? std::string_view::npos : end + 1;
    return {line_.substr(start, end - start), plain};
  }

  std::string_view field() { return take_field().bytes; }

  // A tab cannot stand inside a multi-byte character, so a line is valid UTF-8 when each of its fields is; the fields
  // that are no text hold ASCII or are refused.
  std::string text() {
    const Field piece = take_field();
    if (piece.plain) return std::string(piece.bytes);
    require(base::is_valid_utf8(piece.bytes));
    return malformed_ ? std::string() : required(unescape(piece.bytes));
  }

  std::uint32_t number_in(std::string_view digits) { return required(decimal(digits)); }

  // The most frequent field, read in one pass as `decimal` reads it.
  std::uint32_t num() {
    require(next_ != std::string_view::npos);
    if (malformed_) return 0;
    std::size_t at = next_ + (next_ < line_.size() && line_[next_] == '+');
    const std::size_t digits = at;
    std::uint64_t value = 0;
    for (; at < line_.size() && line_[at] >= '0' && line_[at] <= '9'; ++at) {
      value = value * 10 + static_cast<std::uint64_t>(line_[at] - '0');
      if (value > std::numeric_limits<std::uint32_t>::max()) break;
    }
    require(at > digits && (at == line_.size() || line_[at] == '\t'));
    next_ = at >= line_.size() ? std::string_view::npos : at + 1;
    return malformed_ ? 0 : static_cast<std::uint32_t>(value);
  }

  // Whether it is the first of the two.
  bool marker(std::string_view yes, std::string_view no) {
    const std::string_view found = field();
    require(found == yes || found == no);
    return found == yes;
  }

  // The count may be a lie, so what is reserved is bounded by the length of the rest of the line.
  template <class T>
  std::vector<T> entries(std::uint32_t count, T (Reader::*read)()) {
    std::vector<T> list;
    const std::size_t rest = next_ == std::string_view::npos ? 0 : line_.size() - next_;
    list.reserve(std::min<std::size_t>(count, rest / 2 + 1));
    while (list.size() < count && !malformed_) list.push_back((this->*read)());
    return list;
  }

  template <class T>
  std::vector<T> section(std::string_view tag, T (Reader::*read)()) {
    require(field() == tag);
    return entries(num(), read);
  }

  bool surface() { return marker("h", "c"); }

  inclusions::Inclusions inclusions() {
    require(field() == "IC");
    return {entries(num(), &Reader::text), entries(num(), &Reader::text), entries(num(), &Reader::text),
            entries(num(), &Reader::text)};
  }

  TextRange range() {
    const std::uint32_t start = num();
    return {start, std::max(start, num())};
  }

  EditorPositions positions() { return {{num(), num()}, {num(), num()}, {num(), num()}, {num(), num()}}; }

  DeclSite site() { return {text(), range(), range()}; }

  Decl decl() {
    Decl value{.name = text()};
    value.kind = required(symbol_kind_of(field()));
    value.name_range = range();
    value.range = range();
    if (const TextRange second = range(); second != TextRange{}) value.second_range = second;
    value.lines.line = num();
    if (const std::uint32_t second = num(); second != 0) value.lines.second_line = second;
    value.type_name = text();
    value.hierarchical = surface();
    return value;
  }

  Define define() {
    Define value{.kind = marker("d", "u") ? DefineKind::Define : DefineKind::Undef};
    value.name = text();
    if (const std::string_view count = field(); count != "-") value.params = entries(number_in(count), &Reader::text);
    value.body = text();
    value.range = range();
    value.name_range = range();
    return value;
  }

  Decl unit() {
    Decl value = decl();
    value.lines.positions = positions();
    value.interface_unknown = marker("x", "k");
    return value;
  }

  MemberFact member() { return {text(), decl()}; }

  InstanceOccurrence instance() { return {site(), positions()}; }

  InstantiationFact instantiation() { return {text(), {site(), range(), entries(num(), &Reader::instance)}}; }

  InheritanceFact inheritance() { return {text(), site()}; }

  ReexportFact reexport() { return {text(), {text(), text()}}; }

  Lookup lookup() { return {text(), text(), entries(num(), &Reader::text), surface()}; }

  // The lookups come first, so that each external reference can be checked against them.
  std::vector<ReferenceFact> references() {
    lookups_ = base::Table<LookupId, Lookup>(section("L", &Reader::lookup));
    return section("R", &Reader::reference);
  }

  ReferenceFact reference() {
    if (marker("l", "e")) return LocalReference{range(), range()};
    const LookupId lookup{num()};
    require(lookups_.contains(lookup));
    return ExternalReference{lookup, range()};
  }

  std::string_view line_;
  std::size_t next_ = 0;  // where the next field starts; npos after the last one
  bool malformed_ = false;
  base::Table<LookupId, Lookup> lookups_;
};

}  // namespace

std::optional<std::string> encode(const FileFacts& facts) {
  if (!base::is_valid_utf8(facts.path.bytes())) return std::nullopt;
  return Writer(facts).record();
}

std::optional<FileFacts> decode(std::string_view line) { return Reader(line).record(); }

std::optional<bool> record_holds_word(std::string_view line, std::string_view word) {
  std::string escaped;
  append_escaped(escaped, word);
  return Reader(line).holds_word(escaped);
}

std::optional<base::Path> record_path(std::string_view line) { return unescape(line.substr(0, line.find('\t'))); }

}  // namespace vlog_semantic::workspace
