#include "tests/vlog_parser/inspect.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/core.h>

#include "tests/vlog_parser/reflect.hpp"
#include "vlog_parser/walk.hpp"

namespace inspect {
namespace {

using namespace vlog_parser;
using namespace vlog_parser::ast;

template <class T, class... Ts>
constexpr bool is_any_of = (std::is_same_v<T, Ts> || ...);

template <class T>
concept HasKind = requires { T::template admits<Empty>; };

// The one overlap in a tree: the text of a broken `for` header also covers the inits and steps that were understood.
const Expr* broken_header(const For& loop) { return loop.cond && loop.cond->is<ErrorText>() ? loop.cond : nullptr; }

// Reads every field of every node.
class Reader {
 public:
  explicit Reader(const SourceFile& file) : parent_(file.range), text_(file.text()) {
    for (const Item& item : file.items) read("", item);
    read("", file.fragment);
    read("trailing_comments", file.trailing_comments);
    reflect::for_each_field(file.counters, [this](std::string_view name, std::uint32_t count) {
      if (count > 0) word(fmt::format("{}={}", name, count));
    });
  }

  std::string dump;
  std::vector<TextRange> ranges;
  std::vector<Comment> comments;
  std::vector<TextRange> raw_texts;
  std::vector<TextRange> all_raw_texts;  // with the broken `for` headers
  std::set<const void*> walkable;
  std::vector<std::string> faults;

 private:
  using Slot = std::string_view;

  void word(std::string_view text) {
    if (text.empty()) return;
    if (!dump.empty() && !std::exchange(just_opened_, false)) dump += ' ';
    just_opened_ = false;
    for (const char c : text) dump += c == '\n' ? "\\n" : std::string(1, c);
  }

  void open(std::string_view opener) {
    word(opener);
    just_opened_ = true;
  }

  void note_range(TextRange range) {
    if (range.empty()) return;
    ranges.push_back(range);
    if (!parent_.contains(range)) faults.push_back(fmt::format("{}..{} leaves its parent", range.start, range.end));
  }

  void note_slice(std::string_view text, TextRange range) {
    note_range(range);
    if (range.slice(text_) != text) faults.push_back(fmt::format("`{}` is not at {}", text, range.start));
  }

  // Leaves.
  void read(Slot, std::string_view text) { word(text); }
  void read(Slot, Kw keyword) { word(spelling(keyword)); }
  void read(Slot, Sym symbol) { word(spelling(symbol)); }
  void read(Slot, TextRange) {}
  void read(Slot slot, std::size_t number) { word(fmt::format("{}={}", slot, number)); }
  void read(Slot slot, bool flag) {
    if (flag) word(slot == "comma" ? "," : slot);
  }
  template <class Enum>
    requires std::is_enum_v<Enum>
  void read(Slot, Enum value) {
    if (value != Enum{}) word(reflect::enumerator_name(value));
  }
  void read(Slot, const Name& name) {
    word(name.text);
    note_slice(name.text, name.range);
  }
  void read(Slot, const JoinedName& name) {
    word(name.text);
    note_range(name.range);
    for (const Name& segment : name.segments) note_slice(segment.text, segment.range);
    // An edit that renames one segment cuts by its range: the segments run in order, and span the name.
    if (name.segments.empty()) return;
    const bool in_order =
        std::ranges::is_sorted(name.segments, {}, [](const Name& segment) { return segment.range.start; });
    if (!in_order || name.segments.front().range.start != name.range.start ||
        name.segments.back().range.end != name.range.end) {
      faults.push_back(fmt::format("the segments of `{}` do not span it", name.text));
    }
  }
  void read(Slot, const RawText& raw) {
    word(fmt::format("<<{}>>", raw.text));
    note_slice(raw.text, raw.range);
    raw_texts.push_back(raw.range);
    all_raw_texts.push_back(raw.range);
  }
  void read(Slot slot, const Comment& comment) {
    word(fmt::format("{}={}", slot, comment.text));
    comments.push_back(comment);
  }

