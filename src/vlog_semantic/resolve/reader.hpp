#pragma once

#include "vlog_semantic/resolve/paths.hpp"

namespace vlog_semantic::resolve {

// Looks names up in a finished model, which it leaves as it is. Spellings that it makes live as long as it does.
class Reader final : public Sites {
 public:
  explicit Reader(const Semantics& model) : storage_(*model.storage), paths_(model, *this, spellings_) {}

  Name name(std::string_view text) const { return storage_.names.find(text); }
  Paths& paths() { return paths_; }
  Lookup& lookup() { return paths_.lookup(); }

  Site of(SymbolId symbol) override { return storage_.sites[symbol]; }
  Site base_of(ScopeId scope) override { return storage_.base_sites[scope]; }

 private:
  const Storage& storage_;
  SpellingPool spellings_;
  Paths paths_;
};

}  // namespace vlog_semantic::resolve
