#include "vlog_semantic/workspace/dependents.hpp"

#include <algorithm>

namespace vlog_semantic::workspace {
namespace {

thread_local Reads* active_reads = nullptr;

// Restores the outer recording also when the computation throws.
class ActiveRecording {
 public:
  explicit ActiveRecording(Reads& reads) : outer_(std::exchange(active_reads, &reads)) {}
  ActiveRecording(const ActiveRecording&) = delete;
  ~ActiveRecording() { active_reads = outer_; }

 private:
  Reads* outer_;
};

}  // namespace

Reads dependents::recording(base::FunctionRef<void()> computation) {
  Reads reads;
  const ActiveRecording active(reads);
  computation();
  return reads;
}

void dependents::note(DependencyKind kind, std::string_view name) {
  if (!active_reads) return;
  NameSet& names = (*active_reads)[kind];
  if (!names.contains(name)) names.emplace(name);
}

std::span<const FileId> Dependents::readers_of(DependencyKind kind, std::string_view name) const {
  return list_at(readers_[kind], name);
}

namespace {

void add_reader(NameMap<std::vector<FileId>>& readers, FileId file, const NameSet& names) {
  for (const std::string& name : names) {
    std::vector<FileId>& files = readers[name];
    const auto at = std::ranges::lower_bound(files, file);
    if (at == files.end() || *at != file) files.insert(at, file);
  }
}

}  // namespace

void Dependents::add(FileId file, const Reads& reads) {
  for (const DependencyKind kind : DependencyKinds) add_reader(readers_[kind], file, reads[kind]);
}

void Dependents::add_all(std::span<const FileId> files, std::vector<Reads> reads, base::Pool* pool) {
  const auto file_kind = [&](std::size_t kind) {
    for (std::size_t at = 0; at < files.size(); ++at) {
      NameSet& names = reads[at].values[kind];
      add_reader(readers_.values[kind], files[at], names);
      names = {};
    }
  };
  base::for_each(pool, DependencyKinds.size(), file_kind);
}

void Dependents::remove(FileId file, const Reads& reads) {
  for (const DependencyKind kind : DependencyKinds) {
    for (const std::string& name : reads[kind]) {
      const auto found = readers_[kind].find(name);
      if (found == readers_[kind].end()) continue;
      std::erase(found->second, file);
      if (found->second.empty()) readers_[kind].erase(found);
    }
  }
}

void Dependents::remove_all(base::FunctionRef<bool(FileId)> is_removed) {
  for (auto& readers : readers_.values) {
    for (auto& [name, files] : readers) std::erase_if(files, is_removed);
    std::erase_if(readers, [](const auto& entry) { return entry.second.empty(); });
  }
}

void Dependents::renumber(std::span<const FileId> moved_to) {
  for (auto& readers : readers_.values) {
    for (auto& [name, files] : readers) {
      for (FileId& file : files) file = moved_to[std::to_underlying(file)];
    }
  }
}

void Dependents::encode(image::Writer& out) const {
  for (const auto& readers : readers_.values) {
    out.u32(static_cast<std::uint32_t>(readers.size()));
    for (const auto& [name, files] : readers) {
      out.text(name);
      out.u32(static_cast<std::uint32_t>(files.size()));
      for (const FileId file : files) out.u32(std::to_underlying(file));
    }
  }
}

// The names were written in ascending order, so each goes in at the end.
Dependents Dependents::decode(image::Reader& in, std::uint32_t files) {
  Dependents dependents;
  for (auto& readers : dependents.readers_.values) {
    for (std::uint32_t entries = in.count(8); entries > 0 && !in.failed(); --entries) {
      const std::string_view name = in.text();
      std::vector<FileId> list(in.count(4));
      for (FileId& file : list) file = FileId{in.below(files)};
      readers.emplace_hint(readers.end(), name, std::move(list));
    }
  }
  return dependents;
}

}  // namespace vlog_semantic::workspace