  // Containers.
  template <class T>
  void read(Slot slot, const T* node) {
    if (node) read_present(slot, *node);
  }
  template <class T>
  void read(Slot slot, const std::optional<T>& node) {
    if (node) read_present(slot, *node);
  }
  void read(Slot, const Meta& meta) {
    read_fields(*meta);
    read("blank_before", meta.blank_before());
  }
  void read(Slot slot, const TypeDetail& detail) {
    read(slot, detail.params());
    read(slot, detail.enum_type());
    read(slot, detail.struct_type());
  }
  template <class T>
  void read(Slot, Sparse<T> record) {
    read_fields(*record);
  }
  template <class T>
  void read(Slot slot, base::ThinSpan<T> list) {
    for (const T& element : list) read(slot, element);
  }
  // Dimensions read alike wherever they are held.
  void read(Slot slot, base::ThinSpan<Dim> dims) { read(slot, List<Dim>(dims)); }
  template <class T>
  void read(Slot slot, PackedList<T> list) {
    read(slot, List<T>(list));
  }
  template <class T>
  void read(Slot slot, List<T> list) {
    if (list.size() > 1) open("[");
    for (const T& element : list) read(slot, element);
    if (list.size() > 1) dump += ']';
    if (list.size() > 1) just_opened_ = false;
  }
  template <class T>
  void read(Slot slot, const ListElem<T>& element) {
    if (element.raw()) return read(slot, element.raw());
    comma_follows_ = element.comma();  // shown as the value's last field
    read_present(slot, element.value);
    read(slot, element.meta);
  }

  // Nodes.
  template <class T>
    requires std::is_class_v<T>
  void read(Slot, const T& node) {
    if constexpr (is_any_of<T, Item, Stmt, Expr, DataType>) walkable.insert(&node);
    const TextRange grandparent = parent_;
    if constexpr (requires { TextRange{node.range}; }) {
      note_range(node.range);
      if (!node.range.empty()) parent_ = node.range;
    }

    if constexpr (HasKind<T>) {
      node.visit([&](const auto& kind) { read_present("", kind); });
      if constexpr (requires { node.meta; }) read("meta", node.meta);
      if constexpr (requires { node.semi_comments; }) read("semi_comments", node.semi_comments);
      if constexpr (requires { node.before_semi; }) read("before_semi", node.before_semi);
    } else if constexpr (is_any_of<T, Ident, Number, StringLit, ExprItem, Label, LabelComments, Qualifier>) {
      read_fields(node);
    } else {
      read_named(node);
    }
    if constexpr (std::is_same_v<T, For>) {
      if (const Expr* header = broken_header(node)) std::erase(raw_texts, header->range);
    }
    parent_ = grandparent;
  }

  // Leaves out a node that shows nothing.
  template <class T>
  void read_named(const T& node) {
    const std::size_t before = dump.size();
    const bool was_just_opened = just_opened_;
    const bool comma = std::exchange(comma_follows_, false);
    open(fmt::format("{}(", reflect::type_name<T>()));
    read_fields<std::conditional_t<std::is_base_of_v<Subroutine, T>, Subroutine, T>>(node);
    read("comma", comma);
    if (just_opened_) {
      dump.resize(before);
      just_opened_ = was_just_opened;
    } else {
      dump += ')';
    }
  }

  // For a node whose mere presence says something.
  template <class T>
  void read_present(Slot slot, const T& node) {
    const std::size_t before = dump.size();
    read(slot, node);
    if (dump.size() == before) word(reflect::type_name<T>());
  }

  template <class T>
  void read_fields(const T& node) {
    // A declaration holds its net type last, beside its list of names, but it is written first.
    if constexpr (std::is_same_v<T, DataDecl>) read("net_type", node.net_type);
    reflect::for_each_field(node, [&](Slot slot, const auto& field) {
      if (std::is_same_v<T, DataType> && slot == "keyword") return;  // it repeats the name
      if (std::is_same_v<T, DataDecl> && slot == "net_type") return;
      // An instance holds whether its list is ordered after the list, but it tells how the list reads.
      if constexpr (std::is_same_v<T, Instance>) {
        if (slot == "connections") read("ordered", node.ordered);
        if (slot == "ordered") return;
      }
      // A connection holds its value in place, of no kind when there is none.
      if constexpr (std::is_same_v<T, Connection>) {
        if (slot == "held_value") return read("value", node.value());
      }
      read(slot, field);
    });
  }

  TextRange parent_;
  std::string_view text_;
  bool just_opened_ = false;
  bool comma_follows_ = false;  // after the list element whose value is read next
};

class WalkRecorder final : public Visitor {
 public:
  void item(const Item& node) override { record(node); }
  void stmt(const Stmt& node) override {
    if (const auto* loop = node.get_if<For>()) unordered_.insert(broken_header(*loop));
    record(node);
  }
  void expr(const Expr& node) override { record(node); }
  void data_type(const DataType& node) override { record(node); }

  std::set<const void*> reached;
  bool in_order = true;

 private:
  void record(const auto& node) {
    in_order &= reached.insert(&node).second;
    if (!node.range.empty() && !unordered_.contains(&node)) {
      in_order &= std::exchange(last_start_, node.range.start) <= node.range.start;
    }
    walk_children(node, *this);
  }

