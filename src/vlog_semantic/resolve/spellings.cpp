#include "vlog_semantic/resolve/spellings.hpp"

namespace vlog_semantic::resolve {

Spellings SpellingPool::only(std::string_view spelling) {
  const NameId id = texts_.intern(spelling).id;
  return keep({&id, 1});
}

Spellings SpellingPool::only(std::string_view prefix, std::string_view name) {
  const NameId id = join(prefix, name);
  return keep({&id, 1});
}

NameId SpellingPool::join(std::string_view prefix, std::string_view name) {
  return texts_.intern(joined_.assign(prefix).append("::").append(name)).id;
}

Spellings SpellingPool::keep(std::span<const NameId> spellings) {
  if (spellings.empty()) return {};
  const std::string_view key(reinterpret_cast<const char*>(spellings.data()), spellings.size_bytes());
  if (const Spellings* known = lists_.find(key)) return *known;

  std::vector<std::string_view> distinct;
  taken_.resize(texts_.size());
  for (const NameId id : spellings) {
    if (!taken_[std::to_underlying(id)]) distinct.push_back(texts_[id].text);
    taken_[std::to_underlying(id)] = true;
  }
  for (const NameId id : spellings) taken_[std::to_underlying(id)] = false;

  const Spellings list = Spellings::copy_of(distinct, arena_);
  lists_.insert(arena_.copy_text(key), list);
  return list;
}

SpellingList& SpellingList::add(std::string_view spelling) {
  spellings_.push_back(pool_.texts_.intern(spelling).id);
  return *this;
}

SpellingList& SpellingList::add(Spellings spellings) {
  for (const std::string_view spelling : spellings) add(spelling);
  return *this;
}

SpellingList& SpellingList::add(std::string_view prefix, std::string_view name) {
  spellings_.push_back(pool_.join(prefix, name));
  return *this;
}

SpellingList& SpellingList::add(Spellings prefixes, std::string_view name) {
  for (const std::string_view prefix : prefixes) add(prefix, name);
  return *this;
}

std::string_view last_segment(std::string_view path) {
  const std::size_t separator = path.rfind("::");
  return separator == std::string_view::npos ? path : path.substr(separator + 2);
}

}  // namespace vlog_semantic::resolve
