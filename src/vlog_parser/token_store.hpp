// The tokens of one text, in order.
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>

#include "base/room.hpp"
#include "base/row_room.hpp"
#include "vlog_parser/token.hpp"

namespace vlog_parser {

// A generated file has a token in every three bytes, so the list of a large file takes tens of megabytes. It grows
// in room that the allocator can enlarge by moving whole pages rather than copying them, and once the text is read it
// is cut to what it holds, so that it neither holds twice its size for a moment nor keeps room it never uses.
class TokenStore : public base::RowRoom<Token> {
 public:
  TokenStore() = default;
  // Empty, with room for at least `count` tokens: in `room` if that holds them. A smaller one is given back, since
  // growing it would copy what it holds.
  TokenStore(base::Room room, std::size_t count);
  TokenStore(const TokenStore& other);
  TokenStore(TokenStore&& other) noexcept { swap(other); }
  TokenStore& operator=(TokenStore other) noexcept {
    swap(other);
    return *this;
  }
  ~TokenStore();

  auto rbegin() const { return std::reverse_iterator(end()); }
  auto rend() const { return std::reverse_iterator(begin()); }
  const Token& front() const { return (*this)[0]; }
  const Token& back() const { return (*this)[size_ - 1]; }
  Token& back() { return rows_[checked(size_ - 1)]; }

  Token& push_back(const Token& token) {
    if (size_ == capacity_) [[unlikely]] {
      reserve(capacity_ < 16 ? 16 : 2 * capacity_);
    }
    return rows_[size_++] = token;
  }

  // Room for `count` tokens in all.
  void reserve(std::size_t count);
  // Gives back the room beyond the last token.
  void shrink_to_fit();
  // Hands over all its room, and is left empty.
  base::Room release_room();

 private:
  void resize_room(std::size_t count);
  void swap(TokenStore& other) noexcept { RowRoom::swap(other); }
};

}  // namespace vlog_parser