  std::set<const void*> unordered_;
  std::uint32_t last_start_ = 0;
};

void check_walk(const SourceFile& file, Reader& tree) {
  WalkRecorder recorder;
  walk_children(file, recorder);
  if (recorder.reached != tree.walkable) tree.faults.emplace_back("the walker misses a node");
  if (!recorder.in_order) tree.faults.emplace_back("the walker leaves the source order");
}

void check_range_ends(const TokenList& tokens, Reader& tree) {
  const auto starts = [](const Token& token) { return token.start(); };
  const auto ends = [&](const Token& token) { return tokens.end_of(token); };
  for (const TextRange range : tree.ranges) {
    if (!std::ranges::binary_search(tokens, range.start, {}, starts) ||
        !std::ranges::binary_search(tokens, range.end, {}, ends)) {
      tree.faults.push_back(fmt::format("{}..{} does not start and end with a token", range.start, range.end));
    }
  }
}

std::vector<Comment> comments_of(const TokenList& tokens) {
  std::vector<Comment> comments;
  for (const Token& token : tokens) {
    const Comments leading = tokens.leading(token);
    comments.insert(comments.end(), leading.begin(), leading.end());
    if (const Comment* trailing = tokens.trailing(token)) comments.push_back(*trailing);
  }
  return comments;
}

enum class Loss { Allowed, Forbidden };

void check_comments(const TokenList& tokens, Loss loss, Reader& tree) {
  const std::vector<Comment> source = comments_of(tokens);
  std::vector<int> copies(source.size());
  const auto first_from = [&](std::uint32_t offset) -> std::size_t {
    return std::ranges::lower_bound(source, offset, {}, [](const Comment& c) { return c.range.start; }) -
           source.begin();
  };
  for (const TextRange range : tree.raw_texts) {
    for (std::size_t index = first_from(range.start); index < first_from(range.end); ++index) ++copies[index];
  }
  for (const Comment& kept : tree.comments) {
    // The range of joined comments may also span some that went elsewhere.
    std::string_view parts = kept.text;
    for (std::size_t index = first_from(kept.range.start); index < first_from(kept.range.end); ++index) {
      if (!parts.starts_with(source[index].text)) continue;
      const bool is_last_part = parts.size() == source[index].text.size();
      if (is_last_part && source[index].range.end != kept.range.end) continue;
      parts.remove_prefix(source[index].text.size() + !is_last_part);
      ++copies[index];
    }
  }
  for (std::size_t index = 0; index < source.size(); ++index) {
    if (copies[index] > 1 || (copies[index] == 0 && loss == Loss::Forbidden)) {
      const Comment& comment = source[index];
      tree.faults.push_back(
          fmt::format("{}:{}: the comment is kept {} times", comment.line, comment.col, copies[index]));
    }
  }
}

void check(const TokenList& tokens, const SourceFile& file, Loss loss, std::vector<std::string>& faults) {
  Reader tree(file);
  check_walk(file, tree);
  check_range_ends(tokens, tree);
  check_comments(tokens, loss, tree);
  faults.insert(faults.end(), tree.faults.begin(), tree.faults.end());
}

}  // namespace

std::string dump(const SourceFile& file) { return Reader(file).dump; }

std::vector<TextRange> raw_texts(const SourceFile& file) { return Reader(file).all_raw_texts; }

std::vector<std::string> faults(std::string_view text) {
  const auto tokens = tokenize(text);
  if (!tokens) return Reader(parse_source_tolerant(text).file).faults;

  std::vector<std::string> faults;
  if (const auto strict = parse(*tokens)) check(*tokens, *strict, Loss::Forbidden, faults);
  const TolerantParse tolerant = parse_tolerant(*tokens);
  check(*tokens, tolerant.file, tolerant.diagnostics.empty() ? Loss::Forbidden : Loss::Allowed, faults);
  return faults;
}

std::vector<std::string> with_comments_everywhere(std::string_view text) {
  const auto tokens = tokenize(text);
  if (!tokens) return {};
  std::vector<std::string> texts;
  for (const std::string_view form : {"/*{}*/ ", "\n/*{}*/ "}) {
    std::string commented;
    std::uint32_t copied = 0;
    for (const Token& token : *tokens) {
      // As in `|->`.
      if (token.is(TokenKind::Symbol) && token.start() > 0 &&
          std::string_view("|=#-:").contains(text[token.start() - 1]))
        continue;
      commented += text.substr(copied, token.start() - copied);
      commented += " " + fmt::format(fmt::runtime(form), token.start());
      copied = token.start();
    }
    texts.push_back(commented + std::string(text.substr(copied)));
  }
  return texts;
}

}  // namespace inspect
