// How comments get from the tokens into the tree. Whatever is taken comes in one order: the pending trailing
// comments, the pending leading ones, then those before the current token.
#include <algorithm>
#include <string>

#include "vlog_parser/parser/cursor.hpp"

namespace vlog_parser::parser {
namespace {

// Each stack is in source order, so what starts at or after `offset` lies on top.
template <class Stack>
const Stack* before_offset(const Stack* stack, std::uint32_t offset) {
  while (stack && stack->comment->range.start >= offset) stack = stack->below;
  return stack;
}

}  // namespace

void Cursor::hold_comments() {
  for (const Comment& comment : take_leading_here()) hold(place_.leading, comment);
  if (const Comment* trailing = tokens_.trailing(current())) hold(place_.trailing, *trailing);
}

void Cursor::hold(const Pending*& stack, const Comment& comment) {
  stack = scratch_.make(Pending{&comment, stack, stack ? stack->count + 1 : 1});
}

void Cursor::drop_comments_from(std::uint32_t offset) {
  place_.leading = before_offset(place_.leading, offset);
  place_.trailing = before_offset(place_.trailing, offset);
}

// Moves what lies above `rest` to the end of `gathered_`, the oldest first.
void Cursor::gather(const Pending*& stack, const Pending* rest) {
  const std::size_t earlier = gathered_.size();
  for (; stack != rest; stack = stack->below) gathered_.push_back(*stack->comment);
  std::reverse(gathered_.begin() + earlier, gathered_.end());
}

Comments Cursor::take_leading_here() {
  return std::exchange(place_.emptied, place_.token) == place_.token ? Comments{} : tokens_.leading(current());
}

Comments Cursor::finish_gathering() {
  const Comments own = take_leading_here();
  if (gathered_.empty()) return own;
  gathered_.insert(gathered_.end(), own.begin(), own.end());
  const Comments all = Comments::copy_of(gathered_, arena_);
  gathered_.clear();
  return all;
}

Comments Cursor::take_since_consumed() { return take_since(consumed_end()); }

Comments Cursor::take_since(std::uint32_t offset) {
  gather(place_.trailing, before_offset(place_.trailing, offset));
  gather(place_.leading, before_offset(place_.leading, offset));
  return finish_gathering();
}

Comments Cursor::take_above(std::uint32_t mark) {
  const Pending* rest = place_.trailing;
  while (rest && rest->count > mark) rest = rest->below;
  gather(place_.trailing, rest);
  return finish_gathering();
}

const Comment* Cursor::merge_trailing() {
  if (place_.trailing->count == 1) return std::exchange(place_.trailing, nullptr)->comment;
  gather(place_.trailing, nullptr);
  Comment merged = gathered_.front();
  std::string text(merged.text);
  for (const Comment& comment : std::span(gathered_).subspan(1)) text.append(" ").append(comment.text);
  merged.text = arena_.copy_text(text);
  merged.range.end = gathered_.back().range.end;
  gathered_.clear();
  return make(merged);
}

void Cursor::take_attribute_run(Meta& meta) {
  auto attributes = new_list<RawText>();
  auto comments = new_list<Comment>();
  for (const Comment& comment : meta->leading_comments) comments.push(comment);
  while (at(TokenKind::Attribute)) {
    attributes.push(take_raw_text());
    for (const Comment& comment : take_dangling()) comments.push(comment);
  }
  meta.change(&Surroundings::attributes, base::ThinSpan<RawText>::copy_of(attributes.view(), arena_), arena_);
  meta.change(&Surroundings::leading_comments, Comments::copy_of(comments.view(), arena_), arena_);
}

void Cursor::take_closing(Meta& meta) {
  gathered_.assign(meta->closing_comments.begin(), meta->closing_comments.end());
  if (const Comment* const trailing = meta->trailing_comment) gathered_.push_back(*trailing);
  meta.change(&Surroundings::trailing_comment, static_cast<const Comment*>(nullptr), arena_);
  meta.change(&Surroundings::closing_comments, take_since(0), arena_);
}

Comments Cursor::concat(Comments first, Comments second) {
  if (first.empty() || second.empty()) return first.empty() ? second : first;
  auto both = new_list<Comment>();
  for (const Comments& part : {first, second}) {
    for (const Comment& comment : part) both.push(comment);
  }
  return Comments::copy_of(both.view(), arena_);
}

}  // namespace vlog_parser::parser
