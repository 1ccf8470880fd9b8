// A digest as an index holds it: whole, or still the cached record that it is written in, decoded when something
// first reads it. A start from a cache whose index image fits its records reads no digest it does not need.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "vlog_semantic/workspace/facts.hpp"

namespace vlog_semantic::workspace {

class HeldFacts {
 public:
  static std::shared_ptr<const HeldFacts> of(FileFacts facts);
  // The record of the digest of `path`, which the caller knows to decode: it decoded before, or was encoded, by this
  // same program.
  static std::shared_ptr<const HeldFacts> of_record(base::Path path, std::string record);
  // The same for a record that is a view into `block`, which is kept until the record is decoded: the records of
  // a cache file are held where the file was read, not copied out one by one.
  static std::shared_ptr<const HeldFacts> of_record(base::Path path, std::shared_ptr<const std::string> block,
                                                    std::string_view record);

  HeldFacts(const HeldFacts&) = delete;
  HeldFacts& operator=(const HeldFacts&) = delete;

  const base::Path& path() const { return path_; }
  // Decodes the record on the first call. Copies of an index share their digests, so it may be called from more
  // than one thread. Throws when the record does not decode after all.
  const FileFacts& facts() const;
  // Whether the digest's words hold `word`, as `facts().words` would tell; a record still held is not decoded for it.
  bool holds_word(std::string_view word) const;

 private:
  HeldFacts(base::Path path, std::shared_ptr<const std::string> block, std::string_view record, FileFacts facts);

  base::Path path_;
  mutable std::shared_ptr<const std::string> block_;  // holds `record_`; both are dropped once it is decoded
  mutable std::string_view record_;
  mutable std::mutex decoding_;        // held while the record is read or decoded
  mutable std::atomic<bool> decoded_;  // `facts_` is the digest; set once, after which nothing changes
  mutable FileFacts facts_;
};

}  // namespace vlog_semantic::workspace
